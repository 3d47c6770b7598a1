#pragma once
// encodeAssetChunks — turns an asset record into the chunks of its container.

#include "ContentManager/AssetTypes.h"

namespace KAsset {
class Writer;
}

// Adds META and then the chunks of the record's type, in their fixed order.
// False for a type outside 1 to 26 (the writer then holds only META and the
// caller writes nothing) or a record that is not of its type's record struct.
bool encodeAssetChunks(const RuntimeAsset& asset, KAsset::Writer& writer);
