#pragma once
// Reads a .kpak archive: validates the header and table of contents once,
// then reads entries by UUID (lookup by binary search), checking each entry's
// content hash, decrypting and decompressing it.
//
// The parsed table is immutable and may be shared between readers of the same
// archive (openShared). A reader itself belongs to one thread at a time, even
// through its const reads. Every failure is logged once (category Pak) and
// reported by the result; nothing throws.

#include "Kpak/KpakFormat.h"
#include "Platform/UUID.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class KpakReader {
public:
    using EntryMeta = Kpak::TocEntry;

    struct Toc {
        std::vector<EntryMeta> entries; // file order: ascending by UUID
        uint64_t tocHash = 0;
        uint32_t version = 0;
    };

    // An entry exactly as stored, ready to be copied into another archive.
    struct StoredEntry {
        std::vector<uint8_t> bytes;
        uint32_t originalSize = 0;
        uint64_t contentHash = 0; // always the version-3 hash of `bytes`
        uint8_t codec = 0;
        uint8_t flags = 0;
        std::array<uint8_t, 12> nonce{};
    };

    // Asked between chunks of a read; true stops it.
    using CancelPredicate = std::function<bool()>;

    KpakReader();
    ~KpakReader();
    KpakReader(const KpakReader&) = delete;
    KpakReader& operator=(const KpakReader&) = delete;
    KpakReader(KpakReader&& other) noexcept;
    KpakReader& operator=(KpakReader&& other) noexcept;

    bool open(const std::string& path);
    // Adopts a table another reader parsed once the file's header still
    // matches it; false (with a warning) when the file changed since.
    bool openShared(const std::string& path, std::shared_ptr<const Toc> toc);

    bool isOpen() const { return toc_ != nullptr; }
    const std::string& path() const { return path_; }
    uint64_t tocHash() const { return tocHash_; }
    const std::shared_ptr<const Toc>& toc() const { return toc_; }

    const EntryMeta* find(const KE::UUID& uuid) const;
    bool hasEntry(const KE::UUID& uuid) const { return find(uuid) != nullptr; }
    std::vector<KE::UUID> enumerate() const;

    // The entry's bytes as stored (still compressed and encrypted), checked
    // against its content hash. On cancellation `*cancelled` (when given) is
    // set and `out` is released.
    const EntryMeta* readStoredBytes(const KE::UUID& uuid, std::vector<uint8_t>& out,
                                     const CancelPredicate& cancel, bool* cancelled) const;
    bool readStoredEntry(const KE::UUID& uuid, StoredEntry& out) const;

    // The decoded entry; empty on failure or cancellation. `key` is the 32-byte
    // pak key or null. `*cancelled` (when given) is true only when `cancel`
    // stopped the read.
    std::vector<uint8_t> readEntry(const KE::UUID& uuid, const uint8_t* key) const;
    std::vector<uint8_t> readEntry(const KE::UUID& uuid, const uint8_t* key, const CancelPredicate& cancel,
                                   bool* cancelled) const;

private:
    struct Scratch;

    void close();
    Scratch& scratch() const;
    bool readAt(uint64_t offset, uint8_t* out, size_t length) const;
    std::vector<uint8_t> decodeEntry(const EntryMeta& entry, const uint8_t* key,
                                     const CancelPredicate& cancel, bool* cancelled) const;

    std::string path_;
    int fd_ = -1;
    uint64_t fileSize_ = 0;
    uint64_t tocHash_ = 0;
    std::shared_ptr<const Toc> toc_;
    // Buffers and decoder state reused from read to read; made on first use.
    mutable std::unique_ptr<Scratch> scratch_;
};
