// Typed getters, run-time registration and replacement, material parameters.

#include "ContentManager/ContentManager.h"

#include "ContentManager/MeshFamilyDecode.h"

#include <algorithm>
#include <utility>

// clang-format off
const StaticMeshAsset* ContentManager::getStaticMesh(KE::UUID id) const { return findIn(staticMeshes, id); }
StaticMeshAsset* ContentManager::getStaticMeshMutable(KE::UUID id) { return findIn(staticMeshes, id); }
bool ContentManager::replaceStaticMesh(KE::UUID id, StaticMeshAsset asset) { return replaceRuntimeAsset(staticMeshes, id, std::move(asset)); }

const SkeletalMeshAsset* ContentManager::getSkeletalMesh(KE::UUID id) const { return findIn(skeletalMeshes, id); }
SkeletalMeshAsset* ContentManager::getSkeletalMeshMutable(KE::UUID id) { return findIn(skeletalMeshes, id); }
KE::UUID ContentManager::registerSkeletalMesh(SkeletalMeshAsset asset) { return registerRuntimeAsset(skeletalMeshes, std::move(asset), KE::AssetType::SkeletalMesh); }

const TextureAsset* ContentManager::getTexture(KE::UUID id) const { return findIn(textures, id); }
KE::UUID ContentManager::registerTexture(TextureAsset asset) { return registerRuntimeAsset(textures, std::move(asset), KE::AssetType::Texture); }
bool ContentManager::replaceTexture(KE::UUID id, TextureAsset asset) { return replaceRuntimeAsset(textures, id, std::move(asset)); }

const MaterialAsset* ContentManager::getMaterial(KE::UUID id) const { return findIn(materials, id); }
MaterialAsset* ContentManager::getMaterialMutable(KE::UUID id) { return findIn(materials, id); }
KE::UUID ContentManager::registerMaterial(MaterialAsset asset) { return registerRuntimeAsset(materials, std::move(asset), KE::AssetType::Material); }
bool ContentManager::replaceMaterial(KE::UUID id, MaterialAsset asset) { return replaceRuntimeAsset(materials, id, std::move(asset)); }

const ScriptAsset* ContentManager::getScript(KE::UUID id) const { return findIn(scripts, id); }
KE::UUID ContentManager::registerScript(ScriptAsset asset) { return registerRuntimeAsset(scripts, std::move(asset), KE::AssetType::Script); }

const MaterialFunctionAsset* ContentManager::getMaterialFunction(KE::UUID id) const { return findIn(materialFunctions, id); }
MaterialFunctionAsset* ContentManager::getMaterialFunctionMutable(KE::UUID id) { return findIn(materialFunctions, id); }
KE::UUID ContentManager::registerMaterialFunction(MaterialFunctionAsset asset) { return registerRuntimeAsset(materialFunctions, std::move(asset), KE::AssetType::MaterialFunction); }

const UIWidgetAsset* ContentManager::getWidget(KE::UUID id) const { return findIn(widgets, id); }
UIWidgetAsset* ContentManager::getWidgetMutable(KE::UUID id) { return findIn(widgets, id); }
KE::UUID ContentManager::registerWidget(UIWidgetAsset asset) { return registerRuntimeAsset(widgets, std::move(asset), KE::AssetType::UIWidget); }

const KestrixCodeClassAsset* ContentManager::getKestrixCodeClass(KE::UUID id) const { return findIn(kestrixCodeClasses, id); }
KestrixCodeClassAsset* ContentManager::getKestrixCodeClassMutable(KE::UUID id) { return findIn(kestrixCodeClasses, id); }
KE::UUID ContentManager::registerKestrixCodeClass(KestrixCodeClassAsset asset) { return registerRuntimeAsset(kestrixCodeClasses, std::move(asset), KE::AssetType::KestrixCodeClass); }

const InputActionAsset* ContentManager::getInputAction(KE::UUID id) const { return findIn(inputActions, id); }
InputActionAsset* ContentManager::getInputActionMutable(KE::UUID id) { return findIn(inputActions, id); }
KE::UUID ContentManager::registerInputAction(InputActionAsset asset) { return registerRuntimeAsset(inputActions, std::move(asset), KE::AssetType::InputAction); }

const InputMappingContextAsset* ContentManager::getInputMappingContext(KE::UUID id) const { return findIn(inputMappingContexts, id); }
InputMappingContextAsset* ContentManager::getInputMappingContextMutable(KE::UUID id) { return findIn(inputMappingContexts, id); }
KE::UUID ContentManager::registerInputMappingContext(InputMappingContextAsset asset) { return registerRuntimeAsset(inputMappingContexts, std::move(asset), KE::AssetType::InputMappingContext); }

const ParticleGraphAsset* ContentManager::getParticleGraph(KE::UUID id) const { return findIn(particleGraphs, id); }
ParticleGraphAsset* ContentManager::getParticleGraphMutable(KE::UUID id) { return findIn(particleGraphs, id); }
KE::UUID ContentManager::registerParticleGraph(ParticleGraphAsset asset) { return registerRuntimeAsset(particleGraphs, std::move(asset), KE::AssetType::ParticleGraph); }

const AnimatorStateMachineAsset* ContentManager::getAnimatorStateMachine(KE::UUID id) const { return findIn(animatorStateMachines, id); }
AnimatorStateMachineAsset* ContentManager::getAnimatorStateMachineMutable(KE::UUID id) { return findIn(animatorStateMachines, id); }
KE::UUID ContentManager::registerAnimatorStateMachine(AnimatorStateMachineAsset asset) { return registerRuntimeAsset(animatorStateMachines, std::move(asset), KE::AssetType::AnimatorStateMachine); }

const AudioAsset* ContentManager::getAudio(KE::UUID id) const { return findIn(audios, id); }
AudioAsset* ContentManager::getAudioMutable(KE::UUID id) { return findIn(audios, id); }
KE::UUID ContentManager::registerAudio(AudioAsset asset) { return registerRuntimeAsset(audios, std::move(asset), KE::AssetType::Audio); }

const FontAsset* ContentManager::getFont(KE::UUID id) const { return findIn(fonts, id); }
const ShaderAsset* ContentManager::getShader(KE::UUID id) const { return findIn(shaders, id); }

const PrefabAsset* ContentManager::getPrefab(KE::UUID id) const { return findIn(prefabs, id); }
KE::UUID ContentManager::registerPrefab(PrefabAsset asset) { return registerRuntimeAsset(prefabs, std::move(asset), KE::AssetType::Prefab); }
bool ContentManager::replacePrefab(KE::UUID id, PrefabAsset asset) { return replaceRuntimeAsset(prefabs, id, std::move(asset)); }

const AnimationClipAsset* ContentManager::getAnimationClip(KE::UUID id) const { return findIn(animationClips, id); }
AnimationClipAsset* ContentManager::getAnimationClipMutable(KE::UUID id) { return findIn(animationClips, id); }
KE::UUID ContentManager::registerAnimationClip(AnimationClipAsset asset) { return registerRuntimeAsset(animationClips, std::move(asset), KE::AssetType::AnimationClip); }

const PropertyAnimClipAsset* ContentManager::getPropertyAnimClip(KE::UUID id) const { return findIn(propertyAnimClips, id); }
PropertyAnimClipAsset* ContentManager::getPropertyAnimClipMutable(KE::UUID id) { return findIn(propertyAnimClips, id); }
KE::UUID ContentManager::registerPropertyAnimClip(PropertyAnimClipAsset asset) { return registerRuntimeAsset(propertyAnimClips, std::move(asset), KE::AssetType::PropertyAnimClip); }

const StructTypeAsset* ContentManager::getStructType(KE::UUID id) const { return findIn(structTypes, id); }
StructTypeAsset* ContentManager::getStructTypeMutable(KE::UUID id) { return findIn(structTypes, id); }
KE::UUID ContentManager::registerStructType(StructTypeAsset asset) { return registerRuntimeAsset(structTypes, std::move(asset), KE::AssetType::StructType); }

const EnumTypeAsset* ContentManager::getEnumType(KE::UUID id) const { return findIn(enumTypes, id); }
EnumTypeAsset* ContentManager::getEnumTypeMutable(KE::UUID id) { return findIn(enumTypes, id); }
KE::UUID ContentManager::registerEnumType(EnumTypeAsset asset) { return registerRuntimeAsset(enumTypes, std::move(asset), KE::AssetType::EnumType); }

const SaveGameTemplateAsset* ContentManager::getSaveGameTemplate(KE::UUID id) const { return findIn(saveGameTemplates, id); }
SaveGameTemplateAsset* ContentManager::getSaveGameTemplateMutable(KE::UUID id) { return findIn(saveGameTemplates, id); }
KE::UUID ContentManager::registerSaveGameTemplate(SaveGameTemplateAsset asset) { return registerRuntimeAsset(saveGameTemplates, std::move(asset), KE::AssetType::SaveGameTemplate); }

const ThemeAsset* ContentManager::getTheme(KE::UUID id) const { return findIn(themes, id); }
ThemeAsset* ContentManager::getThemeMutable(KE::UUID id) { return findIn(themes, id); }
KE::UUID ContentManager::registerTheme(ThemeAsset asset) { return registerRuntimeAsset(themes, std::move(asset), KE::AssetType::Theme); }

const BoneMaskAsset* ContentManager::getBoneMask(KE::UUID id) const { return findIn(boneMasks, id); }
BoneMaskAsset* ContentManager::getBoneMaskMutable(KE::UUID id) { return findIn(boneMasks, id); }
KE::UUID ContentManager::registerBoneMask(BoneMaskAsset asset) { return registerRuntimeAsset(boneMasks, std::move(asset), KE::AssetType::BoneMask); }

const BlendSpaceAsset* ContentManager::getBlendSpace(KE::UUID id) const { return findIn(blendSpaces, id); }
BlendSpaceAsset* ContentManager::getBlendSpaceMutable(KE::UUID id) { return findIn(blendSpaces, id); }
KE::UUID ContentManager::registerBlendSpace(BlendSpaceAsset asset) { return registerRuntimeAsset(blendSpaces, std::move(asset), KE::AssetType::BlendSpace); }

const SequenceAsset* ContentManager::getSequence(KE::UUID id) const { return findIn(sequences, id); }
SequenceAsset* ContentManager::getSequenceMutable(KE::UUID id) { return findIn(sequences, id); }
KE::UUID ContentManager::registerSequence(SequenceAsset asset) { return registerRuntimeAsset(sequences, std::move(asset), KE::AssetType::Sequence); }
// clang-format on

KE::UUID ContentManager::registerStaticMesh(StaticMeshAsset asset)
{
    KE::AssetChunks::ensureMeshUVs(asset);
    return registerRuntimeAsset(staticMeshes, std::move(asset), KE::AssetType::StaticMesh);
}

namespace {

// Position of the first parameter named exactly `name`, or -1.
int paramIndex(const MaterialAsset& material, const std::string& name)
{
    const auto it = std::find(material.paramNames.begin(), material.paramNames.end(), name);
    return it == material.paramNames.end() ? -1 : static_cast<int>(it - material.paramNames.begin());
}

} // namespace

bool ContentManager::setMaterialParam(KE::UUID id, const std::string& name, const float* values,
                                      int32_t count)
{
    if (!values || count < 1)
        return false;
    MaterialAsset* material = getMaterialMutable(id);
    if (!material)
        return false;
    const int i = paramIndex(*material, name);
    if (i < 0)
        return false;
    const size_t first = static_cast<size_t>(i) * 4;
    if (material->paramValues.size() < first + 4)
        material->paramValues.resize(first + 4, 0.0f);
    std::copy_n(values, std::min(count, 4), material->paramValues.begin() + static_cast<ptrdiff_t>(first));
    return true;
}

bool ContentManager::getMaterialParam(KE::UUID id, const std::string& name, float* out4) const
{
    const MaterialAsset* material = getMaterial(id);
    if (!material || !out4)
        return false;
    const int i = paramIndex(*material, name);
    if (i < 0)
        return false;
    for (size_t k = 0; k < 4; ++k) {
        const size_t at = static_cast<size_t>(i) * 4 + k;
        out4[k] = at < material->paramValues.size() ? material->paramValues[at] : 0.0f;
    }
    return true;
}
