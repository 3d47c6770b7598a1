// The crash report is written from inside a signal handler, so everything the
// handler touches is prepared at install time and the handler itself only
// uses async-signal-safe calls: open/write/close, backtrace (primed at install
// so it does not load libgcc lazily), backtrace_symbols_fd and the log's
// lock-free reading of its recent lines (the crashing thread may hold the log
// mutex, and taking a mutex is not safe in a signal handler). Numbers and
// dates are formatted by hand; local time comes from the UTC offset taken at
// install (a daylight-saving change after that shifts the stamp by the
// difference, which is the price of not calling localtime in the handler).

#include "Diagnostics/CrashHandler.h"
#include "Diagnostics/Log.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <filesystem>
#include <pthread.h>
#include <system_error>
#include <unistd.h>

namespace KE {
namespace {

constexpr int kSignals[] = {SIGSEGV, SIGABRT, SIGILL, SIGFPE, SIGBUS};
constexpr int kSignalCount = 5;
constexpr int kMaxFrames = 64;

char g_folder[512];
char g_reportPath[768];
bool g_installed = false;
struct sigaction g_previous[kSignalCount];
long g_utcOffsetSeconds = 0;

const char* signalName(int sig)
{
    switch (sig) {
    case SIGSEGV:
        return "SIGSEGV (Segmentation fault)";
    case SIGABRT:
        return "SIGABRT (Abort)";
    case SIGILL:
        return "SIGILL (Illegal instruction)";
    case SIGFPE:
        return "SIGFPE (Floating-point exception)";
    case SIGBUS:
        return "SIGBUS (Bus error)";
    default:
        return "Unknown signal";
    }
}

// A fixed buffer that text and numbers are appended to without allocating.
struct Text {
    char* data;
    size_t capacity;
    size_t length = 0;

    void add(const char* s)
    {
        while (*s && length + 1 < capacity)
            data[length++] = *s++;
        data[length] = '\0';
    }
    void addUnsigned(unsigned long long value, int minDigits = 1)
    {
        char digits[24];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0 || n < minDigits);
        while (n > 0 && length + 1 < capacity)
            data[length++] = digits[--n];
        data[length] = '\0';
    }
    void addSigned(long long value)
    {
        if (value < 0) {
            add("-");
            addUnsigned(0ull - static_cast<unsigned long long>(value));
        } else {
            addUnsigned(static_cast<unsigned long long>(value));
        }
    }
};

struct CivilTime {
    long long year;
    unsigned month, day, hour, minute, second, weekday; // weekday 0 = Sunday
};

// Days since 1970-01-01 to a proleptic Gregorian date (H. Hinnant's algorithm).
CivilTime civilTime(long long seconds)
{
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        days -= 1;
    }
    CivilTime t{};
    t.hour = static_cast<unsigned>(rest / 3600);
    t.minute = static_cast<unsigned>(rest % 3600 / 60);
    t.second = static_cast<unsigned>(rest % 60);
    t.weekday = static_cast<unsigned>(days >= -4 ? (days + 4) % 7 : (days + 5) % 7 + 6);
    const long long z = days + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    t.day = doy - (153 * mp + 2) / 5 + 1;
    t.month = mp < 10 ? mp + 3 : mp - 9;
    t.year = static_cast<long long>(yoe) + era * 400 + (t.month <= 2 ? 1 : 0);
    return t;
}

// "20261028_140321"
void addStamp(Text& out, const CivilTime& t)
{
    out.addSigned(t.year);
    out.addUnsigned(t.month, 2);
    out.addUnsigned(t.day, 2);
    out.add("_");
    out.addUnsigned(t.hour, 2);
    out.addUnsigned(t.minute, 2);
    out.addUnsigned(t.second, 2);
}

// "Wed Oct 28 14:03:21 2026\n", the form ctime prints.
void addCtime(Text& out, const CivilTime& t)
{
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    out.add(kDays[t.weekday % 7]);
    out.add(" ");
    out.add(kMonths[(t.month + 11) % 12]);
    out.add(" ");
    if (t.day < 10)
        out.add(" ");
    out.addUnsigned(t.day);
    out.add(" ");
    out.addUnsigned(t.hour, 2);
    out.add(":");
    out.addUnsigned(t.minute, 2);
    out.add(":");
    out.addUnsigned(t.second, 2);
    out.add(" ");
    out.addSigned(t.year);
    out.add("\n");
}

void writeAll(int fd, const char* data, size_t length)
{
    while (length > 0) {
        ssize_t n = ::write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        data += n;
        length -= static_cast<size_t>(n);
    }
}

void writeText(int fd, const char* text)
{
    writeAll(fd, text, strlen(text));
}

void writeRecentLine(const char* line, void* user)
{
    const int fd = *static_cast<int*>(user);
    writeAll(fd, "  ", 2);
    writeAll(fd, line, strnlen(line, Log::kLineSize - 1));
    writeAll(fd, "\n", 1);
}

void writeReport(int fd, int sig, const CivilTime& local)
{
    char buffer[256];
    Text line{buffer, sizeof(buffer)};
    line.add("=== KestrixEngine Crash Report ===\nSignal : ");
    line.add(signalName(sig));
    line.add(" (");
    line.addSigned(sig);
    line.add(")\nTime   : ");
    addCtime(line, local);
    line.add("\n--- Stack trace ---\n");
    writeAll(fd, line.data, line.length);

    void* frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);
    for (int i = 0; i < count; ++i) {
        line.length = 0;
        line.add("  #");
        line.addSigned(i);
        line.add("  ");
        writeAll(fd, line.data, line.length);
        backtrace_symbols_fd(&frames[i], 1, fd); // ends in a newline
    }

    line.length = 0;
    line.add("\n--- Last ");
    line.addSigned(Log::kRingSize);
    line.add(" log lines ---\n");
    writeAll(fd, line.data, line.length);
    int target = fd;
    Log::forEachRecent(&writeRecentLine, &target);
    writeText(fd, "===================================\n");
}

void onCrash(int sig, siginfo_t*, void*)
{
    const int savedErrno = errno;
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    const CivilTime local = civilTime(static_cast<long long>(now.tv_sec) + g_utcOffsetSeconds);

    Text path{g_reportPath, sizeof(g_reportPath)};
    path.add(g_folder);
    path.add("/ke_crash_");
    addStamp(path, local);
    path.add("_");
    path.addSigned(getpid());
    path.add(".crash");

    int fd = open(g_reportPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    const bool toFile = fd >= 0;
    if (!toFile)
        fd = STDERR_FILENO;
    writeReport(fd, sig, local);
    if (toFile)
        close(fd);

    // Die of the same signal so the system's own crash handling still runs.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, sig);
    pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(sig);
    errno = savedErrno;
}

void storeFolder(const std::string& folder)
{
    std::string chosen = folder;
    if (chosen.empty()) {
        std::error_code ec;
        chosen = std::filesystem::temp_directory_path(ec).string();
        if (ec || chosen.empty())
            chosen = "/tmp";
    }
    const size_t n = std::min(chosen.size(), sizeof(g_folder) - 1);
    memcpy(g_folder, chosen.data(), n);
    g_folder[n] = '\0';
}

void noRecentLine(const char*, void*)
{
}

} // namespace

void CrashHandler::install(const std::string& folder)
{
    storeFolder(folder);

    tzset();
    const time_t now = time(nullptr);
    struct tm local {};
    g_utcOffsetSeconds = localtime_r(&now, &local) ? local.tm_gmtoff : 0;

    if (g_installed)
        return;

    // Warm up what the handler relies on: backtrace loads its unwinder on
    // first use, and the log's state is created on first use.
    void* frames[4];
    backtrace(frames, 4);
    Log::forEachRecent(&noRecentLine, nullptr);

    struct sigaction action {};
    action.sa_sigaction = &onCrash;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_RESETHAND;
    for (int i = 0; i < kSignalCount; ++i)
        sigaction(kSignals[i], &action, &g_previous[i]);
    g_installed = true;
}

void CrashHandler::uninstall()
{
    if (!g_installed)
        return;
    for (int i = 0; i < kSignalCount; ++i)
        sigaction(kSignals[i], &g_previous[i], nullptr);
    g_installed = false;
}

} // namespace KE
