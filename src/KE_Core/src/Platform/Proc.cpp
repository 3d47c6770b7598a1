#include "Platform/Proc.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace KE::Proc {

namespace {

constexpr int kPollCapMs = 100;
constexpr int kKillGraceMs = 2000;
constexpr auto kExitCheckInterval = std::chrono::milliseconds(10);
constexpr size_t kReadChunk = 4096;

int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// One owned file descriptor.
struct Fd {
    int fd = -1;
    Fd() = default;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { close(); }
    bool open() const { return fd >= 0; }
    void close()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

// Moves a descriptor to 3 or above, so that placing the child's ends on 0, 1
// and 2 can never overwrite another pipe end (the caller may have closed its
// own standard streams).
bool keepAboveStdStreams(int& fd)
{
    if (fd > STDERR_FILENO)
        return true;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    ::close(fd);
    fd = moved;
    return moved >= 0;
}

bool makePipe(Fd& readEnd, Fd& writeEnd)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    readEnd.fd = fds[0];
    writeEnd.fd = fds[1];
    return keepAboveStdStreams(readEnd.fd) && keepAboveStdStreams(writeEnd.fd);
}

std::vector<std::string> childEnvironment(const Options& options)
{
    std::vector<std::string> env;
    if (options.inheritEnv)
        for (char** entry = environ; entry && *entry; ++entry)
            env.emplace_back(*entry);
    for (const auto& [name, value] : options.env) {
        std::string entry = name + "=";
        std::erase_if(env, [&](const std::string& e) { return e.starts_with(entry); });
        entry += value;
        env.push_back(std::move(entry));
    }
    return env;
}

// Starts the child with its standard streams on the given pipe ends, in a
// new process group. Returns 0 or the spawn's error number.
int spawnChild(const Options& options, int stdinFd, int stdoutFd, int stderrFd, pid_t& pid)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(options.program.c_str()));
    for (const std::string& arg : options.args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    std::vector<std::string> env = childEnvironment(options);
    std::vector<char*> envp;
    for (std::string& entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, stdinFd, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, stderrFd, STDERR_FILENO);
    if (!options.cwd.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());
    // Our pipe ends are close-on-exec; this also drops descriptors that other
    // code opened without that flag, so no stray copy keeps a pipe open.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

    // The child starts with no blocked signals and the default broken-pipe
    // action, whatever the calling thread uses, so the time-out's SIGTERM and
    // its own pipes behave normally.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attr, 0);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attr, &signals);
    sigaddset(&signals, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &signals);

    const int rc = posix_spawnp(&pid, options.program.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return rc;
}

// Writes to a pipe whose reader may be gone. The broken-pipe signal is held
// back in this thread for the write and a signal raised by it is consumed, so
// it never ends the caller; the write reports EPIPE instead.
ssize_t writeWithoutSigpipe(int fd, const char* data, size_t size)
{
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t previousMask;
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previousMask);
    sigset_t pending;
    sigpending(&pending);
    const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;

    const ssize_t written = ::write(fd, data, size);
    const int writeErrno = errno;
    if (written < 0 && writeErrno == EPIPE && !alreadyPending) {
        const timespec noWait{0, 0};
        while (sigtimedwait(&pipeSignal, nullptr, &noWait) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    errno = writeErrno;
    return written;
}

// One output stream of the child: everything goes to `sink`; with a callback,
// complete lines (less one trailing "\r") are also handed over as they arrive.
struct OutputStream {
    Fd fd;
    std::string* sink = nullptr;
    const LineFn* onLine = nullptr;
    std::string partial;

    void emit(std::string_view line)
    {
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        (*onLine)(line);
    }

    void consume(const char* data, size_t size)
    {
        sink->append(data, size);
        if (!*onLine)
            return;
        size_t scanFrom = partial.size();
        partial.append(data, size);
        size_t lineStart = 0;
        for (size_t nl; (nl = partial.find('\n', scanFrom)) != std::string::npos; scanFrom = lineStart) {
            emit(std::string_view(partial).substr(lineStart, nl - lineStart));
            lineStart = nl + 1;
        }
        partial.erase(0, lineStart);
    }

    void readOnce()
    {
        char buffer[kReadChunk];
        const ssize_t n = ::read(fd.fd, buffer, sizeof buffer);
        if (n > 0)
            consume(buffer, static_cast<size_t>(n));
        else if (n == 0 || (errno != EINTR && errno != EAGAIN))
            fd.close();
    }

    void flushPartial()
    {
        if (*onLine && !partial.empty())
            emit(partial);
        partial.clear();
    }
};

struct StdinFeed {
    Fd fd;
    std::string_view data;

    void writeSome()
    {
        const ssize_t n = writeWithoutSigpipe(fd.fd, data.data(), data.size());
        if (n > 0)
            data.remove_prefix(static_cast<size_t>(n));
        if (data.empty() || (n < 0 && errno != EINTR && errno != EAGAIN))
            fd.close();
    }
};

int32_t exitCodeFromStatus(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

// Reaps the child whatever happens, so neither a throwing line callback nor
// an early return leaves it running or a zombie.
class Child {
public:
    explicit Child(pid_t pid) : pid_(pid) {}
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child()
    {
        if (reaped_)
            return;
        signalGroup(SIGKILL);
        int status;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }

    void signalGroup(int sig) const { kill(-pid_, sig); }

    // Sends SIGTERM to the group; returns when it was sent.
    int64_t terminate() const
    {
        signalGroup(SIGTERM);
        return nowMs();
    }

    // Returns true when the child has ended (or can no longer be waited for);
    // `exitCode` then holds its code.
    bool poll(int32_t& exitCode)
    {
        int status;
        const pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_)
            return finish(exitCodeFromStatus(status), exitCode);
        if (r < 0 && errno != EINTR)
            return finish(-1, exitCode);
        return false;
    }

    int32_t wait()
    {
        int status;
        pid_t r;
        while ((r = waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
        }
        reaped_ = true;
        return r == pid_ ? exitCodeFromStatus(status) : -1;
    }

private:
    bool finish(int32_t code, int32_t& exitCode)
    {
        reaped_ = true;
        exitCode = code;
        return true;
    }

    pid_t pid_;
    bool reaped_ = false;
};

// Feeds standard input and drains both outputs until all three pipes are
// closed or the deadline (when there is one) passes.
void pumpPipes(OutputStream& out, OutputStream& err, StdinFeed& in, std::optional<int64_t> deadline,
               bool& timedOut)
{
    while (out.fd.open() || err.fd.open() || in.fd.open()) {
        int waitMs = -1;
        if (deadline) {
            const int64_t left = *deadline - nowMs();
            if (left <= 0) {
                timedOut = true;
                return;
            }
            waitMs = static_cast<int>(std::min<int64_t>(left, kPollCapMs));
        }
        pollfd fds[3] = {{out.fd.fd, POLLIN, 0}, {err.fd.fd, POLLIN, 0}, {in.fd.fd, POLLOUT, 0}};
        // poll ignores negative descriptors, so closed pipes simply drop out.
        const int ready = ::poll(fds, 3, waitMs);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[0].revents)
            out.readOnce();
        if (fds[1].revents)
            err.readOnce();
        if (fds[2].revents & (POLLERR | POLLHUP | POLLNVAL))
            in.fd.close();
        else if (fds[2].revents & POLLOUT)
            in.writeSome();
    }
}

// Polls for the child's end until `limitMs` (monotonic). Checks come every
// 10 ms, sooner at first: most children end right after closing their pipes.
bool endsBefore(Child& child, int64_t limitMs, int32_t& exitCode)
{
    auto pause = std::chrono::milliseconds(1);
    while (!child.poll(exitCode)) {
        if (nowMs() >= limitMs)
            return false;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, kExitCheckInterval);
    }
    return true;
}

// Waits for the child to end. A child may outlive its pipes, so the deadline
// is still honoured here. Once the time-out fired the group has had SIGTERM
// (at `termSentMs`); it gets SIGKILL when the child has not ended within the
// grace period.
int32_t waitForChild(Child& child, std::optional<int64_t> deadline, bool& timedOut, int64_t termSentMs)
{
    int32_t exitCode = -1;
    if (!deadline)
        return child.wait();
    if (!timedOut) {
        if (endsBefore(child, *deadline, exitCode))
            return exitCode;
        timedOut = true;
        termSentMs = child.terminate();
    }
    if (endsBefore(child, termSentMs + kKillGraceMs, exitCode))
        return exitCode;
    child.signalGroup(SIGKILL);
    return child.wait();
}

#if defined(__APPLE__)
bool pathHasEntry(std::string_view path, std::string_view folder)
{
    while (true) {
        const size_t colon = path.find(':');
        if (path.substr(0, colon) == folder)
            return true;
        if (colon == std::string_view::npos)
            return false;
        path.remove_prefix(colon + 1);
    }
}
#endif

bool isExecutable(const std::string& path)
{
    return ::access(path.c_str(), X_OK) == 0;
}

} // namespace

void augmentToolPath()
{
#if defined(__APPLE__)
    static std::once_flag once;
    std::call_once(once, [] {
        const char* current = std::getenv("PATH");
        const std::string_view path = current ? current : "";
        std::string added;
        for (std::string_view folder : kToolPrefixes) {
            if (!pathHasEntry(path, folder)) {
                added += folder;
                added += ':';
            }
        }
        if (added.empty())
            return;
        if (path.empty())
            added.pop_back();
        else
            added += path;
        setenv("PATH", added.c_str(), 1);
    });
#endif
}

Result run(const Options& options)
{
    augmentToolPath();
    Result result;

    OutputStream out{{}, &result.out, &options.onStdoutLine, {}};
    OutputStream err{{}, &result.err, &options.onStderrLine, {}};
    StdinFeed in{{}, options.stdinData};
    Fd outChild, errChild, inChild;
    if (!makePipe(out.fd, outChild) || !makePipe(err.fd, errChild) || !makePipe(inChild, in.fd)) {
        result.spawnFailed = true;
        return result;
    }

    pid_t pid = -1;
    if (spawnChild(options, inChild.fd, outChild.fd, errChild.fd, pid) != 0) {
        result.spawnFailed = true;
        return result;
    }
    Child child(pid);
    outChild.close();
    errChild.close();
    inChild.close();
    if (in.data.empty())
        in.fd.close();
    else
        fcntl(in.fd.fd, F_SETFL, fcntl(in.fd.fd, F_GETFL) | O_NONBLOCK);

    std::optional<int64_t> deadline;
    if (options.timeoutMs > 0)
        deadline = nowMs() + options.timeoutMs;

    pumpPipes(out, err, in, deadline, result.timedOut);
    const int64_t termSentMs = result.timedOut ? child.terminate() : 0;
    out.flushPartial();
    err.flushPartial();
    // Output written after a time-out is not read; closing our ends now also
    // keeps a grandchild that still writes from blocking on a full pipe.
    out.fd.close();
    err.fd.close();
    in.fd.close();

    result.exitCode = waitForChild(child, deadline, result.timedOut, termSentMs);
    return result;
}

std::optional<std::string> which(std::string_view name)
{
    augmentToolPath();
    if (name.empty())
        return std::nullopt;
    if (name.find('/') != std::string_view::npos) {
        std::string path(name);
        struct stat info;
        if (::stat(path.c_str(), &info) == 0 && isExecutable(path))
            return path;
        return std::nullopt;
    }
    const char* pathVar = std::getenv("PATH");
    std::string_view entries = pathVar ? pathVar : "";
    while (!entries.empty()) {
        const size_t colon = entries.find(':');
        const std::string_view folder = entries.substr(0, colon);
        entries.remove_prefix(colon == std::string_view::npos ? entries.size() : colon + 1);
        if (folder.empty())
            continue;
        std::string candidate(folder);
        candidate += '/';
        candidate += name;
        if (isExecutable(candidate))
            return candidate;
    }
    return std::nullopt;
}

} // namespace KE::Proc
