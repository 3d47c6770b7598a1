#include "ContentManager/ContentManager.h"
#include "ContentManager/KAssetReader.h"

#include "AssetChunkTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <limits>

using KAsset::Bytes;
using KAsset::fourcc;
using KAsset::Reader;
using ke::test::putU32;
using ke::test::putU64;
using ke::test::threeChunkImage;

namespace {

std::vector<uint32_t> tagsOf(const Reader& r)
{
    std::vector<uint32_t> tags;
    for (const auto& c : r.chunks)
        tags.push_back(c.tag);
    return tags;
}

void writeBytes(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

const uint32_t A = fourcc("AAAA"), B = fourcc("BBBB"), C = fourcc("CCCC");

struct DamageCase {
    const char* name;
    std::function<Bytes()> image;
    bool accepted;
    std::vector<uint32_t> tags; // when accepted
};

Bytes cut(size_t size)
{
    Bytes b = threeChunkImage();
    b.resize(size);
    return b;
}

Bytes withLength(size_t headAt, uint64_t length)
{
    Bytes b = threeChunkImage();
    putU64(b, headAt + 4, length);
    return b;
}

Bytes withCount(uint32_t count)
{
    Bytes b = threeChunkImage();
    putU32(b, 8, count);
    return b;
}

const std::vector<DamageCase>& damageCases()
{
    static const std::vector<DamageCase> cases = {
        {"intact", [] { return threeChunkImage(); }, true, {A, B, C}},
        {"31 bytes", [] { return cut(31); }, false, {}},
        {"header only, chunks cut at the boundary", [] { return cut(32); }, true, {}},
        {"wrong magic",
         [] {
             Bytes b = threeChunkImage();
             b[3] = 'X';
             return b;
         },
         false,
         {}},
        {"text file",
         [] { return ke::test::bytesOf("this is not an asset file at all, just text\n"); },
         false,
         {}},
        {"cut inside the first payload", [] { return cut(47); }, false, {}},
        {"cut inside the last payload", [] { return cut(75); }, false, {}},
        {"cut exactly between chunks", [] { return cut(61); }, true, {A, B}},
        {"cut inside a chunk head", [] { return cut(66); }, true, {A, B}},
        {"length one past the end", [] { return withLength(61, 4); }, false, {}},
        {"length 2^63", [] { return withLength(32, uint64_t{1} << 63); }, false, {}},
        {"length 2^64-1", [] { return withLength(49, std::numeric_limits<uint64_t>::max()); }, false, {}},
        {"count smaller than present", [] { return withCount(2); }, true, {A, B}},
        {"count zero", [] { return withCount(0); }, true, {}},
        {"count 2^32-1", [] { return withCount(0xFFFFFFFFu); }, true, {A, B, C}},
        {"bytes after the counted chunks",
         [] {
             Bytes b = threeChunkImage();
             b.insert(b.end(), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
             return b;
         },
         true,
         {A, B, C}},
        {"unknown version and type",
         [] {
             Bytes b = threeChunkImage();
             b[4] = 99;
             b[6] = 200;
             return b;
         },
         true,
         {A, B, C}},
        {"non-ASCII tag kept as stored",
         [] {
             Bytes b = threeChunkImage();
             putU32(b, 49, 0xFFFFFFFFu);
             return b;
         },
         true,
         {A, 0xFFFFFFFFu, C}},
    };
    return cases;
}

class KAssetReaderDamage : public ::testing::TestWithParam<size_t> {};

TEST_P(KAssetReaderDamage, MemoryAndFileAgree)
{
    const DamageCase& c = damageCases()[GetParam()];
    SCOPED_TRACE(c.name);
    const Bytes image = c.image();

    Reader fromMemory;
    EXPECT_EQ(fromMemory.openData(image), c.accepted);

    ke::test::TempDir dir;
    writeBytes(dir / "a.kasset", image);
    Reader fromFile;
    EXPECT_EQ(fromFile.open(dir / "a.kasset"), c.accepted);

    if (c.accepted) {
        EXPECT_EQ(tagsOf(fromMemory), c.tags);
        EXPECT_EQ(tagsOf(fromFile), c.tags);
        for (size_t i = 0; i < fromMemory.chunks.size(); ++i)
            EXPECT_EQ(fromMemory.chunks[i].data, fromFile.chunks[i].data);
        EXPECT_EQ(fromMemory.find(KAsset::kTagMeta), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, KAssetReaderDamage, ::testing::Range<size_t>(0, damageCases().size()));

TEST(KAssetReader, HeaderAndPayloadsAreReadAsStored)
{
    Reader r;
    ASSERT_TRUE(r.openData(threeChunkImage()));
    EXPECT_EQ(r.header.magic, KAsset::kMagic);
    EXPECT_EQ(r.header.version, 2);
    EXPECT_EQ(r.header.assetType, 3);
    EXPECT_EQ(r.header.chunkCount, 3u);
    ASSERT_EQ(r.chunks.size(), 3u);
    EXPECT_EQ(r.chunks[0].data, ke::test::bytesOf("hello"));
    EXPECT_TRUE(r.chunks[1].data.empty());
    EXPECT_EQ(r.chunks[2].data, ke::test::bytesOf("xyz"));
}

TEST(KAssetReader, ShortImageLeavesTheReaderUntouched)
{
    Reader r;
    ASSERT_TRUE(r.openData(threeChunkImage()));
    EXPECT_FALSE(r.openData(Bytes(31, 0)));
    EXPECT_EQ(r.header.assetType, 3);
    EXPECT_EQ(r.chunks.size(), 3u);
}

TEST(KAssetReader, PayloadsAreCopiesOfTheImage)
{
    Bytes image = threeChunkImage();
    Reader r;
    ASSERT_TRUE(r.openData(image));
    std::fill(image.begin(), image.end(), 0);
    EXPECT_EQ(r.chunks[0].data, ke::test::bytesOf("hello"));
}

TEST(KAssetReader, FindTakesTheFirstChunkOfATag)
{
    KAsset::Writer w;
    w.addChunk(A, "one", 3);
    w.addChunk(B, "two", 3);
    w.addChunk(A, "three", 5);
    Reader r;
    ASSERT_TRUE(r.openData(w.toBytes(1)));
    ASSERT_EQ(r.chunks.size(), 3u);
    ASSERT_NE(r.find(A), nullptr);
    EXPECT_EQ(r.find(A)->data, ke::test::bytesOf("one"));
    EXPECT_EQ(r.find(C), nullptr);
}

TEST(KAssetReader, MissingFileAndFolderAreRefused)
{
    ke::test::TempDir dir;
    Reader r;
    EXPECT_FALSE(r.open(dir / "missing.kasset"));
    EXPECT_FALSE(r.open(dir.path()));
}

TEST(KAssetReader, ReadAssetTypeFromFile)
{
    ke::test::TempDir dir;
    writeBytes(dir / "ok.kasset", threeChunkImage());
    writeBytes(dir / "header.kasset", cut(32));
    writeBytes(dir / "short.kasset", cut(20));
    writeBytes(dir / "text.kasset", ke::test::bytesOf("plain text that is long enough for a header"));

    uint16_t type = 77;
    EXPECT_TRUE(KAsset::readAssetTypeFromFile(dir / "ok.kasset", type));
    EXPECT_EQ(type, 3);
    type = 0;
    EXPECT_TRUE(KAsset::readAssetTypeFromFile(dir / "header.kasset", type));
    EXPECT_EQ(type, 3);
    for (const char* bad : {"short.kasset", "text.kasset", "missing.kasset"}) {
        type = 77;
        EXPECT_FALSE(KAsset::readAssetTypeFromFile(dir / bad, type)) << bad;
        EXPECT_EQ(type, 77) << bad;
    }

    // The content manager's wrapper answers None for every unreadable file.
    ContentManager content;
    EXPECT_EQ(content.sniffAssetTypeFromFile(dir / "ok.kasset"), KE::AssetType::Texture);
    for (const char* bad : {"short.kasset", "text.kasset", "missing.kasset"})
        EXPECT_EQ(content.sniffAssetTypeFromFile(dir / bad), KE::AssetType::None) << bad;
}

} // namespace
