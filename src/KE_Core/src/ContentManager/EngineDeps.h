#pragma once
// Which engine assets ("Engine/....kasset") a project needs, directly or
// through other engine assets; which are on disk, which were fetched, and
// which are missing and why. Blocking: run it on a worker thread. It touches
// no network and no global state: downloads go through `Options::download`.

#include "Platform/UUID.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace KE::EngineDeps {

inline constexpr const char* kEnginePrefix = "Engine/";

// One file the engine-content server lists.
struct CatalogueEntry {
    std::string path; // relative to the engine content root
    KE::UUID uuid;    // zero when the listing gives none
};

struct Progress {
    std::string stage;
    std::string detail;
    uint64_t done = 0;
    uint64_t total = 0; // 0 when not counted
};

struct Options {
    std::string projectFile; // the .keproj; empty: not scanned
    std::string contentDir;  // the project's Content folder; empty: no scan, no overrides
    std::string engineDir;   // the local engine content folder
    std::string cacheDir;    // the engine-content cache folder
    std::vector<CatalogueEntry> catalogue;
    bool catalogueKnown = false; // `catalogue` reflects a server listing
    // Fetches a relative path into the cache and calls the completion once,
    // from any thread. Only paths that stay inside the engine content root
    // are ever passed.
    std::function<void(const std::string&, std::function<void(bool)>)> download;
    std::function<bool()> cancel;
    std::function<void(const Progress&)> progress;
    uint64_t maxAssetBytes = 1ull << 20; // leading bytes of an asset file searched
    uint64_t maxTextBytes = 64ull << 20; // leading bytes of a text file searched
};

enum class MissingReason : uint8_t {
    NotOnServer = 0,    // not on disk and not in the catalogue
    NoCatalogue = 1,    // not on disk and no catalogue available
    DownloadFailed = 2, // listed and downloaded, but still not found
    CannotDownload = 3, // listed, but no download function given
};

struct Missing {
    std::string ref;
    MissingReason reason = MissingReason::NotOnServer;
    std::string referencedBy; // file name of the first file naming it; may be empty
};

struct Result {
    std::vector<Missing> missing; // in the order found
    uint64_t filesScanned = 0;
    uint64_t referenced = 0;  // distinct references examined
    uint64_t alreadyHere = 0; // found on disk without downloading
    uint64_t downloaded = 0;  // found on disk after a download
    bool cancelled = false;
};

Result resolve(const Options& options);

// The file a reference names: the project's override, the engine folder or
// the cache, in that order; empty when none holds it, or when the reference
// would leave those folders (an absolute part or a ".." segment).
std::string locateEngineFile(const std::string& ref, const Options& options);

// The engine references in the bytes, each once, in order of first occurrence.
std::vector<std::string> findEngineReferences(const uint8_t* data, size_t size);

// Whether a path relative to the engine content root stays inside it: not
// empty, not absolute, no ".." segment and no control characters.
bool isSafeRelativePath(const std::string& relative);

} // namespace KE::EngineDeps
