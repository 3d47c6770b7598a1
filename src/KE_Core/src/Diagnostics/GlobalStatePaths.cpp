// Where GlobalState keeps things on disk: the per-user data folder, the
// engine-content cache, dumps, config.json and the log file. Folder creation
// failures are ignored here; whoever writes into the folder reports the error.

#include "Diagnostics/GlobalState.h"

#include "Diagnostics/Log.h"

#include <cstdlib>
#include <mutex>
#include <optional>

namespace fs = std::filesystem;

namespace {

void createFolder(const fs::path& folder)
{
    if (folder.empty())
        return;
    std::error_code ec;
    fs::create_directories(folder, ec);
}

std::mutex& shippedMutex()
{
    static std::mutex m;
    return m;
}

fs::path& shippedConfigDir()
{
    static fs::path dir;
    return dir;
}

// The data folder follows the XDG base directory rules: XDG_DATA_HOME when it
// is an absolute path, else ~/.local/share.
fs::path computeUserDataDir()
{
    fs::path base;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg && fs::path(xdg).is_absolute()) {
        base = xdg;
    } else if (const char* home = std::getenv("HOME")) {
        base = fs::path(home) / ".local" / "share";
    } else {
        return {};
    }
    fs::path dir = base / "KestrixEngine";
    createFolder(dir);
    return dir;
}

// KE_CONFIG_DIR, read once; an empty value counts as set.
const std::optional<fs::path>& configDirOverride()
{
    static const std::optional<fs::path> path = []() -> std::optional<fs::path> {
        const char* dir = std::getenv("KE_CONFIG_DIR");
        if (!dir)
            return std::nullopt;
        fs::path p = fs::path(dir) / "config.json";
        createFolder(p.parent_path());
        return p;
    }();
    return path;
}

bool entryExists(const fs::path& p)
{
    std::error_code ec;
    fs::file_status st = fs::symlink_status(p, ec);
    return !ec && st.type() != fs::file_type::not_found;
}

const fs::path& fallbackConfigPath()
{
    static const fs::path path = [] {
        const char* dir = std::getenv("KE_CONFIG_FALLBACK_DIR");
        if (dir && *dir) {
            fs::path p = fs::path(dir) / "config.json";
            createFolder(p.parent_path());
            return p;
        }
        if (entryExists("config.json"))
            return fs::path("config.json");
        fs::path data = GlobalState::userDataDir();
        if (!data.empty())
            return data / "config.json";
        return fs::path("config.json");
    }();
    return path;
}

bool openLogIn(const fs::path& folder)
{
    return !folder.empty() && KE::Log::openLogFile((folder / "KestrixEngine.log").string(), 3);
}

} // namespace

fs::path GlobalState::userDataDir()
{
    static const fs::path dir = computeUserDataDir();
    return dir;
}

std::string GlobalState::engineContentCacheDir()
{
    static const std::string dir = [] {
        fs::path p = userDataDir() / "EngineContentCache";
        createFolder(p);
        return p.string();
    }();
    return dir;
}

std::string GlobalState::getDumpsDir() const
{
    fs::path base =
        logDirectory.empty() ? fs::path(status.executablePath).parent_path() : fs::path(logDirectory);
    fs::path dir = base / "dumps";
    createFolder(dir);
    return dir.string();
}

void GlobalState::rememberShippedConfigDir(const fs::path& folder)
{
    std::lock_guard lock(shippedMutex());
    shippedConfigDir() = folder;
}

fs::path GlobalState::configFilePath()
{
    if (const auto& over = configDirOverride())
        return *over;
    {
        std::lock_guard lock(shippedMutex());
        if (!shippedConfigDir().empty())
            return shippedConfigDir() / "config.json";
    }
    return fallbackConfigPath();
}

void GlobalState::setLogFile(const std::string& executablePath)
{
    status.executablePath = executablePath;
    const fs::path exeDir = fs::path(executablePath).parent_path();

    if (openLogIn(exeDir)) {
        logDirectory = exeDir.string();
    } else {
        const fs::path data = userDataDir();
        logDirectory = openLogIn(data) ? data.string() : std::string();
    }

    if (const char* spec = std::getenv("KE_LOG"))
        KE::Log::configureFromString(spec);
    if (std::getenv("KE_LOG_NO_CONSOLE"))
        KE::Log::setConsoleEnabled(false);

    const std::string tried = exeDir.string();
    if (logDirectory.empty()) {
        KE_LOG(Core, Warning,
               "No writable log location (tried %s and the per-user data directory) — this run logs to the "
               "console only",
               tried.c_str());
    } else if (logDirectory != tried) {
        KE_LOG(Core, Info, "Log file: %s/KestrixEngine.log (%s is not writable)", logDirectory.c_str(),
               tried.c_str());
    }
}
