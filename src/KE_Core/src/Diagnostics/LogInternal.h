#pragma once
// Shared state of the log's write path and outputs. Not part of the public
// interface: only the Log*.cpp files and the log's own tests include it.

#include "Diagnostics/Log.h"
#include "Diagnostics/LogRing.h"

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace KE::Log::detail {

struct SinkSlot {
    SinkFn fn;
    void* user;
    int32_t id;
};

// Everything below `mutex` is guarded by it; only the crash handler reads
// `ring` without it.
struct LogState {
    std::mutex mutex;

    // Repeat folding: the last emitted message and how often it came again.
    char lastMessage[kLineSize] = {};
    uint8_t lastLevel = 255;
    uint8_t lastCategory = 255;
    uint64_t repeatCount = 0;

    RecentRing ring;

    FILE* file = nullptr;
    std::string filePath;

    std::vector<SinkSlot> sinks;
    int32_t nextSinkId = 1;

    bool startTaken = false;
    std::chrono::steady_clock::time_point start;

    // Whether stdout / stderr are terminals: -1 until the first console line.
    int8_t stdoutTty = -1;
    int8_t stderrTty = -1;

    // Local "HH:MM:SS" of the last formatted second, so a burst of lines
    // converts the time once.
    int64_t clockSecond = INT64_MIN;
    char clockText[16] = {};
};

// Created on first use and never destroyed, so logging works from static
// initialisers and destructors alike.
LogState& state();

// Under the log mutex: emits the pending "(previous message repeated ...)"
// line, if any.
void flushRepeatsLocked(LogState& s);

// Under the log mutex: formats the record into `out` and returns the length
// (at most 511).
size_t formatLine(LogState& s, const Record& record, char (&out)[kLineSize]);

// Under the log mutex: hands one line to the ring, file, console and sinks.
void emitLine(LogState& s, const Record& record, const char* line, size_t length);

// The five-character form of a level as lines print it.
const char* levelLineName(LogLevel level);

// ANSI colour parameters of a level's console lines, or null for none.
const char* consoleColour(LogLevel level);

// Writes one console line to `stream`, coloured when `colour` is not null.
void writeConsoleLine(FILE* stream, const char* line, size_t length, const char* colour);

// The lowest level whose lines carry the source location.
LogLevel sourceLocationLevelValue();

// Adds one to the level's message counter.
void countMessage(LogLevel level);

// Wall-clock milliseconds since the Unix epoch.
int64_t wallMillis();

} // namespace KE::Log::detail
