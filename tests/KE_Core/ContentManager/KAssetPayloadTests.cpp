// The primitive payload encodings: what the writer's helpers produce and what
// the reader's decoders accept, refuse and consume.

#include "ContentManager/ChunkCursor.h"
#include "ContentManager/KAssetReader.h"
#include "ContentManager/KAssetWriter.h"

#include "AssetChunkTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using KAsset::Bytes;
using KAsset::Reader;
using KAsset::Writer;

namespace {

Bytes u64Bytes(uint64_t v)
{
    Bytes b;
    Writer::appendU64(b, v);
    return b;
}

TEST(KAssetPayload, EncodingsAreLittleEndianAndPacked)
{
    Bytes b;
    Writer::appendU8(b, 0xAB);
    Writer::appendU16(b, 0x0102);
    Writer::appendU32(b, 0x03040506);
    Writer::appendI32(b, -2);
    Writer::appendU64(b, 0x0708090A0B0C0D0EULL);
    Writer::appendFloat(b, 1.0f);
    Writer::appendUUID(b, KE::UUID{0x1111111111111111ULL, 0x2222222222222222ULL});
    Writer::appendString(b, "hi");
    const Bytes expected = {0xAB, 0x02, 0x01, 0x06, 0x05, 0x04, 0x03, 0xFE, 0xFF, 0xFF, 0xFF, 0x0E,
                            0x0D, 0x0C, 0x0B, 0x0A, 0x09, 0x08, 0x07, 0x00, 0x00, 0x80, 0x3F, 0x11,
                            0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x22, 0x22, 0x22, 0x22, 0x22,
                            0x22, 0x22, 0x22, 2,    0,    0,    0,    'h',  'i'};
    EXPECT_EQ(b, expected);

    uint64_t at = 0;
    uint8_t u8 = 0;
    uint16_t u16 = 0;
    uint32_t u32 = 0;
    int32_t i32 = 0;
    uint64_t u64 = 0;
    float f = 0;
    KE::UUID id;
    std::string s;
    ASSERT_TRUE(Reader::readU8(b, at, u8) && Reader::readU16(b, at, u16) && Reader::readU32(b, at, u32) &&
                Reader::readI32(b, at, i32) && Reader::readU64(b, at, u64) && Reader::readFloat(b, at, f) &&
                Reader::readUUID(b, at, id) && Reader::readString(b, at, s));
    EXPECT_EQ(at, b.size());
    EXPECT_EQ(u8, 0xAB);
    EXPECT_EQ(u16, 0x0102);
    EXPECT_EQ(u32, 0x03040506u);
    EXPECT_EQ(i32, -2);
    EXPECT_EQ(u64, 0x0708090A0B0C0D0EULL);
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(id, (KE::UUID{0x1111111111111111ULL, 0x2222222222222222ULL}));
    EXPECT_EQ(s, "hi");
}

TEST(KAssetPayload, ListsRoundTrip)
{
    const std::vector<std::string> strings = {"", "a", std::string("z\0y", 3)};
    const std::vector<uint8_t> bytes = {0, 255, 7};
    const std::vector<uint32_t> words = {1, 0xFFFFFFFFu};
    const std::vector<float> floats = {0.5f, -0.0f, std::numeric_limits<float>::quiet_NaN()};
    const std::vector<KE::UUID> ids = {KE::UUID{1, 2}, KE::UUID{}};

    Bytes b;
    Writer::appendVec(b, strings);
    Writer::appendVec(b, bytes);
    Writer::appendVec(b, words);
    Writer::appendVec(b, floats);
    Writer::appendVec(b, ids);
    Writer::appendVec(b, std::vector<float>{});
    EXPECT_EQ(b.size(), (8 + 12 + 4) + (8 + 3) + (8 + 8) + (8 + 12) + (8 + 32) + 8u);

    uint64_t at = 0;
    std::vector<std::string> s2{"old"};
    std::vector<uint8_t> b2;
    std::vector<uint32_t> w2;
    std::vector<float> f2;
    std::vector<KE::UUID> i2;
    std::vector<float> empty{1.0f};
    ASSERT_TRUE(Reader::readVec(b, at, s2) && Reader::readVec(b, at, b2) && Reader::readVec(b, at, w2) &&
                Reader::readVec(b, at, f2) && Reader::readVec(b, at, i2) && Reader::readVec(b, at, empty));
    EXPECT_EQ(at, b.size());
    EXPECT_EQ(s2, strings);
    EXPECT_EQ(b2, bytes);
    EXPECT_EQ(w2, words);
    ASSERT_EQ(f2.size(), 3u);
    EXPECT_EQ(f2[0], 0.5f);
    EXPECT_TRUE(std::signbit(f2[1]));
    EXPECT_TRUE(std::isnan(f2[2]));
    EXPECT_EQ(i2, ids);
    EXPECT_TRUE(empty.empty());
}

// Every decoder refuses a payload too short for its value or a length or
// count that claims more than remains. A fixed-size value then consumes
// nothing; a string consumes its length field, a list its count field (and a
// string list keeps the strings read before the damaged one).
TEST(KAssetPayload, RefusedReadsConsumeOnlyTheirLengthOrCountField)
{
    struct Case {
        const char* name;
        Bytes payload;
        uint64_t offset;
        uint64_t offsetAfter;
        std::function<bool(const Bytes&, uint64_t&)> read;
    };
    auto str = [](const Bytes& p, uint64_t& at) {
        std::string s = "keep";
        const bool ok = Reader::readString(p, at, s);
        EXPECT_EQ(s, "keep");
        return ok;
    };
    auto strings = [](std::vector<std::string> expected) {
        return [expected](const Bytes& p, uint64_t& at) {
            std::vector<std::string> v{"keep", "also", "more"};
            const bool ok = Reader::readVec(p, at, v);
            EXPECT_EQ(v, expected);
            return ok;
        };
    };
    auto words = [](const Bytes& p, uint64_t& at) {
        std::vector<uint32_t> v{42};
        const bool ok = Reader::readVec(p, at, v);
        EXPECT_EQ(v, std::vector<uint32_t>{42});
        return ok;
    };
    auto ids = [](const Bytes& p, uint64_t& at) {
        std::vector<KE::UUID> v;
        return Reader::readVec(p, at, v);
    };
    auto u64 = [](const Bytes& p, uint64_t& at) {
        uint64_t v = 0;
        return Reader::readU64(p, at, v);
    };
    auto uuid = [](const Bytes& p, uint64_t& at) {
        KE::UUID v;
        return Reader::readUUID(p, at, v);
    };

    Bytes tenThenNine = {10, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    Bytes twoStringsOneCut = u64Bytes(2);
    Writer::appendString(twoStringsOneCut, "ok");
    twoStringsOneCut.insert(twoStringsOneCut.end(), {5, 0, 0, 0, 'a'});
    Bytes hugeStrings = u64Bytes(uint64_t{1} << 62);
    hugeStrings.resize(100, 0);
    Bytes hugeWords = u64Bytes(uint64_t{1} << 40);
    hugeWords.resize(100, 0);
    Bytes wordsOnePast = u64Bytes(3);
    wordsOnePast.resize(8 + 11, 0);
    Bytes hugeIds = u64Bytes(uint64_t{1} << 60);
    hugeIds.resize(64, 0);

    const std::vector<Case> cases = {
        {"string: 3 bytes", {1, 0, 0}, 0, 0, str},
        {"string: length 10, 9 bytes", tenThenNine, 0, 4, str},
        {"string: length 2^32-1", {0xFF, 0xFF, 0xFF, 0xFF, 'a'}, 0, 4, str},
        {"string: offset past the end", tenThenNine, 100, 100, str},
        {"string list: 7 bytes", Bytes(7, 0), 0, 0, strings({"keep", "also", "more"})},
        {"string list: second string cut", twoStringsOneCut, 0, 8 + 6 + 4, strings({"ok", "also"})},
        {"string list: count 2^62", hugeStrings, 0, 8, strings({"keep", "also", "more"})},
        {"u32 list: count 2^40 in 100 bytes", hugeWords, 0, 8, words},
        {"u32 list: one byte short", wordsOnePast, 0, 8, words},
        {"UUID list: count 2^60", hugeIds, 0, 8, ids},
        {"u64: 7 bytes left", Bytes(10, 0), 3, 3, u64},
        {"UUID: 15 bytes", Bytes(15, 0), 0, 0, uuid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint64_t at = c.offset;
        EXPECT_FALSE(c.read(c.payload, at));
        EXPECT_EQ(at, c.offsetAfter);
    }
}

// The decoders' read position: once a fixed-size value does not fit, later
// fixed-size values are skipped even where they would fit, while strings and
// lists are still tried; with EndAtFirstFailure nothing after a failure is read.
TEST(KAssetPayload, ChunkCursorSkipsLaterFixedValuesAfterAFailure)
{
    Bytes b;
    Writer::appendU32(b, 1000); // read as a string length, it lies
    Writer::appendU8(b, 7);
    Writer::appendU8(b, 8);
    Writer::appendU8(b, 9);

    KAsset::ChunkCursor lenient(b);
    std::string s = "keep";
    EXPECT_FALSE(lenient.read(s));
    EXPECT_EQ(s, "keep");
    EXPECT_EQ(lenient.offset(), 4u); // past the length field only
    uint8_t first = 0;
    EXPECT_TRUE(lenient.read(first)); // a failed string does not stop fixed values
    EXPECT_EQ(first, 7);
    uint32_t word = 0;
    EXPECT_FALSE(lenient.read(word)); // two bytes left
    uint8_t next = 0;
    EXPECT_FALSE(lenient.read(next)); // would fit, but follows a failed fixed value
    EXPECT_EQ(next, 0);
    EXPECT_EQ(lenient.offset(), 5u);

    KAsset::ChunkCursor strict(b, KAsset::ChunkCursor::Rule::EndAtFirstFailure);
    first = 0;
    EXPECT_FALSE(strict.read(s));
    EXPECT_FALSE(strict.read(first));
    EXPECT_EQ(first, 0);
}

TEST(KAssetPayload, ReadsAtAMovingOffset)
{
    Bytes b;
    Writer::appendString(b, "first");
    Writer::appendString(b, "second");
    uint64_t at = 0;
    std::string s;
    ASSERT_TRUE(Reader::readString(b, at, s));
    EXPECT_EQ(s, "first");
    EXPECT_EQ(at, 9u);
    ASSERT_TRUE(Reader::readString(b, at, s));
    EXPECT_EQ(s, "second");
    EXPECT_FALSE(Reader::readString(b, at, s));
    EXPECT_EQ(at, b.size());
}

// TXMI starts with width, height and channels: three u32 in the 18- and
// 22-byte payloads written today, three u64 in payloads of 24 bytes or more.
TEST(KAssetPayload, TextureHeaderLayoutFollowsThePayloadSize)
{
    auto narrow = [](size_t size) {
        Bytes b;
        Writer::appendU32(b, 640);
        Writer::appendU32(b, 480);
        Writer::appendU32(b, 4);
        b.resize(size, 0);
        return b;
    };
    for (size_t size : {18u, 22u}) {
        uint64_t at = 0;
        uint32_t w = 0, h = 0, c = 0;
        EXPECT_TRUE(KAsset::readTextureHeader(narrow(size), at, w, h, c));
        EXPECT_EQ(at, 12u);
        EXPECT_EQ(w, 640u);
        EXPECT_EQ(h, 480u);
        EXPECT_EQ(c, 4u);
    }

    Bytes wide;
    Writer::appendU64(wide, 0x100000200ULL); // only the low 32 bits count
    Writer::appendU64(wide, 300);
    Writer::appendU64(wide, 4);
    Writer::appendU32(wide, 9);
    Writer::appendU8(wide, 0);
    Writer::appendU8(wide, 1);
    uint64_t at = 0;
    uint32_t w = 0, h = 0, c = 0;
    EXPECT_TRUE(KAsset::readTextureHeader(wide, at, w, h, c));
    EXPECT_EQ(at, 24u);
    EXPECT_EQ(w, 0x200u);
    EXPECT_EQ(h, 300u);
    EXPECT_EQ(c, 4u);

    // A narrow header cut after the width fills the width only.
    Bytes cutNarrow = narrow(18);
    cutNarrow.resize(6);
    at = 0;
    w = h = c = 0;
    EXPECT_FALSE(KAsset::readTextureHeader(cutNarrow, at, w, h, c));
    EXPECT_EQ(w, 640u);
    EXPECT_EQ(h, 0u);
    // A wide header read from too late an offset fills nothing.
    at = 8;
    w = h = c = 0;
    EXPECT_FALSE(KAsset::readTextureHeader(wide, at, w, h, c));
    EXPECT_EQ(w, 0u);
}

} // namespace
