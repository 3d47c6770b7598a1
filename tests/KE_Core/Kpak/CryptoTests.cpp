#include "Kpak/Crypto.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using KE::Crypto::Sha256;

Bytes hex(const std::string& text)
{
    Bytes out;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return out;
}

std::string toHex(const uint8_t* p, size_t n)
{
    static const char* d = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += d[p[i] >> 4];
        s += d[p[i] & 15];
    }
    return s;
}

std::string sha(const std::string& text)
{
    uint8_t digest[32];
    Sha256::digest(text.data(), text.size(), digest);
    return Sha256::toHex(digest);
}

const char* const kEmptyDigest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

TEST(Sha256, StandardVectors)
{
    EXPECT_EQ(sha(""), kEmptyDigest);
    EXPECT_EQ(sha("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // 56 bytes: the length no longer fits the first padding block.
    EXPECT_EQ(sha("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(sha(std::string(1000000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha256, PiecewiseUpdatesMatchOneShotAndFinishResets)
{
    std::string data(1000, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 31 + 7);
    const std::string whole = sha(data);
    for (size_t piece : {1u, 3u, 55u, 63u, 64u, 65u, 127u, 999u}) {
        Sha256 h;
        for (size_t at = 0; at < data.size(); at += piece)
            h.update(data.data() + at, std::min(piece, data.size() - at));
        uint8_t first[32], second[32];
        h.finish(first);
        EXPECT_EQ(Sha256::toHex(first), whole) << "piece " << piece;
        h.finish(second); // nothing fed since: the empty input
        EXPECT_EQ(Sha256::toHex(second), kEmptyDigest);
    }
}

TEST(Sha256, HashFile)
{
    ke::test::TempDir dir;
    const std::string text(200000, 'x'); // several 64 KiB pieces
    ke::test::writeFile(dir / "data.bin", text);
    ke::test::writeFile(dir / "empty.bin", "");

    uint8_t digest[32];
    ASSERT_TRUE(Sha256::hashFile((dir / "data.bin").string(), digest));
    EXPECT_EQ(Sha256::toHex(digest), sha(text));
    ASSERT_TRUE(Sha256::hashFile((dir / "empty.bin").string(), digest));
    EXPECT_EQ(Sha256::toHex(digest), kEmptyDigest);

    uint8_t untouched[32];
    std::fill(std::begin(untouched), std::end(untouched), 0xAB);
    EXPECT_FALSE(Sha256::hashFile(dir.path().string(), untouched));
    EXPECT_FALSE(Sha256::hashFile((dir / "missing.bin").string(), untouched));
    EXPECT_TRUE(std::all_of(std::begin(untouched), std::end(untouched), [](uint8_t b) { return b == 0xAB; }));
}

TEST(KeyDerivation, HmacRfc4231Vectors)
{
    struct Case {
        Bytes key;
        std::string message;
        const char* mac;
    };
    const Case cases[] = {
        {Bytes(20, 0x0b), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {Bytes{'J', 'e', 'f', 'e'}, "what do ya want for nothing?",
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        // A key longer than a block is hashed first.
        {Bytes(131, 0xaa), "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        // A key of exactly one block is used as it is.
        {Bytes(64, 0xaa), "exactly one block of key",
         "6b86dff4b91fe689c94291f9648c1f7cea871c24c0aaee8b7b0f295528e85fe3"},
    };
    for (const Case& c : cases) {
        uint8_t mac[32];
        Kpak::KeyDerivation::hmac(c.key.data(), c.key.size(),
                                  reinterpret_cast<const uint8_t*>(c.message.data()), c.message.size(), mac);
        EXPECT_EQ(toHex(mac, 32), c.mac) << c.message;
    }
}

TEST(KeyDerivation, DeriveIsOneIterationPbkdf2)
{
    uint8_t salt[16];
    for (int i = 0; i < 16; ++i)
        salt[i] = static_cast<uint8_t>(i);
    uint8_t a[32], b[32];
    Kpak::KeyDerivation::derive("passwd", salt, a);
    Kpak::KeyDerivation::derive("passwd", salt, b);
    // PBKDF2-HMAC-SHA256("passwd", 00 01 .. 0f, 1 iteration, 32 bytes)
    EXPECT_EQ(toHex(a, 32), "ea9590c466521904aacbdab71a1144c401211c8698556d40a1847a4037192c41");
    EXPECT_EQ(toHex(b, 32), toHex(a, 32));
}

TEST(AesGcm, NistVectorRoundTrip)
{
    // The GCM reference test case 15 (AES-256, 96-bit IV, no associated data).
    const Bytes key = hex("feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308");
    const Bytes nonce = hex("cafebabefacedbaddecaf888");
    const Bytes plain = hex("d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
                            "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b391aafd255");
    const std::string sealedHex = "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
                                  "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662898015ad"
                                  "b094dac5d93471bdec1a502270e3cc6c";
    Bytes sealed;
    ASSERT_TRUE(Kpak::aesGcmEncrypt(key.data(), nonce.data(), plain.data(), plain.size(), sealed));
    EXPECT_EQ(toHex(sealed.data(), sealed.size()), sealedHex);

    Bytes opened;
    ASSERT_TRUE(Kpak::aesGcmDecrypt(key.data(), nonce.data(), sealed.data(), sealed.size(), opened));
    EXPECT_EQ(opened, plain);
}

TEST(AesGcm, TamperingAnyBitOrUsingAnotherKeyFails)
{
    const Bytes key(32, 0x11), nonce(12, 0x22), plain{'s', 'e', 'c', 'r', 'e', 't'};
    Bytes sealed;
    ASSERT_TRUE(Kpak::aesGcmEncrypt(key.data(), nonce.data(), plain.data(), plain.size(), sealed));
    ASSERT_EQ(sealed.size(), plain.size() + 16);
    for (size_t bit = 0; bit < sealed.size() * 8; ++bit) {
        Bytes bad = sealed;
        bad[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
        Bytes out{1, 2, 3};
        EXPECT_FALSE(Kpak::aesGcmDecrypt(key.data(), nonce.data(), bad.data(), bad.size(), out)) << bit;
        EXPECT_TRUE(out.empty());
    }
    Bytes otherKey = key;
    otherKey[31] ^= 1;
    Bytes out;
    EXPECT_FALSE(Kpak::aesGcmDecrypt(otherKey.data(), nonce.data(), sealed.data(), sealed.size(), out));
}

TEST(AesGcm, EmptyInputIsTheTagAloneAndShortInputIsRefusedUntouched)
{
    const Bytes key(32, 0), nonce(12, 0);
    Bytes sealed;
    ASSERT_TRUE(Kpak::aesGcmEncrypt(key.data(), nonce.data(), nullptr, 0, sealed));
    EXPECT_EQ(toHex(sealed.data(), sealed.size()), "530f8afbc74536b9a963b4f1c4cb738b"); // test case 13
    Bytes opened{9};
    EXPECT_TRUE(Kpak::aesGcmDecrypt(key.data(), nonce.data(), sealed.data(), sealed.size(), opened));
    EXPECT_TRUE(opened.empty());

    Bytes kept{7, 7};
    EXPECT_FALSE(Kpak::aesGcmDecrypt(key.data(), nonce.data(), sealed.data(), 15, kept));
    EXPECT_EQ(kept, (Bytes{7, 7}));
}

TEST(RandomBytes, FillsAndDiffersAndHandlesEdgeLengths)
{
    EXPECT_TRUE(Kpak::cryptoAvailable());
    EXPECT_TRUE(Kpak::randomBytes(nullptr, 0));
    EXPECT_FALSE(Kpak::randomBytes(nullptr, 1));
    // Larger than one generator request.
    Bytes a(3000, 0), b(3000, 0);
    ASSERT_TRUE(Kpak::randomBytes(a.data(), a.size()));
    ASSERT_TRUE(Kpak::randomBytes(b.data(), b.size()));
    EXPECT_NE(a, b);
    // Every 1024-byte draw is filled, including the last partial one.
    for (size_t at : {0u, 1024u, 2048u}) {
        const auto first = a.begin() + static_cast<long>(at);
        const auto last = a.begin() + static_cast<long>(std::min<size_t>(at + 1024, a.size()));
        EXPECT_TRUE(std::any_of(first, last, [](uint8_t v) { return v != 0; })) << at;
    }
}

TEST(X25519, Rfc7748Vector)
{
    ASSERT_TRUE(KE::Crypto::x25519Available());
    const Bytes alicePriv = hex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
    const Bytes bobPriv = hex("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb");
    uint8_t alicePub[32], bobPub[32], s1[32], s2[32];
    ASSERT_TRUE(KE::Crypto::x25519PublicFromPrivate(alicePriv.data(), alicePub));
    ASSERT_TRUE(KE::Crypto::x25519PublicFromPrivate(bobPriv.data(), bobPub));
    EXPECT_EQ(toHex(alicePub, 32), "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
    EXPECT_EQ(toHex(bobPub, 32), "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");
    ASSERT_TRUE(KE::Crypto::x25519SharedSecret(alicePriv.data(), bobPub, s1));
    ASSERT_TRUE(KE::Crypto::x25519SharedSecret(bobPriv.data(), alicePub, s2));
    EXPECT_EQ(toHex(s1, 32), "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742");
    EXPECT_EQ(toHex(s2, 32), toHex(s1, 32));
}

TEST(X25519, GeneratedPairsAgreeAcrossThreads)
{
    // Several threads run key agreement at once, including the first use.
    std::vector<std::thread> threads;
    std::vector<int> ok(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&ok, t] {
            for (int round = 0; round < 5; ++round) {
                uint8_t aPriv[32], aPub[32], bPriv[32], bPub[32], s1[32], s2[32], derived[32];
                if (!KE::Crypto::x25519GenerateKeypair(aPriv, aPub) ||
                    !KE::Crypto::x25519GenerateKeypair(bPriv, bPub) ||
                    !KE::Crypto::x25519PublicFromPrivate(aPriv, derived) ||
                    !KE::Crypto::x25519SharedSecret(aPriv, bPub, s1) ||
                    !KE::Crypto::x25519SharedSecret(bPriv, aPub, s2))
                    return;
                if (!std::equal(s1, s1 + 32, s2) || !std::equal(aPub, aPub + 32, derived))
                    return;
            }
            ok[t] = 1;
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(std::count(ok.begin(), ok.end(), 1), 4);
}

} // namespace
