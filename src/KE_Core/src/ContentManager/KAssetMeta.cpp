#include "ContentManager/KAssetMeta.h"

#include "ContentManager/KAssetReader.h"
#include "ContentManager/KAssetWriter.h"

#include <utility>

namespace KAsset {

Bytes encodeMeta(const RuntimeAsset& asset)
{
    Bytes out;
    out.reserve(2 + 16 + 12 + asset.name.size() + asset.path.size() + asset.sourceFile.size());
    Writer::appendU16(out, static_cast<uint16_t>(asset.type));
    Writer::appendUUID(out, asset.uuid);
    Writer::appendString(out, asset.name);
    Writer::appendString(out, asset.path);
    Writer::appendString(out, asset.sourceFile);
    return out;
}

bool decodeMeta(ByteView payload, uint16_t formatVersion, MetaInfo& out)
{
    MetaInfo meta;
    uint64_t offset = 0;
    if (!Reader::readU16(payload, offset, meta.assetType))
        return false;
    if (formatVersion >= 2 && !Reader::readUUID(payload, offset, meta.uuid))
        return false;
    if (!Reader::readString(payload, offset, meta.name) || !Reader::readString(payload, offset, meta.path))
        return false;
    if (!Reader::readString(payload, offset, meta.sourceFile))
        meta.sourceFile.clear();
    out = std::move(meta);
    return true;
}

} // namespace KAsset
