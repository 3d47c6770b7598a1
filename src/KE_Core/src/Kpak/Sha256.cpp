// SHA-256 (FIPS 180-4) and the HMAC-SHA256 built on it.

#include "Kpak/Crypto.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace KE::Crypto {

namespace {

constexpr uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr uint32_t kInitial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                  0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

inline uint32_t rotr(uint32_t x, int n)
{
    return (x >> n) | (x << (32 - n));
}

inline uint32_t loadBE32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

inline void storeBE32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

} // namespace

Sha256::Sha256()
{
    reset();
}

void Sha256::reset()
{
    std::memcpy(state_, kInitial, sizeof state_);
    std::memset(buffer_, 0, sizeof buffer_);
    buffered_ = 0;
    total_ = 0;
}

void Sha256::compress(const uint8_t* block)
{
    uint32_t w[64];
    for (int i = 0; i < 16; ++i)
        w[i] = loadBE32(block + 4 * i);
    for (int i = 16; i < 64; ++i) {
        const uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    uint32_t e = state_[4], f = state_[5], g = state_[6], h = state_[7];
    for (int i = 0; i < 64; ++i) {
        const uint32_t t1 =
            h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
        const uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
    state_[4] += e;
    state_[5] += f;
    state_[6] += g;
    state_[7] += h;
}

void Sha256::update(const void* data, size_t length)
{
    if (length == 0)
        return;
    const auto* p = static_cast<const uint8_t*>(data);
    total_ += length;
    if (buffered_ > 0) {
        const size_t take = std::min<size_t>(length, 64 - buffered_);
        std::memcpy(buffer_ + buffered_, p, take);
        buffered_ += take;
        p += take;
        length -= take;
        if (buffered_ < 64)
            return;
        compress(buffer_);
        buffered_ = 0;
    }
    for (; length >= 64; p += 64, length -= 64)
        compress(p);
    if (length > 0) {
        std::memcpy(buffer_, p, length);
        buffered_ = length;
    }
}

void Sha256::finish(uint8_t* digest)
{
    const uint64_t bits = total_ * 8;
    buffer_[buffered_++] = 0x80;
    if (buffered_ > 56) {
        std::memset(buffer_ + buffered_, 0, 64 - buffered_);
        compress(buffer_);
        buffered_ = 0;
    }
    std::memset(buffer_ + buffered_, 0, 56 - buffered_);
    storeBE32(buffer_ + 56, uint32_t(bits >> 32));
    storeBE32(buffer_ + 60, uint32_t(bits));
    compress(buffer_);
    for (int i = 0; i < 8; ++i)
        storeBE32(digest + 4 * i, state_[i]);
    reset();
}

void Sha256::digest(const void* data, size_t length, uint8_t* out)
{
    Sha256 sha;
    sha.update(data, length);
    sha.finish(out);
}

bool Sha256::hashFile(const std::string& path, uint8_t* out)
{
    constexpr size_t kPiece = 65536;
    std::unique_ptr<uint8_t[]> piece(new (std::nothrow) uint8_t[kPiece]);
    std::FILE* file = piece ? std::fopen(path.c_str(), "rb") : nullptr;
    if (!file)
        return false;
    Sha256 sha;
    size_t n;
    while ((n = std::fread(piece.get(), 1, kPiece, file)) > 0)
        sha.update(piece.get(), n);
    const bool atEnd = std::feof(file) && !std::ferror(file);
    std::fclose(file);
    if (atEnd)
        sha.finish(out);
    return atEnd;
}

std::string Sha256::toHex(const uint8_t* digest)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string hex(2 * kDigestSize, '0');
    for (size_t i = 0; i < kDigestSize; ++i) {
        hex[2 * i] = kDigits[digest[i] >> 4];
        hex[2 * i + 1] = kDigits[digest[i] & 15];
    }
    return hex;
}

} // namespace KE::Crypto

namespace Kpak {

void KeyDerivation::hmac(const uint8_t* key, size_t keyLength, const uint8_t* message, size_t messageLength,
                         uint8_t* out)
{
    using KE::Crypto::Sha256;
    uint8_t block[64] = {};
    if (keyLength > 64)
        Sha256::digest(key, keyLength, block);
    else if (keyLength > 0)
        std::memcpy(block, key, keyLength);

    uint8_t pad[64];
    for (int i = 0; i < 64; ++i)
        pad[i] = block[i] ^ 0x36;
    Sha256 sha;
    sha.update(pad, 64);
    sha.update(message, messageLength);
    uint8_t inner[Sha256::kDigestSize];
    sha.finish(inner);

    for (int i = 0; i < 64; ++i)
        pad[i] = block[i] ^ 0x5c;
    sha.update(pad, 64);
    sha.update(inner, sizeof inner);
    sha.finish(out);
}

void KeyDerivation::derive(const std::string& secret, const uint8_t* salt, uint8_t* out)
{
    uint8_t message[kSaltSize + 4];
    std::memcpy(message, salt, kSaltSize);
    message[16] = 0;
    message[17] = 0;
    message[18] = 0;
    message[19] = 1;
    hmac(reinterpret_cast<const uint8_t*>(secret.data()), secret.size(), message, sizeof message, out);
}

} // namespace Kpak
