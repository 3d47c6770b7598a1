// Parsing an opened container into a record and registering it: the one
// place every load ends.

#include "ContentManager/ContentManager.h"

#include "ContentManager/DocumentFamilyDecode.h"
#include "ContentManager/KAssetMeta.h"
#include "ContentManager/KAssetReader.h"
#include "ContentManager/MediaFamilyDecode.h"
#include "ContentManager/MeshFamilyDecode.h"
#include "Diagnostics/EngineProfiler.h"
#include "Diagnostics/Log.h"

#include <exception>
#include <filesystem>
#include <optional>
#include <system_error>

namespace AC = KE::AssetChunks;

namespace {

// Only imported types keep the source file their META names.
bool keepsSourceFile(KE::AssetType type)
{
    switch (type) {
    case KE::AssetType::StaticMesh:
    case KE::AssetType::SkeletalMesh:
    case KE::AssetType::Texture:
    case KE::AssetType::Material:
    case KE::AssetType::Audio:
    case KE::AssetType::Font:
    case KE::AssetType::AnimationClip:
        return true;
    default:
        return false;
    }
}

struct CommonFields {
    KE::UUID uuid;
    std::string name;
    std::string path;
    KE::AssetType type = KE::AssetType::None;
    std::string sourceFile;
};

// Builds the record in a local value and inserts it only once it decoded, so
// a refused record leaves no trace in the store. `decode` fills the type's
// fields and answers whether the record may be registered.
template <class T, class Decode>
std::optional<SlotHandle> buildInto(SlotMap<T>& store, const CommonFields& common, Decode&& decode)
{
    T record;
    record.uuid = common.uuid;
    record.name = common.name;
    record.path = common.path;
    record.type = common.type;
    record.sourceFile = common.sourceFile;
    if (!decode(record))
        return std::nullopt;
    return store.insert(std::move(record));
}

// Adapts a decoder that always succeeds.
template <class T>
auto lenient(void (*decoder)(const KAsset::Reader&, T&), const KAsset::Reader& reader)
{
    return [decoder, &reader](T& record) {
        decoder(reader, record);
        return true;
    };
}

} // namespace

KE::AssetType ContentManager::sniffAssetTypeFromFile(const std::filesystem::path& path) const
{
    uint16_t type = 0;
    return KAsset::readAssetTypeFromFile(path, type) ? KE::AssetType(type) : KE::AssetType::None;
}

KE::UUID ContentManager::parseAndRegisterAsset(const std::string& contentPath, const std::string& filePath,
                                               const KAsset::Reader& reader)
{
    ProfileScope profile("ParseAndRegisterAsset");
    if (reader.chunks.empty())
        return {};
    const uint16_t version = reader.header.version;
    const KAsset::Reader::Chunk* metaChunk = reader.find(KAsset::kTagMeta);
    if (!metaChunk)
        return {};
    KAsset::MetaInfo meta;
    if (!KAsset::decodeMeta(metaChunk->data, version, meta))
        return {};
    if (meta.uuid.isNull()) {
        meta.uuid = KE::UUID::generate();
        KE_LOG(Asset, Warning,
               "ContentManager: asset has no persisted UUID (pre-v2 file), generated transient id: %s",
               contentPath.c_str());
    }

    const auto type = static_cast<KE::AssetType>(reader.header.assetType);
    if (!KE::isValidAssetType(type))
        return {};
    const CommonFields common{meta.uuid, meta.name, contentPath, type,
                              keepsSourceFile(type) ? meta.sourceFile : std::string()};

    std::optional<SlotHandle> handle;
    try {
        switch (type) {
        case KE::AssetType::StaticMesh:
            handle = buildInto(staticMeshes, common, lenient(&AC::decodeStaticMesh, reader));
            break;
        case KE::AssetType::SkeletalMesh:
            handle = buildInto(skeletalMeshes, common, lenient(&AC::decodeSkeletalMesh, reader));
            break;
        case KE::AssetType::Texture:
            handle = buildInto(textures, common, lenient(&AC::decodeTexture, reader));
            break;
        case KE::AssetType::Material:
            handle = buildInto(materials, common, lenient(&AC::decodeMaterial, reader));
            break;
        case KE::AssetType::Scene:
            handle = buildInto(scenes, common, lenient(&AC::decodeScene, reader));
            break;
        case KE::AssetType::Script:
            handle = buildInto(scripts, common, lenient(&AC::decodeScript, reader));
            break;
        case KE::AssetType::Audio:
            handle = buildInto(audios, common, lenient(&AC::decodeAudio, reader));
            break;
        case KE::AssetType::Font:
            handle = buildInto(fonts, common, lenient(&AC::decodeFont, reader));
            break;
        case KE::AssetType::Shader:
            handle = buildInto(shaders, common, lenient(&AC::decodeShader, reader));
            break;
        case KE::AssetType::Prefab:
            handle = buildInto(prefabs, common, lenient(&AC::decodePrefab, reader));
            break;
        case KE::AssetType::AnimationClip:
            handle = buildInto(animationClips, common, lenient(&AC::decodeAnimationClip, reader));
            break;
        case KE::AssetType::PropertyAnimClip:
            handle = buildInto(propertyAnimClips, common, lenient(&AC::decodePropertyAnimClip, reader));
            break;
        case KE::AssetType::MaterialFunction:
            handle = buildInto(materialFunctions, common, lenient(&AC::decodeMaterialFunction, reader));
            break;
        case KE::AssetType::UIWidget:
            handle = buildInto(widgets, common, lenient(&AC::decodeUIWidget, reader));
            break;
        case KE::AssetType::KestrixCodeClass:
            handle = buildInto(kestrixCodeClasses, common, lenient(&AC::decodeKestrixCodeClass, reader));
            break;
        case KE::AssetType::InputAction:
            handle = buildInto(inputActions, common, lenient(&AC::decodeInputAction, reader));
            break;
        case KE::AssetType::InputMappingContext:
            handle = buildInto(inputMappingContexts, common, lenient(&AC::decodeInputMappingContext, reader));
            break;
        case KE::AssetType::ParticleGraph:
            handle = buildInto(particleGraphs, common, lenient(&AC::decodeParticleGraph, reader));
            break;
        case KE::AssetType::AnimatorStateMachine:
            handle =
                buildInto(animatorStateMachines, common, lenient(&AC::decodeAnimatorStateMachine, reader));
            break;
        case KE::AssetType::StructType:
            handle = buildInto(structTypes, common, lenient(&AC::decodeStructType, reader));
            break;
        case KE::AssetType::EnumType:
            handle = buildInto(enumTypes, common, lenient(&AC::decodeEnumType, reader));
            break;
        case KE::AssetType::SaveGameTemplate:
            handle = buildInto(saveGameTemplates, common, lenient(&AC::decodeSaveGameTemplate, reader));
            break;
        case KE::AssetType::Theme:
            handle = buildInto(themes, common, lenient(&AC::decodeTheme, reader));
            break;
        case KE::AssetType::BoneMask:
            handle = buildInto(boneMasks, common, lenient(&AC::decodeBoneMask, reader));
            break;
        case KE::AssetType::BlendSpace:
            handle = buildInto(blendSpaces, common, lenient(&AC::decodeBlendSpace, reader));
            break;
        case KE::AssetType::Sequence:
            handle = buildInto(sequences, common, [&reader](SequenceAsset& record) {
                return AC::decodeSequence(reader, record);
            });
            break;
        case KE::AssetType::None:
            break;
        }
    } catch (const std::exception& e) {
        // A decoder that runs out of memory (or meets anything else it cannot
        // handle) refuses the asset rather than taking the caller down.
        KE_LOG(Asset, Error, "Asset '%s' could not be decoded (%s) — it was not loaded", contentPath.c_str(),
               e.what());
        return {};
    }
    if (!handle)
        return {};

    const KE::UUID id = meta.uuid;
    handleById[id] = *handle;
    typeById[id] = type;
    idByPath[contentPath] = id;
    if (!filePath.empty()) {
        std::error_code ec;
        const auto time = std::filesystem::last_write_time(filePath, ec);
        if (!ec)
            writeTimeByPath[contentPath] = time;
    }
    if (type == KE::AssetType::Material) {
        // An instance takes its parameters from its parent chain; a master with
        // a graph but no compiled variants gets its code generated from it.
        const MaterialAsset* material = getMaterial(id);
        if (material && !material->parentPath.empty())
            syncMaterialInstance(id);
        else if (material && !material->graphJson.empty() && material->shaderVariants.empty() &&
                 graphFunctionsReady(material->graphJson))
            regenerateMaterialFromGraph(id);
    }
    prefetchRemoteReferences(id);
    return id;
}
