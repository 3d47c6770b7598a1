#pragma once
// The asset types of the engine and the common head of every asset record.

#include "Platform/UUID.h"

#include <cstdint>
#include <string>

namespace KE {

// Stored as a u16 in the container header; 0 means "no type".
enum class AssetType : uint32_t {
    None = 0,
    StaticMesh = 1,
    SkeletalMesh = 2,
    Texture = 3,
    Material = 4,
    Scene = 5,
    Script = 6,
    Audio = 7,
    Font = 8,
    Shader = 9,
    Prefab = 10,
    AnimationClip = 11,
    PropertyAnimClip = 12,
    MaterialFunction = 13,
    UIWidget = 14,
    KestrixCodeClass = 15,
    InputAction = 16,
    InputMappingContext = 17,
    ParticleGraph = 18,
    AnimatorStateMachine = 19,
    StructType = 20,
    EnumType = 21,
    SaveGameTemplate = 22,
    Theme = 23,
    BoneMask = 24,
    BlendSpace = 25,
    Sequence = 26,
};

inline constexpr uint32_t kAssetTypeCount = 26;

// True for the 26 real types (1 to 26).
constexpr bool isValidAssetType(uint32_t value)
{
    return value >= 1 && value <= kAssetTypeCount;
}
constexpr bool isValidAssetType(AssetType type)
{
    return isValidAssetType(static_cast<uint32_t>(type));
}

} // namespace KE

// The common head of every asset record; each per-type record derives from it
// and adds its own fields. Records are copied and moved as plain values; the
// virtual destructor lets a record be owned and inspected through this base.
struct RuntimeAsset {
    KE::UUID uuid;
    std::string name;
    std::string path; // content path, relative to the content root
    KE::AssetType type = KE::AssetType::None;
    std::string sourceFile; // the imported source file; empty when there is none

    RuntimeAsset() = default;
    RuntimeAsset(const RuntimeAsset&) = default;
    RuntimeAsset(RuntimeAsset&&) = default;
    RuntimeAsset& operator=(const RuntimeAsset&) = default;
    RuntimeAsset& operator=(RuntimeAsset&&) = default;
    virtual ~RuntimeAsset() = default;
};
