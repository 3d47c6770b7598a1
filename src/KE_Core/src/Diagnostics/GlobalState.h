#pragma once
// GlobalState — the process-wide state object: the user configuration kept in
// config.json (renderer backend, last and known projects, free-form custom
// entries) and the places where the log file, the per-user data, the
// engine-content cache and dumps live. There is exactly one instance per
// process; the application object reads config.json at start and writes it
// back at exit, the game runtime switches to its shipped, read-only copy first.
//
// Configuration values are not locked: read and change them on the main thread
// only. The path functions and the revision counters may be used from any
// thread, and so may the folder-tree refreshes (each tree has its own lock).

#include "Diagnostics/ContentFolders.h"

#include <nlohmann/json_fwd.hpp>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// The values config.json stores outside its custom section.
struct EngineStatus {
    uint8_t rhi = 0; // a KE::RendererBackend id; set by readConfig (default 4)
    std::string executablePath;
    std::string lastProjectPath;            // empty: no project
    std::vector<std::string> knownProjects; // most recent first
};

class GlobalState {
public:
    static GlobalState* getInstance();

    GlobalState(const GlobalState&) = delete;
    GlobalState& operator=(const GlobalState&) = delete;
    ~GlobalState();

    // Records the executable path and opens "KestrixEngine.log" beside it, or
    // in the per-user data folder when that fails.
    void setLogFile(const std::string& executablePath);

    // Computed once per process and created with its parents; empty when the
    // environment names no home or data folder.
    static std::filesystem::path userDataDir();
    static std::string engineContentCacheDir();
    // The "dumps" folder beside the log (or the executable), created on every call.
    std::string getDumpsDir() const;

    // Switches the process to the read-only configuration inside `folder` and
    // drops the configuration held so far.
    static void useShippedConfig(const std::filesystem::path& folder);
    static std::filesystem::path configFilePath();

    void readConfig();
    // Saves through "<path>.tmp" renamed over config.json; false (with an
    // ERROR line) when the file could not be replaced, leaving the old one.
    bool writeConfig();

    void addKnownProject(const std::string& path);
    void removeKnownProject(const std::string& path);

    // An entry of the right JSON kind, else the fallback.
    std::string getCustomConfigString(const std::string& key, const std::string& fallback) const;
    int getCustomConfigInt(const std::string& key, int fallback) const;
    float getCustomConfigFloat(const std::string& key, float fallback) const;
    bool getCustomConfigBool(const std::string& key, bool fallback) const;
    void setCustomConfigEntry(const std::string& key, const nlohmann::json& value);

    // Folder trees. Each refresh rebuilds its tree whole; a failed one keeps
    // the old tree and its revision.
    // False with a WARNING when no project is set, with an ERROR when the
    // project has no Content folder.
    bool refreshContentFolder();
    // False only when no project is set; a missing Source folder gives an empty tree.
    bool refreshSourceFolder();
    // The engine content folder, overlaid with "<contentDir>/Engine" (when
    // contentDir is not empty) and with the remote assets not on disk; false
    // with a WARNING when engineDir is not a folder.
    bool refreshEngineFolder(const std::string& engineDir, const std::string& contentDir);
    // Replaces the remote list; the tree changes at the next refreshEngineFolder.
    void setEngineRemoteAssets(std::vector<KE::RemoteEngineAsset> assets);
    // A tree with its shared lock held for as long as the value lives.
    KE::FolderReadLock readContentFolder();
    KE::FolderReadLock readSourceFolder();
    KE::FolderReadLock readEngineFolder();

    KE::Folder contentFolder;
    KE::Folder sourceFolder;
    KE::Folder engineFolder;
    std::vector<KE::RemoteEngineAsset> engineRemoteAssets; // guarded by engineMutex
    std::shared_mutex contentMutex;
    std::shared_mutex sourceMutex;
    std::shared_mutex engineMutex;
    // Advanced after the matching folder tree was replaced.
    std::atomic<uint64_t> contentRevision{0};
    std::atomic<uint64_t> engineRevision{0};
    std::atomic<uint64_t> sourceRevision{0};

    EngineStatus status;
    std::string logDirectory; // empty when no log file could be opened
    bool configWritable = true;
    // Never null. The value is JSON null until the first entry is stored, then
    // an object keyed by entry name. Held by pointer so that this header needs
    // only the JSON forward declarations.
    std::unique_ptr<nlohmann::json> customConfig;

private:
    GlobalState();
    static void rememberShippedConfigDir(const std::filesystem::path& folder);
    void clearCustomEntries();
    size_t customEntryCount() const;
};
