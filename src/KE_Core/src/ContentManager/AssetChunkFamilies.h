#pragma once
// The per-family chunk encoders that encodeAssetChunks dispatches to. Each adds
// the chunks of a record of one of its types (after META, which the caller has
// already added) and returns false for a type it does not handle.

#include "ContentManager/AssetTypes.h"

namespace KAsset {
class Writer;
}

namespace KE::AssetChunks {

// StaticMesh, SkeletalMesh, Texture, Material, MaterialFunction, ParticleGraph.
bool encodeMeshFamily(const RuntimeAsset& asset, KAsset::Writer& writer);
// Audio, Font, AnimationClip, PropertyAnimClip, AnimatorStateMachine, BoneMask,
// BlendSpace, Sequence.
bool encodeMediaFamily(const RuntimeAsset& asset, KAsset::Writer& writer);
// Scene, Script, Shader, Prefab, UIWidget, KestrixCodeClass, InputAction,
// InputMappingContext, StructType, EnumType, SaveGameTemplate, Theme.
bool encodeDocumentFamily(const RuntimeAsset& asset, KAsset::Writer& writer);

} // namespace KE::AssetChunks
