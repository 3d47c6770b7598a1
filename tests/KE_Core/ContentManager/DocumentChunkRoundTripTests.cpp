// Every document asset type: record -> chunks -> file -> reader -> record, and
// a container without the type's chunks decoding to the record's defaults.

#include "AssetChunkTestSupport.h"
#include "ContentManager/AssetEncode.h"
#include "ContentManager/DocumentFamilyDecode.h"
#include "ContentManager/KAssetMeta.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace {

using namespace KE::AssetChunks;

// Text chunks are carried byte for byte: embedded NULs and bytes that are not
// UTF-8 included.
const std::string kOddText = std::string("{\"a\":1}\0tail\xff\xfe", 14);
const std::vector<uint8_t> kBlob = {0x00, 0xA1, 0xFF, 0x10, 0x00};

struct SceneCase {
    using Record = SceneAsset;
    static constexpr KE::AssetType type = KE::AssetType::Scene;
    static void fill(Record& r) { r.referencedPaths = {"Meshes/Rock.kasset", "", kOddText}; }
    static void decode(const KAsset::Reader& in, Record& r) { decodeScene(in, r); }
    static auto fields(const Record& r) { return std::tie(r.referencedPaths, r.referencedUuids); }
};
struct ScriptCase {
    using Record = ScriptAsset;
    static constexpr KE::AssetType type = KE::AssetType::Script;
    static void fill(Record& r)
    {
        r.source = kOddText;
        r.language = KE::ScriptLanguage::Python;
    }
    static void decode(const KAsset::Reader& in, Record& r) { decodeScript(in, r); }
    static auto fields(const Record& r) { return std::tie(r.source, r.language); }
};
struct ShaderCase {
    using Record = ShaderAsset;
    static constexpr KE::AssetType type = KE::AssetType::Shader;
    static void fill(Record& r) { r.source = "void main() {}\n"; }
    static void decode(const KAsset::Reader& in, Record& r) { decodeShader(in, r); }
    static auto fields(const Record& r) { return std::tie(r.source); }
};
struct PrefabCase {
    using Record = PrefabAsset;
    static constexpr KE::AssetType type = KE::AssetType::Prefab;
    static void fill(Record& r) { r.payload = kBlob; }
    static void decode(const KAsset::Reader& in, Record& r) { decodePrefab(in, r); }
    static auto fields(const Record& r) { return std::tie(r.payload); }
};
struct WidgetCase {
    using Record = UIWidgetAsset;
    static constexpr KE::AssetType type = KE::AssetType::UIWidget;
    static void fill(Record& r)
    {
        r.treeJson = "{\"root\":{}}";
        r.graphJson = kOddText;
    }
    static void decode(const KAsset::Reader& in, Record& r) { decodeUIWidget(in, r); }
    static auto fields(const Record& r) { return std::tie(r.treeJson, r.graphJson); }
};
struct ClassCase {
    using Record = KestrixCodeClassAsset;
    static constexpr KE::AssetType type = KE::AssetType::KestrixCodeClass;
    static void fill(Record& r)
    {
        r.graphJson = "{\"nodes\":[]}";
        r.baseClass = "PlayerCharacter";
        r.componentPayload = kBlob;
    }
    static void decode(const KAsset::Reader& in, Record& r) { decodeKestrixCodeClass(in, r); }
    static auto fields(const Record& r) { return std::tie(r.graphJson, r.baseClass, r.componentPayload); }
};

// The one-text document types.
template <class R, KE::AssetType T, void (*Decode)(const KAsset::Reader&, R&)>
struct JsonCase {
    using Record = R;
    static constexpr KE::AssetType type = T;
    static void fill(Record& r) { r.json = kOddText; }
    static void decode(const KAsset::Reader& in, Record& r) { Decode(in, r); }
    static auto fields(const Record& r) { return std::tie(r.json); }
};
using InputActionCase = JsonCase<InputActionAsset, KE::AssetType::InputAction, decodeInputAction>;
using InputMapCase =
    JsonCase<InputMappingContextAsset, KE::AssetType::InputMappingContext, decodeInputMappingContext>;
using StructCase = JsonCase<StructTypeAsset, KE::AssetType::StructType, decodeStructType>;
using EnumCase = JsonCase<EnumTypeAsset, KE::AssetType::EnumType, decodeEnumType>;
using SaveGameCase = JsonCase<SaveGameTemplateAsset, KE::AssetType::SaveGameTemplate, decodeSaveGameTemplate>;
using ThemeCase = JsonCase<ThemeAsset, KE::AssetType::Theme, decodeTheme>;

template <class Case>
class DocumentChunkRoundTrip : public ::testing::Test {
};

using DocumentCases =
    ::testing::Types<SceneCase, ScriptCase, ShaderCase, PrefabCase, WidgetCase, ClassCase, InputActionCase,
                     InputMapCase, StructCase, EnumCase, SaveGameCase, ThemeCase>;
struct CaseName {
    template <class Case>
    static std::string GetName(int)
    {
        return "Type" + std::to_string(static_cast<int>(Case::type));
    }
};
TYPED_TEST_SUITE(DocumentChunkRoundTrip, DocumentCases, CaseName);

TYPED_TEST(DocumentChunkRoundTrip, RecordSurvivesAFile)
{
    using Case = TypeParam;
    typename Case::Record in;
    in.uuid = {0x1122334455667788ULL, 0x99AABBCCDDEEFF00ULL};
    in.name = "Doc";
    in.path = "Docs/Doc.kasset";
    in.type = Case::type;
    Case::fill(in);

    KAsset::Writer writer;
    ASSERT_TRUE(encodeAssetChunks(in, writer));
    ke::test::TempDir dir;
    const auto file = dir / "Doc.kasset";
    ASSERT_TRUE(writer.write(file, static_cast<uint16_t>(in.type)));

    KAsset::Reader reader;
    ASSERT_TRUE(reader.open(file));
    EXPECT_EQ(reader.header.assetType, static_cast<uint16_t>(Case::type));
    KAsset::MetaInfo meta;
    ASSERT_NE(reader.find(KAsset::kTagMeta), nullptr);
    ASSERT_TRUE(KAsset::decodeMeta(reader.find(KAsset::kTagMeta)->data, reader.header.version, meta));
    EXPECT_EQ(meta.uuid, in.uuid);
    EXPECT_EQ(meta.name, "Doc");

    typename Case::Record out;
    out.path = in.path;
    Case::decode(reader, out);
    EXPECT_EQ(Case::fields(out), Case::fields(in));
}

TYPED_TEST(DocumentChunkRoundTrip, ContainerWithoutItsChunksKeepsTheDefaults)
{
    using Case = TypeParam;
    typename Case::Record blank;
    blank.path = "Docs/Blank.kasset";
    blank.type = Case::type;
    const KAsset::Reader reader =
        ke::test::containerWith({{KAsset::kTagMeta, KAsset::encodeMeta(blank)},
                                 {KAsset::fourcc("JUNK"), ke::test::bytesOf("ignored")}},
                                Case::type);
    typename Case::Record out;
    out.path = blank.path;
    Case::decode(reader, out);
    EXPECT_EQ(Case::fields(out), Case::fields(typename Case::Record{}));
}

} // namespace
