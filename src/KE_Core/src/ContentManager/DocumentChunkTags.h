#pragma once
// Chunk tags of the document asset types.

#include "ContentManager/KAssetFormat.h"

namespace KAsset {

inline constexpr uint32_t kTagSceneRefs = fourcc("SCNE");     // string list of referenced paths
inline constexpr uint32_t kTagSceneRefUuids = fourcc("SCNU"); // UUID list, added when packing
inline constexpr uint32_t kTagSource = fourcc("SRC ");        // script or shader source text
inline constexpr uint32_t kTagScriptLanguage = fourcc("SLNG");
inline constexpr uint32_t kTagPrefab = fourcc("PFAB");
inline constexpr uint32_t kTagWidgetTree = fourcc("UIWT");
inline constexpr uint32_t kTagWidgetGraph = fourcc("UIWG");
inline constexpr uint32_t kTagClassGraph = fourcc("KCGR");
inline constexpr uint32_t kTagClassBase = fourcc("KCBC");
inline constexpr uint32_t kTagClassComponents = fourcc("KCCP");
inline constexpr uint32_t kTagInputAction = fourcc("IACT");
inline constexpr uint32_t kTagInputMap = fourcc("IMAP");
inline constexpr uint32_t kTagStructDef = fourcc("STDF");
inline constexpr uint32_t kTagEnumDef = fourcc("ENDF");
inline constexpr uint32_t kTagSaveGameTemplate = fourcc("SGTP");
inline constexpr uint32_t kTagTheme = fourcc("THEM");

} // namespace KAsset
