#pragma once
// What an archive build remembers about each packed asset, so the next build
// can copy unchanged entries from the previous archive instead of rewriting,
// cooking and encoding them again.

#include "Platform/UUID.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class KpakReader;

namespace Kpak {

// The inputs a rewritten asset depended on besides its own bytes.
struct PackDeps {
    // Every non-empty referenced path and the id it resolved to (null when unresolved).
    std::vector<std::pair<std::string, KE::UUID>> refs;
    // Every parent material read, with the version-3 hash of its bytes (0 when not in the build).
    std::vector<std::pair<std::string, uint64_t>> parents;
};

struct CachedEntry {
    uint64_t srcHash = 0; // of the bytes handed to addEntry (rewritten, cooked, stripped)
    uint64_t inHash = 0;  // of the asset file as read
    std::vector<std::pair<std::string, KE::UUID>> refs; // sorted by path, one item per path
    std::vector<std::pair<std::string, uint64_t>> parents;
};

// The previous build, as the caller kept it. `reader` is open on the previous
// archive or null (then nothing is reused).
struct IncrementalCache {
    const KpakReader* reader = nullptr;
    std::unordered_map<KE::UUID, uint64_t> srcHashes;
    std::unordered_map<KE::UUID, CachedEntry> entries;
};

} // namespace Kpak
