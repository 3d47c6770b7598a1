#pragma once
// The in-memory folder trees the content browser and project dialogs show
// (the project's Content and Source folders and the Engine tree). A node owns
// its children; freeing a node frees its whole subtree. GlobalState keeps one
// root per tree, each behind a shared mutex: readers hold it shared while they
// look at a tree, a refresh builds a new tree without the lock and swaps it in
// under the exclusive lock.

#include "Platform/UUID.h"

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

namespace KE {

struct File {
    std::string name;           // with extension
    std::string path;           // full path; for a server asset its place in the engine-content cache
    std::string extension;      // with the leading dot, as on disk; empty when none
    bool notDownloaded = false; // a server asset whose cache copy does not exist
    KE::UUID uuid;              // a server asset's identifier; zero for files on disk
    bool downloaded = false;    // a server asset whose cache copy exists
};

struct Folder {
    std::string name;
    std::string path;
    std::vector<std::unique_ptr<Folder>> subfolders; // sorted by folderEntryNameLess
    std::vector<std::unique_ptr<File>> files;        // sorted by folderEntryNameLess
};

// An engine asset the engine-content server lists; `path` is relative to the
// engine content root, "/"-separated.
struct RemoteEngineAsset {
    std::string path;
    KE::UUID uuid;
};

// The order of every list of every tree: bytes compared with tolower, a prefix
// before the longer name, and names equal but for case by plain bytes (so
// "A.png" < "a.png" < "ab" < "b.png").
bool folderEntryNameLess(const std::string& a, const std::string& b);

// A tree together with the shared lock that keeps it alive; the lock is
// released when the value goes away.
using FolderReadLock = std::pair<const Folder&, std::shared_lock<std::shared_mutex>>;

} // namespace KE
