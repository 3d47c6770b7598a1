#include "ContentManager/KAssetWriter.h"
#include "ContentManager/MeshSections.h"

#include <gtest/gtest.h>

using KAsset::Bytes;
using KAsset::Writer;
using KE::MeshSection;

namespace {

const KE::UUID kMatA{1, 2};
const KE::UUID kMatB{3, 4};

TEST(MeshSections, EncodeLayoutAndRoundTrip)
{
    const std::vector<MeshSection> sections = {{0, 6, "M/a", kMatA}, {6, 3, "", KE::UUID{}}};
    const Bytes payload = KE::encodeMeshSections(sections);

    Bytes expected;
    Writer::appendU32(expected, 2);
    Writer::appendU32(expected, 0);
    Writer::appendU32(expected, 6);
    Writer::appendString(expected, "M/a");
    Writer::appendUUID(expected, kMatA);
    Writer::appendU32(expected, 6);
    Writer::appendU32(expected, 3);
    Writer::appendString(expected, "");
    Writer::appendUUID(expected, KE::UUID{});
    EXPECT_EQ(payload, expected);
    EXPECT_EQ(payload.size(), 4u + 31 + 28);

    std::vector<MeshSection> decoded;
    ASSERT_TRUE(KE::decodeMeshSections(payload, decoded));
    EXPECT_EQ(decoded, sections);

    Bytes trailing = payload;
    trailing.push_back(0xEE);
    ASSERT_TRUE(KE::decodeMeshSections(trailing, decoded));
    EXPECT_EQ(decoded, sections);
}

TEST(MeshSections, DamagedPayloads)
{
    const Bytes two = KE::encodeMeshSections({{0, 6, "M/a", kMatA}, {6, 3, "M/bb", kMatB}});
    Bytes count1000(100, 0);
    count1000[0] = 0xE8;
    count1000[1] = 0x03;
    Bytes countMax(100, 0xFF);
    Bytes longPath = KE::encodeMeshSections({{0, 3, "", kMatA}});
    longPath[12] = 0xFF; // path length 255 in a 32-byte payload (still >= 28 per entry)

    struct Case {
        const char* name;
        Bytes payload;
        bool ok;
        size_t sections;
    };
    const Case cases[] = {
        {"count 0", Bytes(4, 0), true, 0},
        {"three bytes", Bytes(3, 0), false, 0},
        {"count 1000 in 100 bytes", count1000, false, 0},
        {"count 2^32-1", countMax, false, 0},
        {"cut inside the second entry", Bytes(two.begin(), two.end() - 5), false, 1},
        {"too short for two entries", Bytes(two.begin(), two.begin() + 4 + 31 + 24), false, 0},
        {"path length past the end", longPath, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<MeshSection> out = {{9, 9, "stale", kMatB}};
        EXPECT_EQ(KE::decodeMeshSections(c.payload, out), c.ok);
        EXPECT_EQ(out.size(), c.sections);
        if (!out.empty()) {
            EXPECT_EQ(out[0].materialPath, "M/a");
        }
    }
}

MeshSection sec(uint32_t first, uint32_t count)
{
    return MeshSection{first, count, "", KE::UUID{}};
}

TEST(MeshSections, Cover)
{
    EXPECT_TRUE(KE::meshSectionsCover({sec(0, 6), sec(6, 3)}, 9));
    EXPECT_FALSE(KE::meshSectionsCover({sec(0, 6), sec(7, 2)}, 8));
    EXPECT_FALSE(KE::meshSectionsCover({sec(0, 6), sec(6, 3)}, 8));
    EXPECT_FALSE(KE::meshSectionsCover({sec(1, 5)}, 6));
    EXPECT_FALSE(KE::meshSectionsCover({}, 0));
    EXPECT_TRUE(KE::meshSectionsCover({sec(0, 0)}, 0));
    // The running sum is 64-bit: two full-range sections do not wrap to 0.
    EXPECT_FALSE(KE::meshSectionsCover({sec(0, 0xFFFFFFFFu), sec(0xFFFFFFFFu, 1)}, 0));
    EXPECT_TRUE(KE::meshSectionsCover({sec(0, 0xFFFFFFFFu), sec(0xFFFFFFFFu, 1)}, uint64_t{1} << 32));
}

TEST(MeshSections, LodSlotMap)
{
    const std::vector<MeshSection> base = {{0, 3, "M/a", kMatA}, {3, 3, "M/b", kMatB}};
    const KE::UUID unknown{7, 7};

    EXPECT_EQ(KE::lodSlotMap({{0, 3, "", kMatB}}, base), std::vector<int32_t>{1});      // by id
    EXPECT_EQ(KE::lodSlotMap({{0, 3, "M/b", unknown}}, base), std::vector<int32_t>{1}); // by path
    // No match: its own position while the base has one, else -1.
    const std::vector<MeshSection> lod = {
        {0, 1, "x", unknown}, {1, 1, "y", unknown}, {2, 1, "M/a", {}}, {3, 1, "z", unknown}};
    EXPECT_EQ(KE::lodSlotMap(lod, base), (std::vector<int32_t>{0, 1, 0, -1}));
    // Null ids and empty paths never match each other.
    EXPECT_EQ(KE::lodSlotMap({{0, 1, "", {}}, {1, 1, "", {}}, {2, 1, "", {}}}, {{0, 1, "", {}}}),
              (std::vector<int32_t>{0, -1, -1}));
    EXPECT_EQ(KE::lodSlotMap(lod, {}), (std::vector<int32_t>{-1, -1, -1, -1}));
}

} // namespace
