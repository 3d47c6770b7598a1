// The Mbed TLS half of the primitives: random bytes, AES-256-GCM and X25519.

#include "Kpak/Crypto.h"

#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/gcm.h>
#include <psa/crypto.h>

#include <algorithm>
#include <mutex>
#include <new>

namespace Kpak {

bool cryptoAvailable()
{
    return true;
}

bool randomBytes(uint8_t* out, size_t length)
{
    if (length == 0)
        return true;
    if (!out)
        return false;
    mbedtls_entropy_context entropy;
    mbedtls_ctr_drbg_context drbg;
    mbedtls_entropy_init(&entropy);
    mbedtls_ctr_drbg_init(&drbg);
    bool ok = mbedtls_ctr_drbg_seed(&drbg, mbedtls_entropy_func, &entropy, nullptr, 0) == 0;
    for (size_t done = 0; ok && done < length;) {
        const size_t n = std::min<size_t>(length - done, MBEDTLS_CTR_DRBG_MAX_REQUEST);
        ok = mbedtls_ctr_drbg_random(&drbg, out + done, n) == 0;
        done += n;
    }
    mbedtls_ctr_drbg_free(&drbg);
    mbedtls_entropy_free(&entropy);
    return ok;
}

namespace {

// A GCM context keyed for AES-256, freed on scope exit.
class Gcm {
public:
    explicit Gcm(const uint8_t* key)
    {
        mbedtls_gcm_init(&ctx_);
        keyed_ = key && mbedtls_gcm_setkey(&ctx_, MBEDTLS_CIPHER_ID_AES, key, 256) == 0;
    }
    ~Gcm() { mbedtls_gcm_free(&ctx_); }
    Gcm(const Gcm&) = delete;
    Gcm& operator=(const Gcm&) = delete;
    bool keyed() const { return keyed_; }
    mbedtls_gcm_context* get() { return &ctx_; }

private:
    mbedtls_gcm_context ctx_;
    bool keyed_ = false;
};

} // namespace

bool aesGcmEncrypt(const uint8_t* key, const uint8_t* nonce, const uint8_t* in, size_t length,
                   std::vector<uint8_t>& out)
{
    try {
        Gcm gcm(key);
        // A separate result, so `in` may point into `out`.
        std::vector<uint8_t> sealed(length + kGcmTagSize);
        if (gcm.keyed() && nonce && (in || length == 0) &&
            mbedtls_gcm_crypt_and_tag(gcm.get(), MBEDTLS_GCM_ENCRYPT, length, nonce, kGcmNonceSize, nullptr,
                                      0, in, sealed.data(), kGcmTagSize, sealed.data() + length) == 0) {
            out.swap(sealed);
            return true;
        }
    } catch (const std::bad_alloc&) {
    }
    out.clear();
    return false;
}

bool aesGcmDecrypt(const uint8_t* key, const uint8_t* nonce, const uint8_t* in, size_t length,
                   std::vector<uint8_t>& out)
{
    if (length < kGcmTagSize || !in)
        return false;
    try {
        Gcm gcm(key);
        const size_t plainLength = length - kGcmTagSize;
        std::vector<uint8_t> plain(plainLength);
        if (gcm.keyed() && nonce &&
            mbedtls_gcm_auth_decrypt(gcm.get(), plainLength, nonce, kGcmNonceSize, nullptr, 0,
                                     in + plainLength, kGcmTagSize, in, plain.data()) == 0) {
            out.swap(plain);
            return true;
        }
    } catch (const std::bad_alloc&) {
    }
    out.clear();
    return false;
}

} // namespace Kpak

namespace KE::Crypto {

namespace {

bool psaReady()
{
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = psa_crypto_init() == PSA_SUCCESS; });
    return ready;
}

// The PSA key store and its random generator of this Mbed TLS generation are
// not safe for concurrent use, so every key operation runs under one lock.
std::mutex& psaMutex()
{
    static std::mutex m;
    return m;
}

psa_key_attributes_t x25519Attributes()
{
    psa_key_attributes_t attributes = PSA_KEY_ATTRIBUTES_INIT;
    psa_set_key_type(&attributes, PSA_KEY_TYPE_ECC_KEY_PAIR(PSA_ECC_FAMILY_MONTGOMERY));
    psa_set_key_bits(&attributes, 255);
    psa_set_key_usage_flags(&attributes, PSA_KEY_USAGE_EXPORT | PSA_KEY_USAGE_DERIVE);
    psa_set_key_algorithm(&attributes, PSA_ALG_ECDH);
    psa_set_key_lifetime(&attributes, PSA_KEY_LIFETIME_VOLATILE);
    return attributes;
}

// An imported or generated key, destroyed on scope exit.
class ScopedKey {
public:
    ScopedKey() = default;
    ~ScopedKey()
    {
        if (id != 0)
            psa_destroy_key(id);
    }
    ScopedKey(const ScopedKey&) = delete;
    ScopedKey& operator=(const ScopedKey&) = delete;
    psa_key_id_t id = 0;
};

bool importPrivate(const uint8_t* privateKey, ScopedKey& key)
{
    psa_key_attributes_t attributes = x25519Attributes();
    const bool ok = psa_import_key(&attributes, privateKey, kX25519KeySize, &key.id) == PSA_SUCCESS;
    psa_reset_key_attributes(&attributes);
    return ok;
}

bool exportPublic(const ScopedKey& key, uint8_t* publicKey)
{
    size_t length = 0;
    return psa_export_public_key(key.id, publicKey, kX25519KeySize, &length) == PSA_SUCCESS &&
           length == kX25519KeySize;
}

} // namespace

bool x25519Available()
{
    return psaReady();
}

bool x25519GenerateKeypair(uint8_t* privateKey, uint8_t* publicKey)
{
    if (!psaReady() || !privateKey || !publicKey)
        return false;
    std::lock_guard<std::mutex> lock(psaMutex());
    ScopedKey key;
    psa_key_attributes_t attributes = x25519Attributes();
    const bool generated = psa_generate_key(&attributes, &key.id) == PSA_SUCCESS;
    psa_reset_key_attributes(&attributes);
    if (!generated)
        return false;
    size_t length = 0;
    return psa_export_key(key.id, privateKey, kX25519KeySize, &length) == PSA_SUCCESS &&
           length == kX25519KeySize && exportPublic(key, publicKey);
}

bool x25519PublicFromPrivate(const uint8_t* privateKey, uint8_t* publicKey)
{
    if (!psaReady() || !privateKey || !publicKey)
        return false;
    std::lock_guard<std::mutex> lock(psaMutex());
    ScopedKey key;
    return importPrivate(privateKey, key) && exportPublic(key, publicKey);
}

bool x25519SharedSecret(const uint8_t* privateKey, const uint8_t* peerPublicKey, uint8_t* secret)
{
    if (!psaReady() || !privateKey || !peerPublicKey || !secret)
        return false;
    std::lock_guard<std::mutex> lock(psaMutex());
    ScopedKey key;
    if (!importPrivate(privateKey, key))
        return false;
    size_t length = 0;
    return psa_raw_key_agreement(PSA_ALG_ECDH, key.id, peerPublicKey, kX25519KeySize, secret, kX25519KeySize,
                                 &length) == PSA_SUCCESS &&
           length == kX25519KeySize;
}

} // namespace KE::Crypto
