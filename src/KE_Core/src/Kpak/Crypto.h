#pragma once
// The engine's cryptographic primitives: random bytes, AES-256-GCM,
// HMAC-SHA256 with a one-block key derivation, X25519 key agreement and
// SHA-256. Keys, nonces and digests are fixed-length byte arrays passed by
// pointer. Nothing here logs or throws; every failure is the result.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Kpak {

inline constexpr size_t kAesKeySize = 32;
inline constexpr size_t kGcmNonceSize = 12;
inline constexpr size_t kGcmTagSize = 16;

// Always true here: the backend is linked into every build. Encrypting callers
// still ask, so that a build without it can degrade deliberately.
bool cryptoAvailable();

// Fills `out` with `length` bytes from a freshly seeded CTR-DRBG. Length 0 is
// true and touches nothing; a null buffer with a non-zero length is false. On
// false the buffer's contents are not to be used.
bool randomBytes(uint8_t* out, size_t length);

// AES-256-GCM without associated data. `key` is 32 bytes, `nonce` 12.
// Encrypt: `out` becomes the ciphertext followed by the 16-byte tag.
// Decrypt: `in` is ciphertext plus tag; `out` becomes the plaintext. Fewer than
// 16 input bytes are refused without touching `out`; any other failure
// (wrong key, tampered bytes) empties `out`.
bool aesGcmEncrypt(const uint8_t* key, const uint8_t* nonce, const uint8_t* in, size_t length,
                   std::vector<uint8_t>& out);
bool aesGcmDecrypt(const uint8_t* key, const uint8_t* nonce, const uint8_t* in, size_t length,
                   std::vector<uint8_t>& out);

class KeyDerivation {
public:
    static constexpr size_t kOutputSize = 32;
    static constexpr size_t kSaltSize = 16;

    // HMAC-SHA256 (RFC 2104) of `message` under a key of any length.
    static void hmac(const uint8_t* key, size_t keyLength, const uint8_t* message, size_t messageLength,
                     uint8_t* out32);
    // The first block of PBKDF2-HMAC-SHA256 with one iteration: HMAC keyed by
    // the secret's bytes over the 16-byte salt followed by big-endian 1.
    static void derive(const std::string& secret, const uint8_t* salt16, uint8_t* out32);
};

} // namespace Kpak

namespace KE::Crypto {

inline constexpr size_t kX25519KeySize = 32;

// Initialises the PSA layer once per process; false when that failed, in which
// case the three functions below do nothing and return false.
bool x25519Available();
bool x25519GenerateKeypair(uint8_t* privateKey32, uint8_t* publicKey32);
bool x25519PublicFromPrivate(const uint8_t* privateKey32, uint8_t* publicKey32);
bool x25519SharedSecret(const uint8_t* privateKey32, const uint8_t* peerPublicKey32, uint8_t* secret32);

// Incremental SHA-256 (FIPS 180-4). Owns no heap memory.
class Sha256 {
public:
    static constexpr size_t kDigestSize = 32;

    Sha256();
    void update(const void* data, size_t length);
    // Writes the digest and starts over, so the object can hash again.
    void finish(uint8_t* digest32);

    static void digest(const void* data, size_t length, uint8_t* digest32);
    // Hashes a whole file read in 64 KiB pieces; true (and the digest written)
    // only when the end of the file was reached without an error.
    static bool hashFile(const std::string& path, uint8_t* digest32);
    // 64 lower-case hexadecimal digits.
    static std::string toHex(const uint8_t* digest32);

private:
    void reset();
    void compress(const uint8_t* block);

    uint32_t state_[8];
    uint8_t buffer_[64];
    uint64_t buffered_;
    uint64_t total_;
};

} // namespace KE::Crypto
