// Every typed store's family of members on its main path: registration,
// the getter, the mutable getter and the replacement where the store has them.

#include "ContentManager/ContentManager.h"

#include <gtest/gtest.h>

#include <string>

namespace {

template <class T>
struct Family {
    KE::UUID (ContentManager::*add)(T);
    const T* (ContentManager::*get)(KE::UUID) const;
    T* (ContentManager::*edit)(KE::UUID) = nullptr;
    bool (ContentManager::*replace)(KE::UUID, T) = nullptr;
};

template <class T>
void checkFamily(KE::AssetType type, const Family<T>& family)
{
    SCOPED_TRACE(static_cast<int>(type));
    ContentManager cm;
    T record;
    record.uuid = {500, static_cast<uint64_t>(type)};
    record.name = "Named";
    record.path = "Family/" + std::to_string(static_cast<int>(type)) + ".kasset";
    const KE::UUID id = (cm.*family.add)(record);
    EXPECT_EQ(id, record.uuid);
    const T* stored = (cm.*family.get)(id);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->type, type);
    EXPECT_EQ(cm.assetType(id), type);
    EXPECT_EQ(cm.idForPath(record.path), id);
    EXPECT_EQ((cm.*family.get)(KE::UUID{500, 999}), nullptr);

    if (family.edit) {
        T* editable = (cm.*family.edit)(id);
        ASSERT_EQ(editable, stored);
        editable->sourceFile = "/edited";
        EXPECT_EQ((cm.*family.get)(id)->sourceFile, "/edited");
    }
    if (family.replace) {
        T other;
        other.name = "Other";
        other.sourceFile = "/replaced";
        EXPECT_TRUE((cm.*family.replace)(id, other));
        EXPECT_EQ((cm.*family.get)(id)->sourceFile, "/replaced");
        EXPECT_EQ((cm.*family.get)(id)->name, "Named"); // identity is kept
        EXPECT_EQ((cm.*family.get)(id)->path, record.path);
        EXPECT_FALSE((cm.*family.replace)(KE::UUID{500, 999}, other));
    }
}

TEST(ContentManagerStoreFamilyTest, EveryFamilyRegistersResolvesEditsAndReplaces)
{
    using CM = ContentManager;
    using T = KE::AssetType;
    checkFamily<StaticMeshAsset>(T::StaticMesh, {&CM::registerStaticMesh, &CM::getStaticMesh,
                                                 &CM::getStaticMeshMutable, &CM::replaceStaticMesh});
    checkFamily<SkeletalMeshAsset>(
        T::SkeletalMesh, {&CM::registerSkeletalMesh, &CM::getSkeletalMesh, &CM::getSkeletalMeshMutable});
    checkFamily<TextureAsset>(T::Texture,
                              {&CM::registerTexture, &CM::getTexture, nullptr, &CM::replaceTexture});
    checkFamily<MaterialAsset>(T::Material, {&CM::registerMaterial, &CM::getMaterial, &CM::getMaterialMutable,
                                             &CM::replaceMaterial});
    checkFamily<ScriptAsset>(T::Script, {&CM::registerScript, &CM::getScript});
    checkFamily<MaterialFunctionAsset>(
        T::MaterialFunction,
        {&CM::registerMaterialFunction, &CM::getMaterialFunction, &CM::getMaterialFunctionMutable});
    checkFamily<UIWidgetAsset>(T::UIWidget, {&CM::registerWidget, &CM::getWidget, &CM::getWidgetMutable});
    checkFamily<KestrixCodeClassAsset>(
        T::KestrixCodeClass,
        {&CM::registerKestrixCodeClass, &CM::getKestrixCodeClass, &CM::getKestrixCodeClassMutable});
    checkFamily<InputActionAsset>(
        T::InputAction, {&CM::registerInputAction, &CM::getInputAction, &CM::getInputActionMutable});
    checkFamily<InputMappingContextAsset>(
        T::InputMappingContext,
        {&CM::registerInputMappingContext, &CM::getInputMappingContext, &CM::getInputMappingContextMutable});
    checkFamily<ParticleGraphAsset>(
        T::ParticleGraph, {&CM::registerParticleGraph, &CM::getParticleGraph, &CM::getParticleGraphMutable});
    checkFamily<AnimatorStateMachineAsset>(T::AnimatorStateMachine,
                                           {&CM::registerAnimatorStateMachine, &CM::getAnimatorStateMachine,
                                            &CM::getAnimatorStateMachineMutable});
    checkFamily<AudioAsset>(T::Audio, {&CM::registerAudio, &CM::getAudio, &CM::getAudioMutable});
    checkFamily<PrefabAsset>(T::Prefab, {&CM::registerPrefab, &CM::getPrefab, nullptr, &CM::replacePrefab});
    checkFamily<AnimationClipAsset>(
        T::AnimationClip, {&CM::registerAnimationClip, &CM::getAnimationClip, &CM::getAnimationClipMutable});
    checkFamily<PropertyAnimClipAsset>(
        T::PropertyAnimClip,
        {&CM::registerPropertyAnimClip, &CM::getPropertyAnimClip, &CM::getPropertyAnimClipMutable});
    checkFamily<StructTypeAsset>(T::StructType,
                                 {&CM::registerStructType, &CM::getStructType, &CM::getStructTypeMutable});
    checkFamily<EnumTypeAsset>(T::EnumType,
                               {&CM::registerEnumType, &CM::getEnumType, &CM::getEnumTypeMutable});
    checkFamily<SaveGameTemplateAsset>(
        T::SaveGameTemplate,
        {&CM::registerSaveGameTemplate, &CM::getSaveGameTemplate, &CM::getSaveGameTemplateMutable});
    checkFamily<ThemeAsset>(T::Theme, {&CM::registerTheme, &CM::getTheme, &CM::getThemeMutable});
    checkFamily<BoneMaskAsset>(T::BoneMask,
                               {&CM::registerBoneMask, &CM::getBoneMask, &CM::getBoneMaskMutable});
    checkFamily<BlendSpaceAsset>(T::BlendSpace,
                                 {&CM::registerBlendSpace, &CM::getBlendSpace, &CM::getBlendSpaceMutable});
    checkFamily<SequenceAsset>(T::Sequence,
                               {&CM::registerSequence, &CM::getSequence, &CM::getSequenceMutable});
}

} // namespace
