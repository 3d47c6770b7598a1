#include "KeTestEnv.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define KE_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KE_TEST_ASAN 1
#endif
#endif

#ifdef KE_TEST_ASAN
#include <dlfcn.h>

// The GL driver keeps allocations for the life of the process, reachable
// from its own globals. SDL unloads the EGL and GL libraries at SDL_Quit, and
// the driver module with them, so by the time the leak check runs those
// globals are gone and the driver's blocks would be reported as leaks. Keeping
// the libraries and the driver loaded keeps the blocks reachable: no
// suppression and no slow stack unwinding are needed.
namespace {

void keepGraphicsDriversLoaded()
{
    // Debian's Mesa installs every DRI driver as a link to one module; loading
    // it under one name pins it whichever name EGL asks for.
    for (const char* library : {"libEGL.so.1", "libGL.so.1", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
        dlopen(library, RTLD_NOW | RTLD_NODELETE);
}

} // namespace
#endif

int main(int argc, char** argv)
{
    // The suite's environment (headless video and audio, fixture paths) is set
    // before anything reads it.
    for (const char* const* e = kTestEnv; *e; ++e) {
        std::string entry(*e);
        const auto eq = entry.find('=');
        if (eq != std::string::npos)
            setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
    }
#ifdef KE_TEST_ASAN
    keepGraphicsDriversLoaded();
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
