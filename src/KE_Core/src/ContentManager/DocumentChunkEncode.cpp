// Chunks of the document asset types, in their fixed order. Scene reference ids
// (SCNU) are not written here: only the archive builder adds them.

#include "ContentManager/AssetChunkFamilies.h"
#include "ContentManager/DocumentAssets.h"
#include "ContentManager/DocumentChunkTags.h"
#include "ContentManager/KAssetWriter.h"

#include <string>
#include <vector>

namespace KE::AssetChunks {

namespace {

void addRaw(KAsset::Writer& writer, uint32_t tag, const std::string& text)
{
    writer.addChunk(tag, text.data(), text.size());
}

void addRaw(KAsset::Writer& writer, uint32_t tag, const std::vector<uint8_t>& bytes)
{
    writer.addChunk(tag, bytes.data(), bytes.size());
}

template <class Blob>
void addUnlessEmpty(KAsset::Writer& writer, uint32_t tag, const Blob& blob)
{
    if (!blob.empty())
        addRaw(writer, tag, blob);
}

// Records whose whole content is one JSON text written only when not empty.
template <class Record>
bool encodeJsonDocument(const RuntimeAsset& asset, KAsset::Writer& writer, uint32_t tag)
{
    const auto* record = dynamic_cast<const Record*>(&asset);
    if (!record)
        return false;
    addUnlessEmpty(writer, tag, record->json);
    return true;
}

bool encodeScene(const SceneAsset& scene, KAsset::Writer& writer)
{
    KAsset::Bytes payload;
    KAsset::Writer::appendVec(payload, scene.referencedPaths);
    writer.addChunk(KAsset::kTagSceneRefs, std::move(payload));
    return true;
}

bool encodeScript(const ScriptAsset& script, KAsset::Writer& writer)
{
    addRaw(writer, KAsset::kTagSource, script.source);
    const auto language = static_cast<uint8_t>(script.language);
    writer.addChunk(KAsset::kTagScriptLanguage, &language, 1);
    return true;
}

bool encodeWidget(const UIWidgetAsset& widget, KAsset::Writer& writer)
{
    addRaw(writer, KAsset::kTagWidgetTree, widget.treeJson);
    addUnlessEmpty(writer, KAsset::kTagWidgetGraph, widget.graphJson);
    return true;
}

bool encodeClass(const KestrixCodeClassAsset& cls, KAsset::Writer& writer)
{
    addUnlessEmpty(writer, KAsset::kTagClassGraph, cls.graphJson);
    addUnlessEmpty(writer, KAsset::kTagClassBase, cls.baseClass);
    addUnlessEmpty(writer, KAsset::kTagClassComponents, cls.componentPayload);
    return true;
}

// Calls `encode` with the record when `asset` really is one; false otherwise.
template <class Record, class Encode>
bool with(const RuntimeAsset& asset, Encode encode)
{
    const auto* record = dynamic_cast<const Record*>(&asset);
    return record && encode(*record);
}

} // namespace

bool encodeDocumentFamily(const RuntimeAsset& asset, KAsset::Writer& writer)
{
    switch (asset.type) {
    case AssetType::Scene:
        return with<SceneAsset>(asset, [&](const SceneAsset& r) { return encodeScene(r, writer); });
    case AssetType::Script:
        return with<ScriptAsset>(asset, [&](const ScriptAsset& r) { return encodeScript(r, writer); });
    case AssetType::Shader:
        return with<ShaderAsset>(asset, [&](const ShaderAsset& r) {
            addRaw(writer, KAsset::kTagSource, r.source);
            return true;
        });
    case AssetType::Prefab:
        return with<PrefabAsset>(asset, [&](const PrefabAsset& r) {
            addRaw(writer, KAsset::kTagPrefab, r.payload);
            return true;
        });
    case AssetType::UIWidget:
        return with<UIWidgetAsset>(asset, [&](const UIWidgetAsset& r) { return encodeWidget(r, writer); });
    case AssetType::KestrixCodeClass:
        return with<KestrixCodeClassAsset>(
            asset, [&](const KestrixCodeClassAsset& r) { return encodeClass(r, writer); });
    case AssetType::InputAction:
        return encodeJsonDocument<InputActionAsset>(asset, writer, KAsset::kTagInputAction);
    case AssetType::InputMappingContext:
        return encodeJsonDocument<InputMappingContextAsset>(asset, writer, KAsset::kTagInputMap);
    case AssetType::StructType:
        return encodeJsonDocument<StructTypeAsset>(asset, writer, KAsset::kTagStructDef);
    case AssetType::EnumType:
        return encodeJsonDocument<EnumTypeAsset>(asset, writer, KAsset::kTagEnumDef);
    case AssetType::SaveGameTemplate:
        return encodeJsonDocument<SaveGameTemplateAsset>(asset, writer, KAsset::kTagSaveGameTemplate);
    case AssetType::Theme:
        return encodeJsonDocument<ThemeAsset>(asset, writer, KAsset::kTagTheme);
    default:
        return false;
    }
}

} // namespace KE::AssetChunks
