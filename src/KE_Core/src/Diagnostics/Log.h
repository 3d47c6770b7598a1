#pragma once
// KE::Log — the process-wide logging facade.
//
// A message has one of 44 fixed categories and one of six levels; a
// per-category verbosity decides what passes. Call sites ask `enabled` first
// and only then format (the KE_LOG macro does both), so filtered messages cost
// one atomic load.

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

namespace KE {

enum class LogLevel : uint8_t {
    Trace = 0,
    Debug = 1,
    Info = 2,
    Warning = 3,
    Error = 4,
    Critical = 5,
    Off = 6
};

namespace Log {

enum class Cat : uint8_t {
    Core,
    Config,
    Platform,
    Window,
    Input,
    Job,
    Memory,
    Asset,
    Content,
    Pak,
    Export,
    Render,
    RHI,
    Shader,
    Material,
    Scene,
    World,
    Serialize,
    Physics,
    Collision,
    Animation,
    Nav,
    Audio,
    Particle,
    Terrain,
    Foliage,
    LOD,
    Weather,
    UI,
    Widget,
    Script,
    Lua,
    Python,
    KestrixCode,
    GameLogic,
    Net,
    Editor,
    Tool,
    Profiler,
    SourceControl,
    ContentSync,
    AntiCheat,
    Replication,
    SelfUpdate
};
inline constexpr int kCategoryCount = 44;
inline constexpr int kRingSize = 512;
inline constexpr int kLineSize = 512; // the longest line, 511 characters, and its NUL

// One message as sinks receive it. Pointers are valid only during the sink call.
struct Record {
    const char* message;
    const char* file;
    const char* function;
    const char* threadName;
    uint64_t frame;
    int64_t timeMs; // wall clock, milliseconds since the Unix epoch
    int32_t line;
    LogLevel level;
    Cat category;
};

// Categories and levels
const char* categoryName(Cat cat);
bool categoryFromName(const char* name, Cat& out);
const char* levelName(LogLevel level);
bool levelFromName(const char* name, LogLevel& out);

// Verbosity
void setVerbosity(Cat cat, LogLevel level);
void setVerbosity(LogLevel level);
LogLevel verbosity(Cat cat);
bool enabled(Cat cat, LogLevel level);
void configureFromString(const char* spec);
std::string verbositySpec();

// Writing
void write(Cat cat, LogLevel level, const char* file, int32_t line, const char* function, const char* fmt,
           ...) __attribute__((format(printf, 6, 7)));
void writeV(Cat cat, LogLevel level, const char* file, int32_t line, const char* function, const char* fmt,
            va_list args);
void setSourceLocationLevel(LogLevel level);

// Frame number, thread names, counters
void setFrameNumber(uint64_t frame);
uint64_t frameNumber();
void setThreadName(const char* name);
const char* threadName();
uint64_t messageCount(LogLevel level);

// Outputs: file, console, sinks, ring
bool openLogFile(const std::string& path, int keep);
void closeLogFile();
std::string logFilePath();
void flush();
void setConsoleEnabled(bool on);
bool consoleEnabled();
using SinkFn = void (*)(const Record& record, void* user);
int addSink(SinkFn fn, void* user);
void removeSink(int id);
using RecentFn = void (*)(const char* line, void* user);
// Calls `fn` for each line in the ring, oldest first, taking no lock, so the
// crash handler may call it from a signal handler. Each line is NUL-terminated
// within kLineSize; a line still being written may come out torn.
void forEachRecent(RecentFn fn, void* user);
std::vector<std::string> recentLines(int count);
std::vector<std::string> recentProblemLines(int count, LogLevel minLevel);

// Banner, summary and system information
void logStartupBanner(const char* appName, int argc, const char* const* argv);
void logShutdownSummary();
std::string systemInfoBlock();

// Logs how long a scope took: always without a budget, only when over it with one.
class ScopeTimer {
public:
    ScopeTimer(Cat cat, LogLevel level, double budgetMs, const char* file, int32_t line, const char* function,
               const char* label);
    ~ScopeTimer();
    ScopeTimer(const ScopeTimer&) = delete;
    ScopeTimer& operator=(const ScopeTimer&) = delete;
    double elapsedMs() const;

private:
    Cat cat_;
    LogLevel level_;
    double budgetMs_;
    const char* file_;
    int32_t line_;
    const char* function_;
    char label_[128];
    int64_t startNs_;
};

namespace detail {
int64_t monotonicMillis();
}

} // namespace Log
} // namespace KE

// Older entry points that forward to KE::Log.
class Logger {
public:
    static void Log(KE::LogLevel level, const char* text);
    static void LogTo(KE::Log::Cat cat, KE::LogLevel level, const char* text);
    using SinkFn = void (*)(KE::LogLevel level, const char* text, void* user);
    static void setSink(SinkFn fn, void* user);
};

// KE_LOG(Cat, Level, fmt, ...): tests the filter, then formats and writes with
// the call site's location.
#define KE_LOG(cat, level, ...)                                                                              \
    do {                                                                                                     \
        if (::KE::Log::enabled(::KE::Log::Cat::cat, ::KE::LogLevel::level))                                  \
            ::KE::Log::write(::KE::Log::Cat::cat, ::KE::LogLevel::level, __FILE__, __LINE__, __func__,       \
                             __VA_ARGS__);                                                                   \
    } while (0)
