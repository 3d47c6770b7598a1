#include "Kpak/PackRewrite.h"

#include "ContentManager/AssetTypes.h"
#include "ContentManager/DocumentChunkTags.h"
#include "ContentManager/KAssetReader.h"
#include "ContentManager/MeshChunkTags.h"
#include "ContentManager/MeshSections.h"
#include "Kpak/PackRewriteDetail.h"

namespace Kpak {

namespace {

using KAsset::Bytes;
using KAsset::Reader;
using KAsset::Writer;
using KE::AssetType;

bool rewritten(AssetType type)
{
    return type == AssetType::StaticMesh || type == AssetType::SkeletalMesh || type == AssetType::Material ||
           type == AssetType::Scene || type == AssetType::ParticleGraph;
}

void rewriteMeshChunk(Reader::Chunk& chunk, detail::PathResolver& resolve, Writer& out)
{
    if (chunk.tag == KAsset::kTagMeshSections) {
        std::vector<KE::MeshSection> sections;
        if (!KE::decodeMeshSections(chunk.data, sections)) {
            out.addChunk(chunk.tag, std::move(chunk.data));
            return;
        }
        for (KE::MeshSection& section : sections) {
            section.materialId = resolve(section.materialPath);
            section.materialPath.clear();
        }
        out.addChunk(chunk.tag, KE::encodeMeshSections(sections));
    } else if (chunk.tag == KAsset::kTagMeshMaterial) {
        uint64_t offset = 0;
        std::string path;
        Reader::readString(chunk.data, offset, path);
        Bytes id;
        Writer::appendUUID(id, resolve(path));
        out.addChunk(KAsset::kTagMeshMaterialUuid, std::move(id));
    } else {
        out.addChunk(chunk.tag, std::move(chunk.data));
    }
}

void rewriteSceneChunk(Reader::Chunk& chunk, detail::PathResolver& resolve, Writer& out)
{
    if (chunk.tag != KAsset::kTagSceneRefs) {
        out.addChunk(chunk.tag, std::move(chunk.data));
        return;
    }
    uint64_t offset = 0;
    std::vector<std::string> paths;
    Reader::readVec(chunk.data, offset, paths);
    std::vector<KE::UUID> ids;
    ids.reserve(paths.size());
    for (const std::string& path : paths)
        ids.push_back(resolve(path));
    Bytes payload;
    Writer::appendVec(payload, ids);
    out.addChunk(KAsset::kTagSceneRefUuids, std::move(payload));
}

void rewriteParticleChunk(Reader::Chunk& chunk, const PackSettings& settings, Writer& out)
{
    const bool bake =
        chunk.tag == KAsset::kTagParticleGraph && settings.shaderTarget != 0 && settings.bakeParticleShader;
    std::string text;
    if (bake)
        text.assign(chunk.data.begin(), chunk.data.end());
    out.addChunk(chunk.tag, std::move(chunk.data));
    if (bake) {
        Bytes shaders = settings.bakeParticleShader(text, settings.shaderTarget);
        if (!shaders.empty())
            out.addChunk(KAsset::kTagParticleShaders, std::move(shaders));
    }
}

} // namespace

std::vector<uint8_t> rewriteRefsForPack(const std::vector<uint8_t>& bytes, const PackPathMap& paths,
                                        const PackSettings& settings, const PackByteMap& byteMap,
                                        PackDeps& deps)
{
    Reader reader;
    if (!reader.openData(bytes))
        return bytes;
    const auto type = static_cast<AssetType>(reader.header.assetType);
    if (!rewritten(type))
        return bytes;

    detail::PathResolver resolve(paths, deps);
    Writer out;
    for (Reader::Chunk& chunk : reader.chunks) {
        switch (type) {
        case AssetType::StaticMesh:
        case AssetType::SkeletalMesh:
            rewriteMeshChunk(chunk, resolve, out);
            break;
        case AssetType::Scene:
            rewriteSceneChunk(chunk, resolve, out);
            break;
        case AssetType::ParticleGraph:
            rewriteParticleChunk(chunk, settings, out);
            break;
        default: // Material
            if (chunk.tag == KAsset::kTagMaterial)
                detail::rewriteMaterialChunk(chunk.data, resolve, settings, byteMap, deps, out);
            else
                out.addChunk(chunk.tag, std::move(chunk.data));
            break;
        }
    }
    return out.toBytes(reader.header.assetType);
}

} // namespace Kpak
