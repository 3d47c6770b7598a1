#pragma once
// Which files still refer to an asset or folder: a read-only scan of the
// content root, the project's top-level project and KestrixCode files and
// its Source folder, for target paths (or paths below target folders) named
// as strings and target ids named as number pairs. Writes and logs nothing.

#include "Platform/UUID.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace KE::AssetRefs {

struct ScanTargets {
    std::vector<std::string> paths;   // content paths, matched exactly
    std::vector<std::string> folders; // content paths of folders, matched as "<folder>/..."
    std::vector<KE::UUID> uuids;      // null ids are ignored
};

struct ScanRequest {
    std::string root;          // scanned recursively; must not be empty
    std::string projectDir;    // may be empty
    std::string contentPrefix; // when set, "<prefix>/<path>" is searched as well
    std::vector<std::string> skipPaths;
    std::vector<std::string> skipFolders; // the folder itself and everything below it
    uint64_t maxResults = 200;
    std::function<bool()> cancel; // asked before every directory entry; true stops
};

enum class RefKind : uint8_t { Path = 0, Uuid = 1 };

struct Referrer {
    std::string path;         // as the walk found it
    std::string relativePath; // for display
    RefKind kind = RefKind::Path;
};

struct ScanResult {
    std::vector<Referrer> referrers; // in the order found
    uint64_t filesScanned = 0;
    bool truncated = false;  // the limit was reached and the scan stopped
    bool incomplete = false; // something could not be read: the list is a lower bound
};

// Blocking and self-contained: safe on any thread, several at once.
ScanResult findReferrers(const ScanTargets& targets, const ScanRequest& request);

// The id stored in an asset file's META chunk; null when it holds none.
// `unreadable` (may be null) is set when the file looks like a container but
// cannot be read as one.
KE::UUID assetUuidOfFile(const std::string& path, bool* unreadable = nullptr);

} // namespace KE::AssetRefs
