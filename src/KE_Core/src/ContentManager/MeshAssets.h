#pragma once
// Static mesh (type 1) and skeletal mesh (type 2) asset records.

#include "ContentManager/AssetTypes.h"
#include "ContentManager/MeshSections.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct StaticMeshAsset : RuntimeAsset {
    std::string materialPath;
    KE::UUID materialUuid; // packed content: the material's id instead of its path
    std::vector<KE::MeshSection> sections;
    std::vector<float> positions;  // x, y, z per vertex
    std::vector<uint32_t> indices; // triangle list
    std::vector<float> normals;    // x, y, z per vertex
    std::vector<float> uvs;        // u, v per vertex
    // Vertex data held in `vertexData` (8 floats per vertex: position, normal,
    // uv) instead of the three separate lists.
    bool interleaved = false;
    std::vector<float> vertexData;
    uint32_t vertexCount = 0;
    std::array<float, 3> boundsMin{};
    std::array<float, 3> boundsMax{};
};

struct SkeletonJoint {
    std::string name;
    int32_t parent = -1;                 // index into the joint list; -1 for a root
    std::array<float, 16> inverseBind{}; // 4x4, columns first

    friend bool operator==(const SkeletonJoint&, const SkeletonJoint&) = default;
};

struct SkeletalMeshAsset : RuntimeAsset {
    std::string materialPath;
    KE::UUID materialUuid;
    std::vector<KE::MeshSection> sections;
    std::vector<float> positions;
    std::vector<uint32_t> indices;
    std::vector<float> normals;
    std::vector<float> uvs;
    std::vector<uint32_t> boneIndices; // 4 joint indices per vertex
    std::vector<float> boneWeights;    // 4 weights per vertex
    std::vector<SkeletonJoint> joints;
};
