#pragma once
// Stable ids derived from a content path, without any table: exported archives
// store scenes and their generated index entries ("__asset_index__",
// "__asset_types__", ...) under them, so every component computes the same id.

#include "Platform/UUID.h"

#include <string>

// Backslashes read as slashes, nothing else is normalised. `hi` is FNV-1a 64
// of the bytes; `lo` the same over the bytes in reverse from another basis.
KE::UUID sceneUuidForPath(const std::string& path);
