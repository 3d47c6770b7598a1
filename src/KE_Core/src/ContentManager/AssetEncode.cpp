#include "ContentManager/AssetEncode.h"

#include "ContentManager/AssetChunkFamilies.h"
#include "ContentManager/KAssetMeta.h"
#include "ContentManager/KAssetWriter.h"

using KE::AssetType;

bool encodeAssetChunks(const RuntimeAsset& asset, KAsset::Writer& writer)
{
    writer.addChunk(KAsset::kTagMeta, KAsset::encodeMeta(asset));
    switch (asset.type) {
    case AssetType::StaticMesh:
    case AssetType::SkeletalMesh:
    case AssetType::Texture:
    case AssetType::Material:
    case AssetType::MaterialFunction:
    case AssetType::ParticleGraph:
        return KE::AssetChunks::encodeMeshFamily(asset, writer);
    case AssetType::Audio:
    case AssetType::Font:
    case AssetType::AnimationClip:
    case AssetType::PropertyAnimClip:
    case AssetType::AnimatorStateMachine:
    case AssetType::BoneMask:
    case AssetType::BlendSpace:
    case AssetType::Sequence:
        return KE::AssetChunks::encodeMediaFamily(asset, writer);
    case AssetType::Scene:
    case AssetType::Script:
    case AssetType::Shader:
    case AssetType::Prefab:
    case AssetType::UIWidget:
    case AssetType::KestrixCodeClass:
    case AssetType::InputAction:
    case AssetType::InputMappingContext:
    case AssetType::StructType:
    case AssetType::EnumType:
    case AssetType::SaveGameTemplate:
    case AssetType::Theme:
        return KE::AssetChunks::encodeDocumentFamily(asset, writer);
    case AssetType::None:
        break;
    }
    return false;
}
