// The outputs of KE::Log: the ring of recent lines, the log file with its
// rotated copies, the console and the sinks.

#include "Diagnostics/Log.h"
#include "Diagnostics/LogInternal.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace KE::Log {
namespace {

constinit std::atomic<bool> g_console{true};

// Name of rotated copy `index` of `path`: "KestrixEngine.log" -> "KestrixEngine.2.log".
fs::path rotatedCopy(const fs::path& path, int index)
{
    fs::path name = path.stem();
    name += "." + std::to_string(index);
    name += path.extension();
    return path.parent_path() / name;
}

void rotate(const fs::path& path, int keep)
{
    std::error_code ec;
    fs::remove(rotatedCopy(path, keep), ec);
    for (int i = keep; i >= 2; --i)
        fs::rename(rotatedCopy(path, i - 1), rotatedCopy(path, i), ec);
    fs::rename(path, rotatedCopy(path, 1), ec);
}

bool isTerminal(int8_t& cached, FILE* stream)
{
    if (cached < 0)
        cached = isatty(fileno(stream)) ? 1 : 0;
    return cached == 1;
}

} // namespace

namespace detail {

const char* consoleColour(LogLevel level)
{
    switch (level) {
    case LogLevel::Trace:
        return "90";
    case LogLevel::Debug:
        return "36";
    case LogLevel::Warning:
        return "33";
    case LogLevel::Error:
        return "31";
    case LogLevel::Critical:
        return "1;41";
    default:
        return nullptr;
    }
}

void writeConsoleLine(FILE* stream, const char* line, size_t length, const char* colour)
{
    if (colour)
        fprintf(stream, "\x1b[%sm", colour);
    fwrite(line, 1, length, stream);
    if (colour)
        fputs("\x1b[0m", stream);
    fputc('\n', stream);
}

void emitLine(LogState& s, const Record& record, const char* line, size_t length)
{
    length = std::min(length, static_cast<size_t>(kLineSize - 1));

    s.ring.push(line, length, static_cast<uint8_t>(record.level));

    if (s.file) {
        fwrite(line, 1, length, s.file);
        fputc('\n', s.file);
        fflush(s.file);
    }

    if (g_console.load(std::memory_order_relaxed)) {
        const bool toErr = static_cast<uint8_t>(record.level) >= static_cast<uint8_t>(LogLevel::Warning);
        FILE* stream = toErr ? stderr : stdout;
        const bool tty = isTerminal(toErr ? s.stderrTty : s.stdoutTty, stream);
        writeConsoleLine(stream, line, length, tty ? consoleColour(record.level) : nullptr);
        if (toErr)
            fflush(stream);
    }

    for (const SinkSlot& sink : s.sinks)
        sink.fn(record, sink.user);
}

} // namespace detail

using namespace detail;

bool openLogFile(const std::string& path, int keep)
{
    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.file) {
        fclose(s.file);
        s.file = nullptr;
    }
    s.filePath.clear();

    const fs::path target(path);
    std::error_code ec;
    if (target.has_parent_path())
        fs::create_directories(target.parent_path(), ec);
    if (keep > 0)
        rotate(target, keep);

    s.file = fopen(path.c_str(), "we");
    if (s.file)
        s.filePath = path;
    return s.file != nullptr;
}

void closeLogFile()
{
    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    flushRepeatsLocked(s);
    if (s.file) {
        fclose(s.file);
        s.file = nullptr;
    }
    s.filePath.clear();
}

std::string logFilePath()
{
    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.filePath;
}

void flush()
{
    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    flushRepeatsLocked(s);
    if (s.file)
        fflush(s.file);
    fflush(stdout);
    fflush(stderr);
}

void setConsoleEnabled(bool on)
{
    g_console.store(on, std::memory_order_relaxed);
}

bool consoleEnabled()
{
    return g_console.load(std::memory_order_relaxed);
}

int addSink(SinkFn fn, void* user)
{
    if (!fn)
        return 0;
    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    const int32_t id = s.nextSinkId++;
    s.sinks.push_back(SinkSlot{fn, user, id});
    return id;
}

void removeSink(int id)
{
    if (id == 0)
        return;
    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::erase_if(s.sinks, [id](const SinkSlot& slot) { return slot.id == id; });
}

void forEachRecent(RecentFn fn, void* user)
{
    if (fn)
        state().ring.forEachUnlocked(fn, user);
}

std::vector<std::string> recentLines(int count)
{
    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    const int total = s.ring.size();
    const int take = (count <= 0 || count >= total) ? total : count;
    std::vector<std::string> lines;
    lines.reserve(static_cast<size_t>(take));
    for (int back = take - 1; back >= 0; --back)
        lines.push_back(s.ring.text(back));
    return lines;
}

std::vector<std::string> recentProblemLines(int count, LogLevel minLevel)
{
    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::vector<std::string> lines;
    // Walk newest to oldest, then put the picks back in order.
    for (int back = 0; back < s.ring.size(); ++back) {
        if (count >= 1 && static_cast<int>(lines.size()) >= count)
            break;
        if (s.ring.level(back) >= static_cast<uint8_t>(minLevel))
            lines.push_back(s.ring.text(back));
    }
    std::reverse(lines.begin(), lines.end());
    return lines;
}

} // namespace KE::Log
