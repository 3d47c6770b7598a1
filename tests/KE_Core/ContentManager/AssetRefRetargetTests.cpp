// Rewriting path references in strings, JSON texts, containers and trees.

#include "ContentManager/AssetRefRetarget.h"
#include "ContentManager/MeshFamilyDecode.h"
#include "ContentManagerTestSupport.h"

namespace {

using namespace KE::AssetRefs;
using ke::test::bytesOf;
using ke::test::CaptureSink;
using ke::test::ContentTest;
using ke::test::makeRecord;
using ke::test::Payload;
using ke::test::writeAsset;

std::string rewritten(std::string value, const std::vector<Rule>& rules)
{
    retargetValue(value, rules);
    return value;
}

TEST(AssetRefRetarget, ValuesFollowFileAndFolderRules)
{
    const auto folder = moveRules("Props", "Items", true, "Content");
    const auto file = moveRules("Props", "Items", false, "");
    const struct {
        const char* in;
        const char* folderOut;
        const char* fileOut;
    } cases[] = {
        {"Props/Chair.kasset", "Items/Chair.kasset", "Props/Chair.kasset"},
        {"Props", "Items", "Items"},
        {"Props/", "Items/", "Props/"},
        {"PropsExtra/Chair.kasset", "PropsExtra/Chair.kasset", "PropsExtra/Chair.kasset"},
        {"Content/Props/Chair.kasset", "Content/Items/Chair.kasset", "Content/Props/Chair.kasset"},
        {"Other/Props/Chair.kasset", "Other/Props/Chair.kasset", "Other/Props/Chair.kasset"},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(rewritten(k.in, folder), k.folderOut) << k.in;
        EXPECT_EQ(rewritten(k.in, file), k.fileOut) << k.in;
    }
    EXPECT_TRUE(moveRules("", "B", false, "").empty());
    EXPECT_TRUE(moveRules("A", "", false, "").empty());
    EXPECT_TRUE(moveRules("A", "A", true, "Content").empty());
    EXPECT_EQ(moveRules("A", "B", false, "").size(), 1u);
}

TEST(AssetRefRetarget, JsonTextRewritesRawLiteralsOnly)
{
    const auto rules = moveRules("Props/Chair.kasset", "Items/Seat.kasset", false, "");
    std::string text = R"({"Props/Chair.kasset": ["Props/Chair.kasset", "Props\/Chair.kasset", 3]})";
    EXPECT_TRUE(retargetJsonText(text, rules));
    EXPECT_EQ(text, R"({"Items/Seat.kasset": ["Items/Seat.kasset", "Props\/Chair.kasset", 3]})");

    std::string tail = "[\"Props/Chair.kasset\", \"Props/Chair.kasset";
    EXPECT_TRUE(retargetJsonText(tail, rules));
    EXPECT_EQ(tail, "[\"Items/Seat.kasset\", \"Props/Chair.kasset");

    std::string quoted = R"(["a \"Props/Chair.kasset\" b"])";
    const std::string before = quoted;
    EXPECT_FALSE(retargetJsonText(quoted, rules));
    EXPECT_EQ(quoted, before);
}

KAsset::Bytes container(const ke::test::ChunkList& chunks, uint16_t type)
{
    KAsset::Writer w;
    for (const auto& [tag, payload] : chunks)
        w.addChunk(tag, payload);
    return w.toBytes(type);
}

TEST(AssetRefRetarget, BlobRewritesBinaryAndJsonChunksInPlace)
{
    const auto rules = moveRules("Mat/Rock.kasset", "Materials/Stone.kasset", false, "");
    const std::string json = R"({"m":"Mat/Rock.kasset"})";
    const KAsset::Bytes prefixed = Payload().u8(7).str("Mat/Rock.kasset").u8(9);
    const KAsset::Bytes embedded = Payload().u32(5).str(json).u32(0xabcd);
    const KAsset::Bytes loose = Payload().text("xx Mat/Rock.kasset yy");
    KAsset::Bytes bytes = container({{KAsset::fourcc("BIN1"), prefixed},
                                     {KAsset::fourcc("IACT"), bytesOf(json)},
                                     {KAsset::fourcc("BIN2"), embedded},
                                     {KAsset::fourcc("BIN3"), loose}},
                                    17);
    ASSERT_TRUE(retargetBlob(bytes, rules));

    KAsset::Reader reader;
    ASSERT_TRUE(reader.openData(bytes));
    EXPECT_EQ(reader.header.assetType, 17);
    ASSERT_EQ(ke::test::tagNames(reader), (std::vector<std::string>{"BIN1", "IACT", "BIN2", "BIN3"}));
    const std::string newJson = R"({"m":"Materials/Stone.kasset"})";
    EXPECT_EQ(reader.chunks[0].data, KAsset::Bytes(Payload().u8(7).str("Materials/Stone.kasset").u8(9)));
    EXPECT_EQ(reader.chunks[1].data, bytesOf(newJson));
    EXPECT_EQ(reader.chunks[2].data, KAsset::Bytes(Payload().u32(5).str(newJson).u32(0xabcd)));
    EXPECT_EQ(reader.chunks[3].data, loose) << "no length and no enclosing JSON block: left alone";
}

TEST(AssetRefRetarget, BlobLeavesUnmatchedAndUnreadableBytesAlone)
{
    const auto rules = moveRules("A.kasset", "B.kasset", false, "");
    KAsset::Bytes plain = container({{KAsset::fourcc("BIN1"), bytesOf("nothing here")}}, 3);
    const KAsset::Bytes before = plain;
    EXPECT_FALSE(retargetBlob(plain, rules));
    EXPECT_EQ(plain, before);

    KAsset::Bytes junk = bytesOf("not a container A.kasset");
    EXPECT_FALSE(retargetBlob(junk, rules));
    EXPECT_EQ(junk, bytesOf("not a container A.kasset"));
}

class AssetRefTreeTest : public ContentTest {};

TEST_F(AssetRefTreeTest, TreeRewritesOnlyFilesThatNameTheOldPath)
{
    auto mesh = makeRecord<StaticMeshAsset>(KE::AssetType::StaticMesh, {1, 1}, "Rock");
    mesh.materialPath = "Mat/Rock.kasset";
    writeAsset(contentDir() / "Meshes/Rock.kasset", mesh);
    mesh.uuid = {1, 2};
    mesh.materialPath = "Mat/Other.kasset";
    writeAsset(contentDir() / "Meshes/Other.kasset", mesh);
    ke::test::writeFile(contentDir() / "Meshes/notes.txt", "Mat/Rock.kasset");
    const std::string untouched = ke::test::readFile(contentDir() / "Meshes/Other.kasset");

    // A path that straddles the first 256 KiB block boundary.
    const std::string path = "Mat/Rock.kasset";
    KAsset::Bytes pad = Payload().text(std::string(262144 - 32 - 12 - 4 - 6, 'x'));
    const KAsset::Bytes big = Payload().text(std::string(pad.begin(), pad.end())).str(path);
    KAsset::Writer writer;
    writer.addChunk(KAsset::fourcc("BIGG"), big);
    ke::test::writeBytes(contentDir() / "Big.kasset", writer.toBytes(1));
    ASSERT_EQ(ke::test::readFile(contentDir() / "Big.kasset").find(path), 262144u - 6);

    CaptureSink sink;
    EXPECT_EQ(retargetTree(contentDir().string(), moveRules(path, "Mat/Granite.kasset", false, "")), 2u);
    EXPECT_EQ(sink.count(KE::Log::Cat::Asset, KE::LogLevel::Info, "AssetRefs: retargeted references in "), 2);

    KAsset::Reader rock;
    ASSERT_TRUE(rock.open(contentDir() / "Meshes/Rock.kasset"));
    StaticMeshAsset decoded;
    KE::AssetChunks::decodeStaticMesh(rock, decoded);
    EXPECT_EQ(decoded.materialPath, "Mat/Granite.kasset");
    EXPECT_NE(ke::test::readFile(contentDir() / "Big.kasset").find("Mat/Granite.kasset"), std::string::npos);
    EXPECT_EQ(ke::test::readFile(contentDir() / "Meshes/Other.kasset"), untouched);
    EXPECT_EQ(ke::test::readFile(contentDir() / "Meshes/notes.txt"), "Mat/Rock.kasset");
    EXPECT_FALSE(std::filesystem::exists(contentDir() / "Meshes/Rock.kasset.tmp"));

    CaptureSink quiet;
    EXPECT_EQ(retargetTree(contentDir().string(), moveRules("Nope.kasset", "X.kasset", false, "")), 0u);
    EXPECT_EQ(quiet.count("AssetRefs:"), 0);
    EXPECT_EQ(retargetTree((contentDir() / "missing").string(), moveRules("a", "b", false, "")), 0u);
}

} // namespace
