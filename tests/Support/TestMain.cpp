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

// Leaks inside the GL driver are suppressed by module name (scripts/lsan.supp),
// which needs the driver still loaded when the leak check runs at exit; SDL
// unloads the EGL and GL libraries, and the driver with them, at SDL_Quit.
// The driver is built without frame pointers, so its allocations need the
// slow unwinder to be traced back to it.
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

namespace {

void keepGraphicsDriversLoaded()
{
    for (const char* library : {"libEGL.so.1", "libGL.so.1"})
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
