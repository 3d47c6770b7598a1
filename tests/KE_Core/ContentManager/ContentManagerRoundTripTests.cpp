// Every asset type saved through the content manager and loaded back: the
// record lands in its own store and re-encodes to the same bytes.

#include "ContentManagerTestSupport.h"

#include <functional>
#include <memory>

namespace {

using ke::test::ContentTest;

template <class T>
std::unique_ptr<RuntimeAsset> record(KE::AssetType type, const std::function<void(T&)>& fill)
{
    auto r = std::make_unique<T>();
    r->type = type;
    r->uuid = {100, static_cast<uint64_t>(type)};
    r->name = "Asset" + std::to_string(static_cast<int>(type));
    r->path = "RoundTrip/" + r->name + ".kasset";
    fill(*r);
    return r;
}

std::vector<std::unique_ptr<RuntimeAsset>> everyType()
{
    using T = KE::AssetType;
    std::vector<std::unique_ptr<RuntimeAsset>> all;
    all.push_back(record<StaticMeshAsset>(T::StaticMesh, [](auto& r) {
        r.sourceFile = "/src/mesh.fbx";
        r.materialPath = "M.kasset";
        r.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        r.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1};
        r.uvs = {0, 0, 1, 0, 0, 1};
        r.indices = {0, 1, 2};
        r.sections = {{0, 3, "M.kasset", {}}};
    }));
    all.push_back(record<SkeletalMeshAsset>(T::SkeletalMesh, [](auto& r) {
        r.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        r.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1};
        r.uvs = {0, 0, 1, 0, 0, 1};
        r.indices = {0, 1, 2};
        r.sections = {{0, 3, "M.kasset", {}}};
        r.boneIndices = {0, 0, 0, 0};
        r.boneWeights = {1, 0, 0, 0};
        SkeletonJoint joint;
        joint.name = "root";
        joint.inverseBind[0] = 1;
        r.joints = {joint};
    }));
    all.push_back(record<TextureAsset>(T::Texture, [](auto& r) {
        r.sourceFile = "/src/t.png";
        r.width = 2;
        r.height = 1;
        r.channels = 4;
        r.srgb = true;
        r.pixels = {1, 2, 3, 4, 5, 6, 7, 8};
    }));
    all.push_back(record<MaterialAsset>(T::Material, [](auto& r) {
        r.texturePaths = {"T.kasset"};
        r.baseColor = {0.25f, 0.5f, 0.75f};
        r.roughness = 0.3f;
        r.paramNames = {"Tint"};
        r.paramValues = {1, 2, 3, 4};
        r.paramKinds = {1};
    }));
    all.push_back(record<SceneAsset>(T::Scene, [](auto& r) {
        r.referencedPaths = {"A.kasset", "B.kasset"};
    }));
    all.push_back(record<ScriptAsset>(T::Script, [](auto& r) {
        r.source = "print('hi')";
        r.language = KE::ScriptLanguage::Python;
    }));
    all.push_back(record<AudioAsset>(T::Audio, [](auto& r) {
        r.sampleRate = 44100;
        r.channels = 2;
        r.data = {1, 0, 2, 0};
    }));
    all.push_back(record<FontAsset>(T::Font, [](auto& r) {
        r.faceData = {0, 1, 0, 0};
        r.pixelSize = 32;
    }));
    all.push_back(record<ShaderAsset>(T::Shader, [](auto& r) { r.source = "void main() {}"; }));
    all.push_back(record<PrefabAsset>(T::Prefab, [](auto& r) { r.payload = {0xa1, 0x61, 0x78, 0x01}; }));
    all.push_back(record<AnimationClipAsset>(T::AnimationClip, [](auto& r) {
        r.duration = 2.0f;
        r.channels = {{1, 0, {0.0f, 1.0f}, {0, 0, 0, 1, 1, 1}}};
        r.notifies = {{"Step", 0.5f, 0.0f}};
        r.rootMotion = false;
    }));
    all.push_back(record<PropertyAnimClipAsset>(T::PropertyAnimClip, [](auto& r) {
        r.duration = 1.0f;
        r.channels = {{PropTarget::Opacity, {0.0f, 1.0f}, {0.0f, 1.0f}}};
    }));
    all.push_back(
        record<MaterialFunctionAsset>(T::MaterialFunction, [](auto& r) { r.graphJson = "{\"nodes\":[]}"; }));
    all.push_back(record<UIWidgetAsset>(T::UIWidget, [](auto& r) {
        r.treeJson = "{\"root\":{}}";
        r.graphJson = "{}";
    }));
    all.push_back(record<KestrixCodeClassAsset>(T::KestrixCodeClass, [](auto& r) {
        r.graphJson = "{}";
        r.baseClass = "Actor";
        r.componentPayload = {9, 8, 7};
    }));
    all.push_back(record<InputActionAsset>(T::InputAction, [](auto& r) { r.json = "{\"kind\":1}"; }));
    all.push_back(
        record<InputMappingContextAsset>(T::InputMappingContext, [](auto& r) { r.json = "{\"m\":[]}"; }));
    all.push_back(
        record<ParticleGraphAsset>(T::ParticleGraph, [](auto& r) { r.graphJson = "{\"emitters\":[]}"; }));
    all.push_back(record<AnimatorStateMachineAsset>(T::AnimatorStateMachine, [](auto& r) {
        r.json = "{\"states\":[]}";
        r.syncJson = "{\"sync\":1}";
    }));
    all.push_back(record<StructTypeAsset>(T::StructType, [](auto& r) { r.json = "{\"fields\":[]}"; }));
    all.push_back(record<EnumTypeAsset>(T::EnumType, [](auto& r) { r.json = "{\"entries\":[]}"; }));
    all.push_back(
        record<SaveGameTemplateAsset>(T::SaveGameTemplate, [](auto& r) { r.json = "{\"fields\":[]}"; }));
    all.push_back(record<ThemeAsset>(T::Theme, [](auto& r) { r.json = "{\"accent\":[1,0,0]}"; }));
    all.push_back(record<BoneMaskAsset>(T::BoneMask, [](auto& r) { r.json = "{\"bones\":[\"spine\"]}"; }));
    all.push_back(record<BlendSpaceAsset>(T::BlendSpace, [](auto& r) { r.json = "{\"samples\":[]}"; }));
    all.push_back(record<SequenceAsset>(T::Sequence, [](auto& r) {
        r.duration = 4.0f;
        r.frameRate = 24.0f;
        r.bindings = {{0, "Hero", {5, 6}}};
    }));
    return all;
}

// The loaded record of the id, through the getter of its type.
const RuntimeAsset* loaded(const ContentManager& cm, KE::AssetType type, KE::UUID id)
{
    using T = KE::AssetType;
    switch (type) {
    case T::StaticMesh:
        return cm.getStaticMesh(id);
    case T::SkeletalMesh:
        return cm.getSkeletalMesh(id);
    case T::Texture:
        return cm.getTexture(id);
    case T::Material:
        return cm.getMaterial(id);
    case T::Scene:
        return cm.scenes.resolve(cm.handleById.at(id));
    case T::Script:
        return cm.getScript(id);
    case T::Audio:
        return cm.getAudio(id);
    case T::Font:
        return cm.getFont(id);
    case T::Shader:
        return cm.getShader(id);
    case T::Prefab:
        return cm.getPrefab(id);
    case T::AnimationClip:
        return cm.getAnimationClip(id);
    case T::PropertyAnimClip:
        return cm.getPropertyAnimClip(id);
    case T::MaterialFunction:
        return cm.getMaterialFunction(id);
    case T::UIWidget:
        return cm.getWidget(id);
    case T::KestrixCodeClass:
        return cm.getKestrixCodeClass(id);
    case T::InputAction:
        return cm.getInputAction(id);
    case T::InputMappingContext:
        return cm.getInputMappingContext(id);
    case T::ParticleGraph:
        return cm.getParticleGraph(id);
    case T::AnimatorStateMachine:
        return cm.getAnimatorStateMachine(id);
    case T::StructType:
        return cm.getStructType(id);
    case T::EnumType:
        return cm.getEnumType(id);
    case T::SaveGameTemplate:
        return cm.getSaveGameTemplate(id);
    case T::Theme:
        return cm.getTheme(id);
    case T::BoneMask:
        return cm.getBoneMask(id);
    case T::BlendSpace:
        return cm.getBlendSpace(id);
    case T::Sequence:
        return cm.getSequence(id);
    case T::None:
        break;
    }
    return nullptr;
}

std::vector<uint8_t> encoded(const RuntimeAsset& asset)
{
    KAsset::Writer writer;
    EXPECT_TRUE(encodeAssetChunks(asset, writer));
    return writer.toBytes(static_cast<uint16_t>(asset.type));
}

TEST_F(ContentTest, EveryAssetTypeSavesAndLoadsBackEqual)
{
    const auto assets = everyType();
    ASSERT_EQ(assets.size(), 26u);
    {
        ContentManager writer(contentDir().string());
        for (const auto& asset : assets)
            ASSERT_TRUE(writer.saveAsset(*asset)) << asset->name;
    }
    ContentManager cm(contentDir().string());
    EXPECT_EQ(cm.scanContentDirectory(), 26u);
    for (const auto& asset : assets) {
        SCOPED_TRACE(asset->name);
        ASSERT_EQ(cm.loadAsset(asset->path), asset->uuid);
        EXPECT_EQ(cm.assetType(asset->uuid), asset->type);
        const RuntimeAsset* back = loaded(cm, asset->type, asset->uuid);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->name, asset->name);
        EXPECT_EQ(back->path, asset->path);
        EXPECT_EQ(encoded(*back), encoded(*asset));
        // No other getter answers for the id.
        const KE::AssetType other =
            asset->type == KE::AssetType::Texture ? KE::AssetType::Theme : KE::AssetType::Texture;
        EXPECT_EQ(loaded(cm, other, asset->uuid), nullptr);
    }
}

} // namespace
