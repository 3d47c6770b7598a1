#include "ContentManager/DocumentFamilyDecode.h"

#include "ContentManager/ChunkCursor.h"
#include "ContentManager/DocumentChunkTags.h"
#include "Project/TypeRegistry.h"

#include <filesystem>
#include <utility>

namespace KE::AssetChunks {

namespace {

using KAsset::chunkBytes;
using KAsset::ChunkCursor;
using KAsset::chunkText;

// The file name of a content path without folder and extension.
std::string pathStem(const std::string& contentPath)
{
    return std::filesystem::path(contentPath).stem().string();
}

} // namespace

void decodeScene(const KAsset::Reader& reader, SceneAsset& out)
{
    if (const KAsset::Reader::Chunk* chunk = reader.find(KAsset::kTagSceneRefs))
        ChunkCursor(chunk->data).read(out.referencedPaths);
    if (const KAsset::Reader::Chunk* chunk = reader.find(KAsset::kTagSceneRefUuids))
        ChunkCursor(chunk->data).read(out.referencedUuids);
}

void decodeScript(const KAsset::Reader& reader, ScriptAsset& out)
{
    out.source = chunkText(reader, KAsset::kTagSource);
    const KAsset::Reader::Chunk* language = reader.find(KAsset::kTagScriptLanguage);
    if (language && !language->data.empty())
        out.language = static_cast<KE::ScriptLanguage>(language->data[0]);
}

void decodeShader(const KAsset::Reader& reader, ShaderAsset& out)
{
    out.source = chunkText(reader, KAsset::kTagSource);
}

void decodePrefab(const KAsset::Reader& reader, PrefabAsset& out)
{
    out.payload = chunkBytes(reader, KAsset::kTagPrefab);
}

void decodeUIWidget(const KAsset::Reader& reader, UIWidgetAsset& out)
{
    out.treeJson = chunkText(reader, KAsset::kTagWidgetTree);
    out.graphJson = chunkText(reader, KAsset::kTagWidgetGraph);
}

void decodeKestrixCodeClass(const KAsset::Reader& reader, KestrixCodeClassAsset& out)
{
    out.graphJson = chunkText(reader, KAsset::kTagClassGraph);
    out.baseClass = chunkText(reader, KAsset::kTagClassBase);
    out.componentPayload = chunkBytes(reader, KAsset::kTagClassComponents);
}

void decodeInputAction(const KAsset::Reader& reader, InputActionAsset& out)
{
    out.json = chunkText(reader, KAsset::kTagInputAction);
}

void decodeInputMappingContext(const KAsset::Reader& reader, InputMappingContextAsset& out)
{
    out.json = chunkText(reader, KAsset::kTagInputMap);
}

void decodeStructType(const KAsset::Reader& reader, StructTypeAsset& out)
{
    out.json = chunkText(reader, KAsset::kTagStructDef);
    KE::StructDef def;
    def.name = pathStem(out.path);
    def.source = out.path;
    if (KE::TypeRegistry::structFromJson(out.json, def))
        KE::TypeRegistry::instance().registerStruct(std::move(def));
}

void decodeEnumType(const KAsset::Reader& reader, EnumTypeAsset& out)
{
    out.json = chunkText(reader, KAsset::kTagEnumDef);
    KE::EnumDef def;
    def.name = pathStem(out.path);
    def.source = out.path;
    if (KE::TypeRegistry::enumFromJson(out.json, def))
        KE::TypeRegistry::instance().registerEnum(std::move(def));
}

void decodeSaveGameTemplate(const KAsset::Reader& reader, SaveGameTemplateAsset& out)
{
    out.json = chunkText(reader, KAsset::kTagSaveGameTemplate);
}

void decodeTheme(const KAsset::Reader& reader, ThemeAsset& out)
{
    out.json = chunkText(reader, KAsset::kTagTheme);
}

} // namespace KE::AssetChunks
