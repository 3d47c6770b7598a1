#pragma once
// Builds a .kpak archive: entries are encoded (compressed, then encrypted)
// when added and kept in memory in their stored form; `write` sorts them by
// UUID and streams header, table and stored bytes to the target in one pass.
//
// An entry that cannot be represented (2 GiB or more) or that should be
// encrypted but cannot be, is not added and fails the whole build: `write`
// then refuses, so an archive never holds plaintext it was asked to encrypt.
// A writer belongs to one thread at a time.

#include "Kpak/KpakFormat.h"
#include "Kpak/KpakReader.h"
#include "Kpak/PackSettings.h"
#include "Platform/UUID.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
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

    KpakWriter();

    // Encodes `payload` per the settings' codec, level, encrypt and key, and
    // appends it. A failed compression stores the payload as it is; a failed
    // encryption or an oversized entry fails the build (see above).
    void addEntry(const KE::UUID& uuid, const std::vector<uint8_t>& payload,
                  const Kpak::PackSettings& settings);
    // Appends an entry read from another archive unchanged (nothing decoded,
    // re-encoded or re-hashed).
    void addPackedEntry(const KE::UUID& uuid, const KpakReader::StoredEntry& entry);

    // Writes the archive to `path` (created or truncated, no temporary file).
    // False when the build failed earlier or any write failed; a file that was
    // begun is then removed. The writer stays usable.
    bool write(const std::string& path) const;

    const std::vector<PendingEntry>& entries() const { return entries_; }
    // Entries refused by addEntry / addPackedEntry; non-zero fails `write`.
    uint32_t failedCount() const { return failedCount_; }

    void setCryptoHooks(const CryptoHooks& hooks) { hooks_ = hooks; }

private:
    std::vector<PendingEntry> entries_;
    uint32_t failedCount_ = 0;
    CryptoHooks hooks_;
};
