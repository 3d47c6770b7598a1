#include "Platform/UUID.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <unordered_set>
#include <vector>

namespace {

TEST(UUID, GeneratedValuesCarryVersionAndVariantDigits)
{
    std::set<KE::UUID> seen;
    for (int i = 0; i < 20000; ++i) {
        const KE::UUID id = KE::UUID::generate();
        const std::string text = id.toString();
        ASSERT_EQ(text.size(), 32u);
        EXPECT_EQ(text[12], '4') << text;
        EXPECT_NE(std::string("89ab").find(text[16]), std::string::npos) << text;
        EXPECT_TRUE(id.isValid());
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 20000u);
}

TEST(UUID, EveryThreadSeedsItsOwnGenerator)
{
    constexpr int kThreads = 16;
    std::vector<KE::UUID> first(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&first, t] { first[t] = KE::UUID::generate(); });
    for (std::thread& thread : threads)
        thread.join();
    const std::set<KE::UUID> distinct(first.begin(), first.end());
    EXPECT_EQ(distinct.size(), first.size());
}

TEST(UUID, PrintsHighHalfFirstZeroPadded)
{
    EXPECT_EQ((KE::UUID{0x0123456789abcdefULL, 0xfedcba9876543210ULL}.toString()),
              "0123456789abcdeffedcba9876543210");
    EXPECT_EQ((KE::UUID{1, 2}.toString()), "00000000000000010000000000000002");
    EXPECT_EQ(KE::UUID{}.toString(), std::string(32, '0'));
    EXPECT_TRUE(KE::UUID{}.isNull());
    EXPECT_FALSE((KE::UUID{0, 1}.isNull()));
}

TEST(UUID, ParsesExactly32HexDigits)
{
    for (int i = 0; i < 100; ++i) {
        const KE::UUID id = KE::UUID::generate();
        EXPECT_EQ(KE::UUID::fromString(id.toString()), id);
    }
    EXPECT_EQ(KE::UUID::fromString("0123456789ABCDEFFEDCBA9876543210"),
              (KE::UUID{0x0123456789abcdefULL, 0xfedcba9876543210ULL}));
    EXPECT_EQ(KE::UUID::fromString(std::string(32, '0')), KE::UUID{});

    const char* bad[] = {
        "",
        "0123456789abcdeffedcba987654321",   // 31 digits
        "0123456789abcdeffedcba98765432100", // 33 digits
        "0123456789abcdefgedcba9876543210",  // not a hex digit
        "01234567-89ab-cdef-fedc-ba9876543210",
        " 123456789abcdeffedcba9876543210",
        "+123456789abcdeffedcba9876543210",
        "0x23456789abcdeffedcba9876543210",
    };
    for (const char* text : bad)
        EXPECT_FALSE(KE::UUID::fromString(text).has_value()) << text;
    EXPECT_FALSE(KE::UUID::fromString(std::string_view("0123456789abcdef\0edcba9876543210", 32)).has_value());
}

TEST(UUID, OrdersAndHashesByBothHalves)
{
    EXPECT_LT((KE::UUID{0, ~0ULL}), (KE::UUID{1, 0}));
    EXPECT_LT((KE::UUID{1, 0}), (KE::UUID{1, 1}));
    EXPECT_NE((KE::UUID{0, 1}), (KE::UUID{1, 0}));

    const std::hash<KE::UUID> hash;
    EXPECT_NE(hash(KE::UUID{0, 1}), hash(KE::UUID{1, 0}));
    EXPECT_EQ(hash(KE::UUID{0xf0, 0x3}), std::size_t(0xf0 ^ 0x6));
    std::unordered_set<KE::UUID> set;
    for (uint64_t i = 0; i < 64; ++i) {
        set.insert(KE::UUID{i, 0});
        set.insert(KE::UUID{0, i});
    }
    EXPECT_EQ(set.size(), 127u); // {0, 0} is in both rows
}

} // namespace
