#pragma once
// Builds a .kpak archive: entries are encoded (compressed, then encrypted)
// when added and kept in memory in their stored form; `write` sorts them by
// UUID and streams header, table and stored bytes to a temporary file that
// then replaces the target.
//
// An entry that cannot be represented (2 GiB or more) or that should be
// encrypted but cannot be, is not added and fails the whole build: `write`
// then refuses, so an archive never holds plaintext it was asked to encrypt.
// A writer belongs to one thread at a time.

#include "ContentManager/AssetTypes.h"
#include "Kpak/KpakFormat.h"
#include "Kpak/KpakReader.h"
#include "Kpak/PackCache.h"
#include "Kpak/PackSettings.h"
#include "Platform/UUID.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class KpakWriter {
public:
    struct PendingEntry {
        KE::UUID uuid;
        std::vector<uint8_t> bytes; // exactly as they will appear in the file
        uint32_t originalSize = 0;
        uint64_t contentHash = 0; // version-3 hash of `bytes`
        uint8_t codec = Kpak::k_codecStored;
        uint8_t flags = 0;
        std::array<uint8_t, 12> nonce{};
    };

    // The random source and cipher entries are encrypted with; tests replace
    // them to reach the failure paths.
    struct CryptoHooks {
        bool (*randomBytes)(uint8_t* out, size_t length);
        bool (*encrypt)(const uint8_t* key, const uint8_t* nonce, const uint8_t* in, size_t length,
                        std::vector<uint8_t>& out);
    };

    // One content folder of a pack build.
    struct SourceRoot {
        std::filesystem::path dir;       // skipped when empty
        std::string prefix;              // put before every pack path from this folder
        bool skipDuplicatePaths = false; // ignore files whose pack path an earlier root produced
    };

    // (assets done, total, pack path); the last call is (total, total, "").
    using ProgressCallback = std::function<void(int, int, const std::string&)>;

    KpakWriter();

    // Encodes `payload` per the settings' codec, level, encrypt and key, and
    // appends it. A failed compression stores the payload as it is; a failed
    // encryption or an oversized entry fails the build (see above).
    void addEntry(const KE::UUID& uuid, const std::vector<uint8_t>& payload,
                  const Kpak::PackSettings& settings);
    // Appends an entry read from another archive unchanged (nothing decoded,
    // re-encoded or re-hashed).
    void addPackedEntry(const KE::UUID& uuid, const KpakReader::StoredEntry& entry);

    // Packs every ".kasset" file below the roots (pack builder): each asset is
    // registered under the id in its META chunk, its path references are
    // resolved to ids, it is cooked when the settings say so, its source-file
    // path is stripped, and it is added - or copied unchanged from the
    // previous archive when `cache` shows nothing it depends on changed.
    // Folders are walked in name order, so builds are reproducible. Returns
    // the number of assets added; the bookkeeping below describes the run.
    int addDirectories(const std::vector<SourceRoot>& roots, const Kpak::PackSettings& settings,
                       const ProgressCallback& progress, const Kpak::IncrementalCache* cache);
    int addDirectory(const std::filesystem::path& dir, const Kpak::PackSettings& settings,
                     const ProgressCallback& progress, const Kpak::IncrementalCache* cache);

    // Writes the archive to "<path>.tmp" and renames it over `path`, so the
    // previous archive stays intact until the new one is complete. False
    // (target untouched, temporary file removed) when the build failed
    // earlier, the target exists but is not a regular file, or any write
    // failed. The writer stays usable.
    bool write(const std::string& path) const;

    // Bookkeeping of the last addDirectories run.
    const std::map<std::string, KE::UUID>& assetIndex() const { return assetIndex_; }
    const std::map<KE::UUID, KE::AssetType>& assetTypes() const { return assetTypes_; }
    const std::vector<std::string>& warnings() const { return warnings_; }
    const std::vector<std::pair<KE::UUID, uint64_t>>& srcHashes() const { return srcHashes_; }
    const std::vector<std::pair<KE::UUID, Kpak::CachedEntry>>& cacheEntries() const { return cacheEntries_; }
    int reusedCount() const { return reusedCount_; }

    const std::vector<PendingEntry>& entries() const { return entries_; }
    // Entries refused by addEntry / addPackedEntry; non-zero fails `write`.
    uint32_t failedCount() const { return failedCount_; }

    void setCryptoHooks(const CryptoHooks& hooks) { hooks_ = hooks; }

private:
    std::vector<PendingEntry> entries_;
    uint32_t failedCount_ = 0;
    CryptoHooks hooks_;

    std::map<std::string, KE::UUID> assetIndex_; // pack and recorded paths
    std::map<KE::UUID, KE::AssetType> assetTypes_;
    std::vector<std::string> warnings_;
    std::vector<std::pair<KE::UUID, uint64_t>> srcHashes_;
    std::vector<std::pair<KE::UUID, Kpak::CachedEntry>> cacheEntries_;
    int reusedCount_ = 0;

    friend class KpakPackRun;
};
