#pragma once
// Small helpers shared by the test suites: private temporary folders,
// scoped environment variables, a watchdog, and file and text helpers.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ke::test {

// A fresh folder under the system temporary folder, removed with its contents
// when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Sets (or, given nullopt, unsets) an environment variable and restores the
// earlier value on destruction.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// Guards a call that a fault could make run forever (a walk that loops on
// damaged input): when the watchdog still lives `limit` after its
// construction, it prints what was running and ends the process as failed,
// so the test fails at once instead of hanging and growing until the
// suite's time-out. Destroying it disarms it.
class Watchdog {
public:
    explicit Watchdog(std::string what, std::chrono::seconds limit = std::chrono::seconds(5));
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable disarmed_;
    bool done_ = false;
    std::thread thread_;
};

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& text);
// The lines of `text` without their line ends; no empty last line after a final "\n".
std::vector<std::string> splitLines(const std::string& text);

// The build tree of the project (for fixture libraries built beside the tests).
std::filesystem::path binaryDir();
std::filesystem::path sourceDir();

} // namespace ke::test
