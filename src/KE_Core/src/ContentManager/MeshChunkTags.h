#pragma once
// Chunk tags of the mesh, texture, material, material function and particle
// graph asset types.

#include "ContentManager/KAssetFormat.h"

namespace KAsset {

inline constexpr uint32_t kTagMeshMaterial = fourcc("MREF");     // string: the mesh's material path
inline constexpr uint32_t kTagMeshMaterialUuid = fourcc("MRFU"); // UUID, added when packing
inline constexpr uint32_t kTagMeshSections = fourcc("MSEC");
inline constexpr uint32_t kTagIndices = fourcc("INDX");
inline constexpr uint32_t kTagInterleavedVertices = fourcc("MVBO");
inline constexpr uint32_t kTagPositions = fourcc("VERT");
inline constexpr uint32_t kTagNormals = fourcc("NORM");
inline constexpr uint32_t kTagUVs = fourcc("TEXC");
inline constexpr uint32_t kTagBoneIndices = fourcc("BONE");
inline constexpr uint32_t kTagBoneWeights = fourcc("BWGT");
inline constexpr uint32_t kTagSkeleton = fourcc("SKEL");
inline constexpr uint32_t kTagTextureInfo = fourcc("TXMI");
inline constexpr uint32_t kTagPixels = fourcc("PIXL");
inline constexpr uint32_t kTagMaterial = fourcc("MTRL");
inline constexpr uint32_t kTagMaterialUuids = fourcc("MTLU"); // added when packing
inline constexpr uint32_t kTagMaterialShaders = fourcc("PSHD");
inline constexpr uint32_t kTagMaterialFunctionGraph = fourcc("MGRF");
inline constexpr uint32_t kTagParticleGraph = fourcc("PTGR");
inline constexpr uint32_t kTagParticleShaders = fourcc("PPSD");

} // namespace KAsset
