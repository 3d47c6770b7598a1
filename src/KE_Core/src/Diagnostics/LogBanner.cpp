// The start-up banner, the shutdown summary and the system information block
// that frame every log and go into issue reports.

#include "Diagnostics/Log.h"
#include "Diagnostics/LogInternal.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/utsname.h>
#include <thread>
#include <unistd.h>

#ifndef KE_BUILD_CONFIG
#define KE_BUILD_CONFIG "unknown"
#endif

namespace KE::Log {
namespace {

#define KE_STR2(x) #x
#define KE_STR(x) KE_STR2(x)
#if defined(__clang__)
#define KE_COMPILER "Clang " __clang_version__
#elif defined(__GNUC__)
#define KE_COMPILER "GCC " KE_STR(__GNUC__) "." KE_STR(__GNUC_MINOR__) "." KE_STR(__GNUC_PATCHLEVEL__)
#else
#define KE_COMPILER "unknown compiler"
#endif

// All compile-time values, so the whole line is one literal.
std::string buildText()
{
    return KE_BUILD_CONFIG " | " KE_COMPILER " | C++" KE_STR(__cplusplus) " | built " __DATE__ " " __TIME__;
}

struct PlatformText {
    std::string system = "Linux"; // the kernel's name, as uname reports it
    std::string version = "unknown";
};

PlatformText platformText()
{
    PlatformText text;
    struct utsname name {};
    if (uname(&name) == 0) {
        text.system = name.sysname;
        text.version = std::string(name.sysname) + " " + name.release + " (" + name.machine + ")";
    }
    return text;
}

// The processor's brand string from /proc/cpuinfo, at most 127 characters.
std::string cpuBrand()
{
    std::string brand = "unknown";
    FILE* f = fopen("/proc/cpuinfo", "re");
    if (!f)
        return brand;
    char line[512];
    while (fgets(line, sizeof(line), f)) {
        if (strncmp(line, "model name", 10) != 0)
            continue;
        const char* colon = strchr(line, ':');
        if (!colon)
            continue;
        std::string value(colon + 1);
        while (!value.empty() && (value.back() == '\n' || value.back() == ' '))
            value.pop_back();
        size_t start = value.find_first_not_of(' ');
        value = start == std::string::npos ? std::string() : value.substr(start);
        if (!value.empty())
            brand = value.substr(0, 127);
        break;
    }
    fclose(f);
    return brand;
}

// Physical memory in MiB, or 0 when unknown or below 1 MiB.
unsigned long long physicalMemoryMb()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(pageSize) >> 20;
}

#define KE_BANNER(...) KE_LOG(Core, Info, __VA_ARGS__)

} // namespace

void logStartupBanner(const char* appName, int argc, const char* const* argv)
{
    {
        detail::LogState& s = detail::state();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.startTaken) {
            s.start = std::chrono::steady_clock::now();
            s.startTaken = true;
        }
    }
    if (!enabled(Cat::Core, LogLevel::Info))
        return;

    KE_BANNER("==================== KestrixEngine ====================");
    KE_BANNER("Application : %s", appName ? appName : "(unknown)");

    char started[64] = "?";
    time_t now = time(nullptr);
    struct tm local {};
    if (localtime_r(&now, &local) == nullptr ||
        strftime(started, sizeof(started), "%Y-%m-%d %H:%M:%S", &local) == 0)
        snprintf(started, sizeof(started), "?");
    KE_BANNER("Started     : %s", started);
    KE_BANNER("Build       : %s", buildText().c_str());
    const PlatformText platform = platformText();
    KE_BANNER("Platform    : %s — %s", platform.system.c_str(), platform.version.c_str());
    KE_BANNER("CPU         : %s (%u hardware threads)", cpuBrand().c_str(),
              std::thread::hardware_concurrency());
    if (const unsigned long long mb = physicalMemoryMb())
        KE_BANNER("Memory      : %llu MB physical", mb);
    KE_BANNER("Process     : pid %d", static_cast<int>(getpid()));
    char cwd[4096];
    KE_BANNER("Working dir : %s", getcwd(cwd, sizeof(cwd)) ? cwd : "");
    if (argc >= 1 && argv && argv[0])
        KE_BANNER("Executable  : %s", argv[0]);
    if (argc >= 2 && argv) {
        std::string joined;
        for (int i = 1; i < argc; ++i) {
            if (!joined.empty())
                joined += ' ';
            joined += argv[i] ? argv[i] : "";
        }
        KE_BANNER("Arguments   : %s", joined.c_str());
    }
    const std::string filter = verbositySpec();
    KE_BANNER("Log filter  : %s", filter.empty() ? "default (Info)" : filter.c_str());
    KE_BANNER("=======================================================");
}

void logShutdownSummary()
{
    if (enabled(Cat::Core, LogLevel::Info)) {
        double uptime = 0.0;
        {
            detail::LogState& s = detail::state();
            std::lock_guard<std::mutex> lock(s.mutex);
            if (s.startTaken)
                uptime = std::chrono::duration<double>(std::chrono::steady_clock::now() - s.start).count();
        }
        KE_LOG(Core, Info,
               "Session summary: %.1f s uptime, %llu frames, %llu warning(s), %llu error(s), %llu critical",
               uptime, static_cast<unsigned long long>(frameNumber()),
               static_cast<unsigned long long>(messageCount(LogLevel::Warning)),
               static_cast<unsigned long long>(messageCount(LogLevel::Error)),
               static_cast<unsigned long long>(messageCount(LogLevel::Critical)));
    }
    flush();
}

std::string systemInfoBlock()
{
    const PlatformText platform = platformText();
    std::string block = "Build    : " + buildText();
    block += "\nPlatform : " + platform.system + " — " + platform.version;
    char cpu[256];
    snprintf(cpu, sizeof(cpu), "\nCPU      : %s (%u hardware threads)", cpuBrand().c_str(),
             std::thread::hardware_concurrency());
    block += cpu;
    if (const unsigned long long mb = physicalMemoryMb())
        block += "\nMemory   : " + std::to_string(mb) + " MB physical";
    return block;
}

} // namespace KE::Log
