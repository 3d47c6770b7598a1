#pragma once
// Decoders of the document asset types (5, 6, 9, 10, 14, 15, 16, 17, 20, 21,
// 22, 23): each fills a fresh record from the first chunk of each of its tags,
// copying text and byte chunks unchanged. A missing chunk leaves the field
// empty (a script's language Lua); the asset always registers.

#include "ContentManager/DocumentAssets.h"
#include "ContentManager/KAssetReader.h"

namespace KE::AssetChunks {

// SCNE (referenced paths) and SCNU (their ids in packed content). An id list
// whose count does not fit stays empty; a path list whose count fits keeps
// that many entries, the paths read before the first damaged one and empty
// strings after it.
void decodeScene(const KAsset::Reader& reader, SceneAsset& out);
// "SRC " and SLNG (the language is the first byte of a non-empty payload).
void decodeScript(const KAsset::Reader& reader, ScriptAsset& out);
void decodeShader(const KAsset::Reader& reader, ShaderAsset& out);
void decodePrefab(const KAsset::Reader& reader, PrefabAsset& out);
void decodeUIWidget(const KAsset::Reader& reader, UIWidgetAsset& out);
void decodeKestrixCodeClass(const KAsset::Reader& reader, KestrixCodeClassAsset& out);
void decodeInputAction(const KAsset::Reader& reader, InputActionAsset& out);
void decodeInputMappingContext(const KAsset::Reader& reader, InputMappingContextAsset& out);
// Struct and enum types also register their definition with the process-wide
// KE::TypeRegistry, named after the stem of `out.path` with `out.path` as its
// source, so call them after the record's path is set. Text that does not
// parse registers nothing and is kept in the record all the same.
void decodeStructType(const KAsset::Reader& reader, StructTypeAsset& out);
void decodeEnumType(const KAsset::Reader& reader, EnumTypeAsset& out);
void decodeSaveGameTemplate(const KAsset::Reader& reader, SaveGameTemplateAsset& out);
void decodeTheme(const KAsset::Reader& reader, ThemeAsset& out);

} // namespace KE::AssetChunks
