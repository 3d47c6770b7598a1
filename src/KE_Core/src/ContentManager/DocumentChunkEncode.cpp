// Chunks of the document asset types, in their fixed order. Scene reference ids
// (SCNU) are not written here: only the archive builder adds them.

#include "ContentManager/AssetChunkFamilies.h"
#include "ContentManager/ChunkEncode.h"
#include "ContentManager/DocumentAssets.h"
#include "ContentManager/DocumentChunkTags.h"
#include "ContentManager/KAssetWriter.h"

#include <string>
#include <vector>

namespace KE::AssetChunks {

namespace {

void encodeScene(const SceneAsset& scene, KAsset::Writer& writer)
{
    KAsset::Bytes payload;
    KAsset::Writer::appendVec(payload, scene.referencedPaths);
    writer.addChunk(KAsset::kTagSceneRefs, std::move(payload));
}

void encodeScript(const ScriptAsset& script, KAsset::Writer& writer)
{
    addRaw(writer, KAsset::kTagSource, script.source);
    const auto language = static_cast<uint8_t>(script.language);
    writer.addChunk(KAsset::kTagScriptLanguage, &language, 1);
}

void encodeWidget(const UIWidgetAsset& widget, KAsset::Writer& writer)
{
    addRaw(writer, KAsset::kTagWidgetTree, widget.treeJson);
    addUnlessEmpty(writer, KAsset::kTagWidgetGraph, widget.graphJson);
}

void encodeClass(const KestrixCodeClassAsset& cls, KAsset::Writer& writer)
{
    addUnlessEmpty(writer, KAsset::kTagClassGraph, cls.graphJson);
    addUnlessEmpty(writer, KAsset::kTagClassBase, cls.baseClass);
    addUnlessEmpty(writer, KAsset::kTagClassComponents, cls.componentPayload);
}

} // namespace

bool encodeDocumentFamily(const RuntimeAsset& asset, KAsset::Writer& writer)
{
    switch (asset.type) {
    case AssetType::Scene:
        return encodeAs<SceneAsset>(asset, writer, encodeScene);
    case AssetType::Script:
        return encodeAs<ScriptAsset>(asset, writer, encodeScript);
    case AssetType::Shader:
        return encodeAs<ShaderAsset>(asset, writer, [](const ShaderAsset& r, KAsset::Writer& w) {
            addRaw(w, KAsset::kTagSource, r.source);
        });
    case AssetType::Prefab:
        return encodeAs<PrefabAsset>(asset, writer, [](const PrefabAsset& r, KAsset::Writer& w) {
            addRaw(w, KAsset::kTagPrefab, r.payload);
        });
    case AssetType::UIWidget:
        return encodeAs<UIWidgetAsset>(asset, writer, encodeWidget);
    case AssetType::KestrixCodeClass:
        return encodeAs<KestrixCodeClassAsset>(asset, writer, encodeClass);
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
