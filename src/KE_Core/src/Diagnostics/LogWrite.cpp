// The write path of KE::Log: filtering, formatting, counting, repeat folding
// and the fixed line format.

#include "Diagnostics/Log.h"
#include "Diagnostics/LogInternal.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace KE::Log {
namespace detail {

LogState& state()
{
    static LogState* s = new LogState();
    return *s;
}

void flushRepeatsLocked(LogState& s)
{
    if (s.repeatCount == 0)
        return;
    const uint64_t count = s.repeatCount;
    s.repeatCount = 0;
    char message[kLineSize];
    snprintf(message, sizeof(message), "(previous message repeated %llu more time%s)",
             static_cast<unsigned long long>(count), count == 1 ? "" : "s");
    Record record{message,
                  nullptr,
                  nullptr,
                  threadName(),
                  frameNumber(),
                  wallMillis(),
                  0,
                  static_cast<LogLevel>(s.lastLevel),
                  static_cast<Cat>(s.lastCategory)};
    char line[kLineSize];
    size_t length = formatLine(s, record, line);
    emitLine(s, record, line, length);
}

size_t formatLine(LogState& s, const Record& record, char (&out)[kLineSize])
{
    int64_t seconds = record.timeMs / 1000;
    int millis = static_cast<int>(record.timeMs % 1000);
    if (millis < 0) {
        millis += 1000;
        seconds -= 1;
    }
    if (seconds != s.clockSecond) {
        time_t t = static_cast<time_t>(seconds);
        struct tm local {};
        if (localtime_r(&t, &local) && strftime(s.clockText, sizeof(s.clockText), "%H:%M:%S", &local) > 0) {
            s.clockSecond = seconds;
        } else {
            snprintf(s.clockText, sizeof(s.clockText), "??:??:??");
            s.clockSecond = INT64_MIN;
        }
    }
    int n = snprintf(out, sizeof(out), "[%s.%03d] [%s] [%-11s] [%-8s] [f%7llu] %s", s.clockText, millis,
                     levelLineName(record.level), categoryName(record.category),
                     record.threadName ? record.threadName : "",
                     static_cast<unsigned long long>(record.frame), record.message ? record.message : "");
    if (n < 0) {
        out[0] = '\0';
        n = 0;
    }
    size_t length = static_cast<size_t>(n);
    if (record.file && length < kLineSize - 1 &&
        static_cast<uint8_t>(record.level) >= static_cast<uint8_t>(sourceLocationLevelValue())) {
        const char* slash = strrchr(record.file, '/');
        const char* base = slash ? slash + 1 : record.file;
        int more = snprintf(out + length, kLineSize - length, "  (%s:%d)", base, record.line);
        if (more > 0)
            length += static_cast<size_t>(more);
    }
    if (length > kLineSize - 1)
        length = kLineSize - 1;
    return length;
}

} // namespace detail

void write(Cat cat, LogLevel level, const char* file, int32_t line, const char* function, const char* fmt,
           ...)
{
    if (!enabled(cat, level))
        return;
    va_list args;
    va_start(args, fmt);
    writeV(cat, level, file, line, function, fmt, args);
    va_end(args);
}

void writeV(Cat cat, LogLevel level, const char* file, int32_t line, const char* function, const char* fmt,
            va_list args)
{
    using namespace detail;
    if (!enabled(cat, level))
        return;

    char message[kLineSize];
    if (!fmt) {
        message[0] = '\0';
    } else {
        va_list copy;
        va_copy(copy, args);
        int n = vsnprintf(message, sizeof(message), fmt, copy);
        va_end(copy);
        if (n < 0)
            snprintf(message, sizeof(message), "<format error: %s>", fmt);
        else if (n >= kLineSize)
            memcpy(message + 507, "...", 4);
    }
    countMessage(level);

    Record record{message, file, function, threadName(), frameNumber(), wallMillis(), line, level, cat};

    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.lastLevel == static_cast<uint8_t>(level) && s.lastCategory == static_cast<uint8_t>(cat) &&
        strcmp(s.lastMessage, message) == 0) {
        ++s.repeatCount;
        return;
    }
    flushRepeatsLocked(s);
    memcpy(s.lastMessage, message, strlen(message) + 1);
    s.lastLevel = static_cast<uint8_t>(level);
    s.lastCategory = static_cast<uint8_t>(cat);

    char text[kLineSize];
    size_t length = formatLine(s, record, text);
    emitLine(s, record, text, length);
}

} // namespace KE::Log
