#pragma once
// The .kpak content archive on disk. All numbers are little-endian.
//
//   offset 0   64-byte header: "KPAK", version, entry count, archive flags,
//              reserved, table hash (u64 at 32), reserved
//   offset 64  table of contents: one 56-byte record per entry, sorted by
//              UUID (hi, then lo, unsigned)
//   then       each entry's stored bytes, back to back in table order
//
// An entry's stored bytes are its payload, compressed (LZ4 block or one
// Zstandard frame) and then, when encrypted, AES-256-GCM ciphertext followed
// by the 16-byte tag.

#include "Platform/UUID.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace Kpak {

inline constexpr uint8_t k_magic[4] = {'K', 'P', 'A', 'K'};
inline constexpr uint32_t k_version = 3; // what the writer produces
inline constexpr uint32_t k_minReadVersion = 2;
inline constexpr uint32_t k_maxReadVersion = 3;
inline constexpr size_t k_headerSize = 64;
inline constexpr size_t k_tocEntrySize = 56;
inline constexpr size_t k_tocHashOffset = 32;

// Entry codecs.
inline constexpr uint8_t k_codecStored = 0;
inline constexpr uint8_t k_codecLZ4 = 1;
inline constexpr uint8_t k_codecZstd = 2;

// Entry flags. Shared dictionaries and block framing are never written and
// entries carrying them are refused by the reader.
inline constexpr uint8_t k_flagEncrypted = 0x01;
inline constexpr uint8_t k_flagSharedDictionary = 0x02;
inline constexpr uint8_t k_flagBlockFraming = 0x04;

// Archive flags: bit 0 always set, bit 2 when any entry is encrypted.
inline constexpr uint32_t k_archiveFlagBase = 0x01;
inline constexpr uint32_t k_archiveFlagEncrypted = 0x04;

// Sizes are u32 but a value with bit 31 set is refused on both sides.
inline constexpr uint64_t k_maxEntrySize = 0x7fffffffu;

// One 56-byte table record.
struct TocEntry {
    KE::UUID uuid;
    uint64_t offset = 0; // absolute file offset of the stored bytes
    uint32_t originalSize = 0;
    uint32_t storedSize = 0;
    uint64_t contentHash = 0; // hash64ForVersion(file version) of the stored bytes
    std::array<uint8_t, 12> nonce{};
    uint8_t codec = k_codecStored;
    uint8_t flags = 0;
};

struct Header {
    uint32_t version = k_version;
    uint32_t entryCount = 0;
    uint32_t archiveFlags = k_archiveFlagBase;
    uint64_t tocHash = 0;
};

// `withMagic` false leaves the magic zero, so a file whose writing is cut short
// is not taken for an archive.
void encodeHeader(const Header& header, bool withMagic, uint8_t* out64);
// Reads the fields without judging them; false when the magic is not "KPAK".
bool decodeHeader(const uint8_t* in64, Header& header);
void encodeTocEntry(const TocEntry& entry, uint8_t* out56);
TocEntry decodeTocEntry(const uint8_t* in56);

// The 64-bit checksum that protects the table and every entry: FNV-1a 64 from
// the engine's offset basis for version 2 and below, a four-lane word hash
// with a MurmurHash3 finaliser for version 3 and above.
uint64_t hash64ForVersion(uint32_t version, const void* data, size_t length);

} // namespace Kpak
