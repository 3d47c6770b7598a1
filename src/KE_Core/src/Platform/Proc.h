#pragma once
// KE::Proc — runs external programs synchronously: pipes on all three standard
// streams, the child in a process group of its own, input fed without
// blocking, output captured whole and line by line, and a time-out that ends
// the whole group.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace KE::Proc {

// Tool folders of macOS package managers, put in front of PATH on macOS only.
inline constexpr std::array<std::string_view, 4> kToolPrefixes{"/opt/homebrew/bin", "/opt/homebrew/sbin",
                                                               "/usr/local/bin", "/usr/local/sbin"};

using LineFn = std::function<void(std::string_view line)>;

struct Options {
    std::string program; // a name without "/" is searched on the caller's PATH
    std::vector<std::string> args;
    std::string cwd;                                      // empty keeps the caller's
    std::vector<std::pair<std::string, std::string>> env; // applied in order; a later pair wins
    bool inheritEnv = true;
    std::string stdinData;  // empty: standard input is closed at once
    uint32_t timeoutMs = 0; // 0: no time-out
    LineFn onStdoutLine;
    LineFn onStderrLine;
};

struct Result {
    int32_t exitCode = -1; // exit status, 128 + signal, or -1 without a status
    bool timedOut = false;
    bool spawnFailed = false;
    std::string out;
    std::string err;
};

// Once per process: on macOS puts the tool folders that PATH lacks in front of
// it. Linux has no such folders to add, so PATH is left as it is.
void augmentToolPath();

// Runs one child to its end. Success is exitCode 0 with neither timedOut nor
// spawnFailed set.
Result run(const Options& options);

// The path of an executable: a name containing "/" is checked as given, any
// other non-empty name is searched on PATH.
std::optional<std::string> which(std::string_view name);

} // namespace KE::Proc
