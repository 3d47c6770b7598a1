#pragma once
// CrashHandler turns a fatal signal (SIGSEGV, SIGABRT, SIGILL, SIGFPE, SIGBUS)
// into a plain-text crash report with the signal, the time, a stack trace and
// the last log lines, then lets the process die of the same signal.

#include <string>

namespace KE {

class CrashHandler {
public:
    // Stores the report folder (the system's temporary folder when empty, cut
    // to 511 characters); the first call also installs the signal handlers.
    static void install(const std::string& folder);
    // Restores the signal actions that were in place before `install`.
    static void uninstall();
};

} // namespace KE
