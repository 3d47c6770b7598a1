#pragma once
// Small helpers shared by the test suites: private temporary folders,
// scoped environment variables and file and text helpers.

#include <filesystem>
#include <optional>
#include <string>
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

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& text);
// The lines of `text` without their line ends; no empty last line after a final "\n".
std::vector<std::string> splitLines(const std::string& text);

// The build tree of the project (for fixture libraries built beside the tests).
std::filesystem::path binaryDir();
std::filesystem::path sourceDir();

} // namespace ke::test
