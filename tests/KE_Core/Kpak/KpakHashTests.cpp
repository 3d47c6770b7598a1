#include "Kpak/KpakFormat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

std::vector<uint8_t> pattern(size_t n)
{
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    return bytes;
}

TEST(KpakHash, VersionTwoIsFnv1aFromTheEngineBasis)
{
    const uint64_t basis = 0x14650fb0739d0383ull, prime = 0x100000001b3ull;
    EXPECT_EQ(Kpak::hash64ForVersion(2, nullptr, 0), basis);
    const uint8_t a = 'a';
    EXPECT_EQ(Kpak::hash64ForVersion(2, &a, 1), (basis ^ 'a') * prime);
    EXPECT_EQ(Kpak::hash64ForVersion(1, &a, 1), (basis ^ 'a') * prime); // older versions alike
}

// Reference values from an independent implementation of the format's hashes,
// over lengths that exercise each path: bytes only, whole words, whole
// 32-byte blocks, and every mix of block, word and byte tails.
TEST(KpakHash, KnownValuesForEveryTailShape)
{
    struct Case {
        size_t length;
        uint64_t v3;
        uint64_t v2;
    };
    const Case cases[] = {
        {0, 0x2908bf77b5bfee18ull, 0x14650fb0739d0383ull},
        {1, 0xedd10b2e6caf302dull, 0x44bd28d473ccf280ull},
        {7, 0xcaa558405b1ffc2full, 0x51ebac065d0eca2dull},
        {8, 0x0d839d67bec598e6ull, 0x423f67d02021687bull},
        {9, 0x5f27c528acc6310eull, 0xb325a6a698c424c0ull},
        {31, 0xad9e71925e179b78ull, 0x6b0865ff098c5c8dull},
        {32, 0x2287271d69f88460ull, 0x6ba1a15d3980dda3ull},
        {33, 0x9e92b3a34b86bfc2ull, 0x64827168b5f7f3c0ull},
        {40, 0x29235a085c50ae51ull, 0x3602fdf94f43931bull},
        {63, 0xe1cfb46fcf1ab564ull, 0x63409fab1503860dull},
        {64, 0xa5ce19b5efaf0611ull, 0xaa5600b4b4fddec3ull},
        {100, 0xa2970fb05ed026dfull, 0x50224e420882251full},
        {1000, 0x8ce71bb120c3321bull, 0xd8792dc41d4dc1dbull},
    };
    for (const Case& c : cases) {
        const auto bytes = pattern(c.length);
        EXPECT_EQ(Kpak::hash64ForVersion(3, bytes.data(), bytes.size()), c.v3) << c.length;
        EXPECT_EQ(Kpak::hash64ForVersion(4, bytes.data(), bytes.size()), c.v3) << c.length;
        EXPECT_EQ(Kpak::hash64ForVersion(2, bytes.data(), bytes.size()), c.v2) << c.length;
    }
}

TEST(KpakHash, UnalignedInputHashesLikeAligned)
{
    const auto bytes = pattern(200);
    std::vector<uint8_t> shifted(bytes.size() + 1);
    std::copy(bytes.begin(), bytes.end(), shifted.begin() + 1);
    EXPECT_EQ(Kpak::hash64ForVersion(3, shifted.data() + 1, bytes.size()),
              Kpak::hash64ForVersion(3, bytes.data(), bytes.size()));
}

} // namespace
