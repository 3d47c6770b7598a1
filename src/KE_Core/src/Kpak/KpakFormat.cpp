#include "Kpak/KpakFormat.h"

#include <cstring>

namespace Kpak {

namespace {

constexpr uint64_t kBasis = 0x14650fb0739d0383ull;
constexpr uint64_t kPrime = 0x100000001b3ull;

uint32_t load32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint64_t load64(const uint8_t* p)
{
    return uint64_t(load32(p)) | uint64_t(load32(p + 4)) << 32;
}

void store32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

void store64(uint8_t* p, uint64_t v)
{
    store32(p, uint32_t(v));
    store32(p + 4, uint32_t(v >> 32));
}

// One little-endian word; a plain load on this (little-endian) target.
inline uint64_t word(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

inline uint64_t mixLane(uint64_t lane, uint64_t w)
{
    lane = (lane ^ w) * kPrime;
    return lane ^ (lane >> 32);
}

uint64_t fnv1a(const uint8_t* p, size_t n)
{
    uint64_t h = kBasis;
    for (size_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * kPrime;
    return h;
}

uint64_t laneHash(const uint8_t* p, size_t n)
{
    uint64_t a = kBasis, b = kBasis - 1, c = kBasis - 2, d = kBasis - 3;
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        a = mixLane(a, word(p + i));
        b = mixLane(b, word(p + i + 8));
        c = mixLane(c, word(p + i + 16));
        d = mixLane(d, word(p + i + 24));
    }
    uint64_t h = (a ^ kBasis) * kPrime; // 0 when there was no block
    h = (b ^ h ^ (h >> 32)) * kPrime;
    h = (c ^ h ^ (h >> 32)) * kPrime;
    h = (d ^ h ^ (h >> 32)) * kPrime;
    h ^= h >> 32;
    for (; i + 8 <= n; i += 8)
        h = mixLane(h, word(p + i));
    for (; i < n; ++i)
        h = (h ^ p[i]) * kPrime;
    h ^= uint64_t(n);
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
}

} // namespace

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the archive hash loads words in host order");

uint64_t hash64ForVersion(uint32_t version, const void* data, size_t length)
{
    const auto* p = static_cast<const uint8_t*>(data);
    return version <= 2 ? fnv1a(p, length) : laneHash(p, length);
}

void encodeHeader(const Header& header, bool withMagic, uint8_t* out)
{
    std::memset(out, 0, k_headerSize);
    if (withMagic)
        std::memcpy(out, k_magic, 4);
    store32(out + 4, header.version);
    store32(out + 8, header.entryCount);
    store32(out + 12, header.archiveFlags);
    store64(out + k_tocHashOffset, header.tocHash);
}

bool decodeHeader(const uint8_t* in, Header& header)
{
    header.version = load32(in + 4);
    header.entryCount = load32(in + 8);
    header.archiveFlags = load32(in + 12);
    header.tocHash = load64(in + k_tocHashOffset);
    return std::memcmp(in, k_magic, 4) == 0;
}

void encodeTocEntry(const TocEntry& e, uint8_t* out)
{
    store64(out, e.uuid.hi);
    store64(out + 8, e.uuid.lo);
    store64(out + 16, e.offset);
    store32(out + 24, e.originalSize);
    store32(out + 28, e.storedSize);
    store64(out + 32, e.contentHash);
    std::memcpy(out + 40, e.nonce.data(), 12);
    out[52] = e.codec;
    out[53] = e.flags;
    out[54] = 0;
    out[55] = 0;
}

TocEntry decodeTocEntry(const uint8_t* in)
{
    TocEntry e;
    e.uuid.hi = load64(in);
    e.uuid.lo = load64(in + 8);
    e.offset = load64(in + 16);
    e.originalSize = load32(in + 24);
    e.storedSize = load32(in + 28);
    e.contentHash = load64(in + 32);
    std::memcpy(e.nonce.data(), in + 40, 12);
    e.codec = in[52];
    e.flags = in[53];
    return e;
}

} // namespace Kpak
