// The bytes the document family writes, which chunks it leaves out, and how its
// decoders treat duplicate, short and damaged chunks.

#include "AssetChunkTestSupport.h"
#include "ContentManager/AssetChunkFamilies.h"
#include "ContentManager/AudioAsset.h"
#include "ContentManager/DocumentChunkTags.h"
#include "ContentManager/DocumentFamilyDecode.h"
#include "ContentManager/KAssetMeta.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace KE::AssetChunks;
using ke::test::bytesOf;
using ke::test::containerWith;
using ke::test::tagsOf;

void appendU32(KAsset::Bytes& out, uint32_t v)
{
    KAsset::Writer::appendU32(out, v);
}
void appendU64(KAsset::Bytes& out, uint64_t v)
{
    KAsset::Writer::appendU64(out, v);
}

TEST(DocumentChunkLayoutTest, ScriptChunksAreRawSourceThenOneLanguageByte)
{
    ScriptAsset script;
    script.type = KE::AssetType::Script;
    script.source = "print(1)";
    script.language = KE::ScriptLanguage::Python;
    KAsset::Writer writer;
    ASSERT_TRUE(encodeDocumentFamily(script, writer));

    const KAsset::Bytes image = writer.toBytes(static_cast<uint16_t>(KE::AssetType::Script));
    const KAsset::Bytes expected = {
        'S', 'R', 'C', ' ', 8, 0, 0, 0, 0, 0, 0, 0, 'p', 'r', 'i', 'n', 't', '(', '1', ')', //
        'S', 'L', 'N', 'G', 1, 0, 0, 0, 0, 0, 0, 0, 1,
    };
    ASSERT_EQ(image.size(), 32 + expected.size());
    EXPECT_EQ(KAsset::Bytes(image.begin() + 32, image.end()), expected);
    EXPECT_EQ(image[8], 2); // chunk count
}

TEST(DocumentChunkLayoutTest, SceneChunkIsAStringListOfItsPaths)
{
    SceneAsset scene;
    scene.type = KE::AssetType::Scene;
    scene.referencedPaths = {"ab", ""};
    scene.referencedUuids = {{1, 2}}; // only the archive builder writes these
    KAsset::Writer writer;
    ASSERT_TRUE(encodeDocumentFamily(scene, writer));
    ASSERT_EQ(tagsOf(writer), (std::vector<uint32_t>{KAsset::kTagSceneRefs}));
    EXPECT_EQ(writer.chunks()[0].data,
              (KAsset::Bytes{2, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 'a', 'b', 0, 0, 0, 0}));
}

TEST(DocumentChunkLayoutTest, OptionalChunksAreWrittenOnlyWhenNotEmpty)
{
    using KAsset::fourcc;
    struct Case {
        const char* name;
        std::function<std::unique_ptr<RuntimeAsset>()> make;
        std::vector<uint32_t> tags;
    };
    auto record = [](auto value, KE::AssetType type) {
        value.type = type;
        return std::unique_ptr<RuntimeAsset>(new decltype(value)(std::move(value)));
    };
    const Case cases[] = {
        {"empty class", [&] { return record(KestrixCodeClassAsset{}, KE::AssetType::KestrixCodeClass); }, {}},
        {"class with a base only",
         [&] {
             KestrixCodeClassAsset c;
             c.baseClass = "Base";
             return record(c, KE::AssetType::KestrixCodeClass);
         },
         {fourcc("KCBC")}},
        {"full class",
         [&] {
             KestrixCodeClassAsset c;
             c.graphJson = "{}";
             c.baseClass = "Base";
             c.componentPayload = {1};
             return record(c, KE::AssetType::KestrixCodeClass);
         },
         {fourcc("KCGR"), fourcc("KCBC"), fourcc("KCCP")}},
        {"empty input action", [&] { return record(InputActionAsset{}, KE::AssetType::InputAction); }, {}},
        {"empty mapping context",
         [&] { return record(InputMappingContextAsset{}, KE::AssetType::InputMappingContext); },
         {}},
        {"empty struct type", [&] { return record(StructTypeAsset{}, KE::AssetType::StructType); }, {}},
        {"empty enum type", [&] { return record(EnumTypeAsset{}, KE::AssetType::EnumType); }, {}},
        {"empty save-game template",
         [&] { return record(SaveGameTemplateAsset{}, KE::AssetType::SaveGameTemplate); },
         {}},
        {"empty theme", [&] { return record(ThemeAsset{}, KE::AssetType::Theme); }, {}},
        {"theme",
         [&] {
             ThemeAsset t;
             t.json = "{}";
             return record(t, KE::AssetType::Theme);
         },
         {fourcc("THEM")}},
        {"empty widget", [&] { return record(UIWidgetAsset{}, KE::AssetType::UIWidget); }, {fourcc("UIWT")}},
        {"widget with logic",
         [&] {
             UIWidgetAsset w;
             w.graphJson = "{}";
             return record(w, KE::AssetType::UIWidget);
         },
         {fourcc("UIWT"), fourcc("UIWG")}},
        {"empty prefab", [&] { return record(PrefabAsset{}, KE::AssetType::Prefab); }, {fourcc("PFAB")}},
        {"empty shader", [&] { return record(ShaderAsset{}, KE::AssetType::Shader); }, {fourcc("SRC ")}},
        {"empty script",
         [&] { return record(ScriptAsset{}, KE::AssetType::Script); },
         {fourcc("SRC "), fourcc("SLNG")}},
        {"empty scene", [&] { return record(SceneAsset{}, KE::AssetType::Scene); }, {fourcc("SCNE")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KAsset::Writer writer;
        ASSERT_TRUE(encodeDocumentFamily(*c.make(), writer));
        EXPECT_EQ(tagsOf(writer), c.tags);
    }
}

TEST(DocumentChunkLayoutTest, FamilyRefusesOtherTypesAndMismatchedRecords)
{
    AudioAsset audio;
    audio.type = KE::AssetType::Audio;
    ScriptAsset claimsScene;
    claimsScene.type = KE::AssetType::Scene; // a record whose type field lies
    RuntimeAsset bare;
    bare.type = KE::AssetType::Theme;
    const std::vector<const RuntimeAsset*> assets = {&audio, &claimsScene, &bare};
    for (const RuntimeAsset* asset : assets) {
        KAsset::Writer writer;
        EXPECT_FALSE(encodeDocumentFamily(*asset, writer));
        EXPECT_TRUE(writer.chunks().empty());
    }
}

TEST(DocumentChunkLayoutTest, DecodersTakeTheFirstChunkOfATag)
{
    const KAsset::Reader reader = containerWith({{KAsset::kTagSource, bytesOf("first")},
                                                 {KAsset::kTagScriptLanguage, {}},
                                                 {KAsset::kTagSource, bytesOf("second")},
                                                 {KAsset::kTagScriptLanguage, {1}}},
                                                KE::AssetType::Script);
    ScriptAsset script;
    decodeScript(reader, script);
    EXPECT_EQ(script.source, "first");
    EXPECT_EQ(script.language, KE::ScriptLanguage::Lua); // the first SLNG is empty
}

TEST(DocumentChunkLayoutTest, LanguageIsTheFirstByteOfTheChunk)
{
    const KAsset::Reader reader =
        containerWith({{KAsset::kTagScriptLanguage, {1, 0, 0, 0, 7}}}, KE::AssetType::Script);
    ScriptAsset script;
    decodeScript(reader, script);
    EXPECT_EQ(script.language, KE::ScriptLanguage::Python);
    EXPECT_TRUE(script.source.empty());
}

TEST(DocumentChunkLayoutTest, PackedSceneCarriesOneIdPerPath)
{
    KAsset::Bytes paths;
    KAsset::Writer::appendVec(paths, std::vector<std::string>{"A.kasset", "B.kasset"});
    KAsset::Bytes ids;
    KAsset::Writer::appendVec(ids, std::vector<KE::UUID>{{1, 2}, {0xFFFFFFFFFFFFFFFFULL, 3}});
    const KAsset::Reader reader = containerWith(
        {{KAsset::kTagSceneRefs, paths}, {KAsset::kTagSceneRefUuids, ids}}, KE::AssetType::Scene);
    SceneAsset scene;
    decodeScene(reader, scene);
    EXPECT_EQ(scene.referencedPaths, (std::vector<std::string>{"A.kasset", "B.kasset"}));
    ASSERT_EQ(scene.referencedUuids.size(), 2u);
    EXPECT_EQ(scene.referencedUuids[1], (KE::UUID{0xFFFFFFFFFFFFFFFFULL, 3}));
    EXPECT_EQ(ids.size(), 8u + 2 * 16); // hi then lo, 16 bytes each
    EXPECT_EQ(ids[8], 1);
    EXPECT_EQ(ids[16], 2);
}

// A count beyond what the payload can hold leaves a list empty; a path list
// whose count fits keeps its length, with the paths read before the damaged
// one and empty strings after it.
TEST(DocumentChunkLayoutTest, DamagedSceneListsKeepOnlyWhatWasReadable)
{
    auto stringList = [](std::initializer_list<std::pair<uint32_t, std::string>> items, uint64_t count) {
        KAsset::Bytes out;
        appendU64(out, count);
        for (const auto& [length, bytes] : items) {
            appendU32(out, length);
            out.insert(out.end(), bytes.begin(), bytes.end());
        }
        return out;
    };
    struct Case {
        const char* name;
        uint32_t tag;
        KAsset::Bytes payload;
        std::vector<std::string> paths;
    };
    const Case cases[] = {
        {"count cut short", KAsset::kTagSceneRefs, {2, 0, 0}, {}},
        {"count far beyond the payload", KAsset::kTagSceneRefs, stringList({}, 1ULL << 62), {}},
        {"largest count", KAsset::kTagSceneRefs, stringList({{1, "a"}}, UINT64_MAX), {}},
        {"second string length lies",
         KAsset::kTagSceneRefs,
         stringList({{1, "a"}, {100, "b"}}, 2),
         {"a", ""}},
        {"string length of 4 GiB", KAsset::kTagSceneRefs, stringList({{0xFFFFFFFFu, "abc"}}, 1), {""}},
        {"id count beyond the payload",
         KAsset::kTagSceneRefUuids,
         [] {
             KAsset::Bytes b;
             appendU64(b, 3);
             b.resize(b.size() + 2 * 16, 0xAB);
             return b;
         }(),
         {}},
        {"largest id count",
         KAsset::kTagSceneRefUuids,
         [] {
             KAsset::Bytes b;
             appendU64(b, UINT64_MAX);
             b.resize(b.size() + 16, 0);
             return b;
         }(),
         {}},
        {"id count cut short", KAsset::kTagSceneRefUuids, {1, 0, 0, 0, 0, 0, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KAsset::Reader reader = containerWith({{c.tag, c.payload}}, KE::AssetType::Scene);
        SceneAsset scene;
        decodeScene(reader, scene);
        EXPECT_EQ(scene.referencedPaths, c.paths);
        EXPECT_TRUE(scene.referencedUuids.empty());
    }
}

TEST(DocumentChunkLayoutTest, DamagedIdsDoNotSpoilTheReadablePaths)
{
    KAsset::Bytes paths;
    KAsset::Writer::appendVec(paths, std::vector<std::string>{"A.kasset"});
    paths.insert(paths.end(), {0xDE, 0xAD}); // trailing bytes are ignored
    const KAsset::Reader reader = containerWith(
        {{KAsset::kTagSceneRefs, paths}, {KAsset::kTagSceneRefUuids, {9, 0, 0, 0}}}, KE::AssetType::Scene);
    SceneAsset scene;
    decodeScene(reader, scene);
    EXPECT_EQ(scene.referencedPaths, (std::vector<std::string>{"A.kasset"}));
    EXPECT_TRUE(scene.referencedUuids.empty());
}

} // namespace
