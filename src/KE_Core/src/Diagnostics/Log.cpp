// Categories, levels, the verbosity table, thread names, the frame number and
// the message counters of KE::Log.

#include "Diagnostics/Log.h"
#include "Diagnostics/LogInternal.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <utility>

namespace KE::Log {
namespace {

constexpr const char* kCategoryNames[kCategoryCount] = {
    "Core",        "Config",    "Platform", "Window",    "Input",         "Job",         "Memory",
    "Asset",       "Content",   "Pak",      "Export",    "Render",        "RHI",         "Shader",
    "Material",    "Scene",     "World",    "Serialize", "Physics",       "Collision",   "Animation",
    "Nav",         "Audio",     "Particle", "Terrain",   "Foliage",       "LOD",         "Weather",
    "UI",          "Widget",    "Script",   "Lua",       "Python",        "KestrixCode", "GameLogic",
    "Net",         "Editor",    "Tool",     "Profiler",  "SourceControl", "ContentSync", "AntiCheat",
    "Replication", "SelfUpdate"};

constexpr const char* kLevelNames[7] = {"TRACE", "DEBUG", "INFO", "WARNING", "ERROR", "CRITICAL", "OFF"};
constexpr const char* kLevelLineNames[7] = {"TRACE", "DEBUG", " INFO", " WARN", "ERROR", " CRIT", "  OFF"};

// Constant-initialised so that the filter works before any static constructor.
struct VerbosityTable {
    std::atomic<uint8_t> level[kCategoryCount];
    constexpr VerbosityTable() : VerbosityTable(std::make_index_sequence<kCategoryCount>{}) {}

private:
    template <size_t... I>
    constexpr explicit VerbosityTable(std::index_sequence<I...>)
        : level{((void)I, static_cast<uint8_t>(LogLevel::Info))...}
    {
    }
};
constinit VerbosityTable g_verbosity;

constinit std::atomic<uint64_t> g_counters[7] = {};
constinit std::atomic<uint64_t> g_frame{0};
constinit std::atomic<uint8_t> g_sourceLocationLevel{static_cast<uint8_t>(LogLevel::Warning)};

struct ThreadNameSlot {
    char name[16];
    bool set;
};
thread_local ThreadNameSlot t_name = {};

bool equalsIgnoreCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b) {
        char ca = *a, cb = *b;
        if (ca >= 'A' && ca <= 'Z')
            ca = static_cast<char>(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z')
            cb = static_cast<char>(cb - 'A' + 'a');
        if (ca != cb)
            return false;
    }
    return *a == *b;
}

int levelIndex(LogLevel level)
{
    auto v = static_cast<uint8_t>(level);
    return v > 6 ? static_cast<int>(LogLevel::Info) : v;
}

} // namespace

const char* categoryName(Cat cat)
{
    auto v = static_cast<uint8_t>(cat);
    return v < kCategoryCount ? kCategoryNames[v] : "?";
}

bool categoryFromName(const char* name, Cat& out)
{
    if (!name || !*name)
        return false;
    for (int i = 0; i < kCategoryCount; ++i) {
        if (equalsIgnoreCase(name, kCategoryNames[i])) {
            out = static_cast<Cat>(i);
            return true;
        }
    }
    return false;
}

const char* levelName(LogLevel level)
{
    return kLevelNames[levelIndex(level)];
}

bool levelFromName(const char* name, LogLevel& out)
{
    if (!name || !*name)
        return false;
    static constexpr struct {
        const char* name;
        LogLevel level;
    } kNames[] = {
        {"TRACE", LogLevel::Trace},       {"verbose", LogLevel::Trace},  {"all", LogLevel::Trace},
        {"DEBUG", LogLevel::Debug},       {"INFO", LogLevel::Info},      {"WARNING", LogLevel::Warning},
        {"warn", LogLevel::Warning},      {"ERROR", LogLevel::Error},    {"err", LogLevel::Error},
        {"CRITICAL", LogLevel::Critical}, {"fatal", LogLevel::Critical}, {"OFF", LogLevel::Off},
        {"none", LogLevel::Off},          {"silent", LogLevel::Off},
    };
    for (const auto& entry : kNames) {
        if (equalsIgnoreCase(name, entry.name)) {
            out = entry.level;
            return true;
        }
    }
    return false;
}

void setVerbosity(Cat cat, LogLevel level)
{
    auto v = static_cast<uint8_t>(cat);
    if (v < kCategoryCount)
        g_verbosity.level[v].store(static_cast<uint8_t>(level), std::memory_order_relaxed);
}

void setVerbosity(LogLevel level)
{
    for (auto& l : g_verbosity.level)
        l.store(static_cast<uint8_t>(level), std::memory_order_relaxed);
}

LogLevel verbosity(Cat cat)
{
    auto v = static_cast<uint8_t>(cat);
    if (v >= kCategoryCount)
        return LogLevel::Off;
    return static_cast<LogLevel>(g_verbosity.level[v].load(std::memory_order_relaxed));
}

bool enabled(Cat cat, LogLevel level)
{
    auto c = static_cast<uint8_t>(cat);
    auto l = static_cast<uint8_t>(level);
    if (c >= kCategoryCount || l > static_cast<uint8_t>(LogLevel::Critical))
        return false;
    return l >= g_verbosity.level[c].load(std::memory_order_relaxed);
}

void setSourceLocationLevel(LogLevel level)
{
    g_sourceLocationLevel.store(static_cast<uint8_t>(level), std::memory_order_relaxed);
}

void setFrameNumber(uint64_t frame)
{
    g_frame.store(frame, std::memory_order_relaxed);
}

uint64_t frameNumber()
{
    return g_frame.load(std::memory_order_relaxed);
}

void setThreadName(const char* name)
{
    if (!name)
        return;
    size_t n = strnlen(name, sizeof(t_name.name) - 1);
    memcpy(t_name.name, name, n);
    t_name.name[n] = '\0';
    t_name.set = true;
}

const char* threadName()
{
    if (!t_name.set) {
        size_t hash = std::hash<std::thread::id>{}(std::this_thread::get_id());
        snprintf(t_name.name, sizeof(t_name.name), "t%04x", static_cast<unsigned>(hash & 0xffffu));
        t_name.set = true;
    }
    return t_name.name;
}

uint64_t messageCount(LogLevel level)
{
    return g_counters[levelIndex(level)].load(std::memory_order_relaxed);
}

namespace detail {

int64_t monotonicMillis()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t wallMillis()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count() / 1000;
}

const char* levelLineName(LogLevel level)
{
    return kLevelLineNames[levelIndex(level)];
}

LogLevel sourceLocationLevelValue()
{
    return static_cast<LogLevel>(g_sourceLocationLevel.load(std::memory_order_relaxed));
}

void countMessage(LogLevel level)
{
    g_counters[levelIndex(level)].fetch_add(1, std::memory_order_relaxed);
}

} // namespace detail
} // namespace KE::Log
