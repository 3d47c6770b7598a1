#pragma once
// Decoders of the mesh family (static and skeletal meshes, textures,
// materials, material functions and particle graphs): each fills a fresh
// record from the first chunk of each of its tags. Call them after the
// record's common fields are set: the one warning names the asset by `path`.
//
// Decoding never fails. A missing chunk leaves its fields at the record's
// defaults; inside a chunk values are read in order by the rules of
// KAsset::ChunkCursor, so a short or damaged payload leaves later fields at
// their defaults.

#include "ContentManager/KAssetReader.h"
#include "ContentManager/MaterialAssets.h"
#include "ContentManager/MeshAssets.h"
#include "ContentManager/ParticleGraphAsset.h"
#include "ContentManager/TextureAsset.h"

namespace KE::AssetChunks {

// MREF, MRFU, INDX, then either MVBO (interleaved vertices; VERT, NORM and
// TEXC are then ignored) or VERT, NORM, TEXC with computed bounds and
// generated UVs; then the section table.
void decodeStaticMesh(const KAsset::Reader& reader, StaticMeshAsset& out);
// MREF, MRFU, VERT, INDX, NORM, TEXC, BONE, BWGT, SKEL and the section table;
// no bounds, no generated UVs.
void decodeSkeletalMesh(const KAsset::Reader& reader, SkeletalMeshAsset& out);
// TXMI (mip and layer counts of 0 read as 1) and PIXL.
void decodeTexture(const KAsset::Reader& reader, TextureAsset& out);
// MTRL, MTLU and PSHD.
void decodeMaterial(const KAsset::Reader& reader, MaterialAsset& out);
void decodeMaterialFunction(const KAsset::Reader& reader, MaterialFunctionAsset& out);
void decodeParticleGraph(const KAsset::Reader& reader, ParticleGraphAsset& out);

// Gives a static mesh planar UVs when it lacks exactly two per vertex:
// projected along the dominant axis of each normal when there is one normal
// per vertex, else (x, y); 0.5 is added to both. Meshes with fewer than one
// whole position are left alone.
void ensureMeshUVs(StaticMeshAsset& mesh);

} // namespace KE::AssetChunks
