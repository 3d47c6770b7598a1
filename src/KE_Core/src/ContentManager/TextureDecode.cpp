// Decoding of textures: the TXMI header and the PIXL pixel block.

#include "ContentManager/ChunkCursor.h"
#include "ContentManager/MeshChunkTags.h"
#include "ContentManager/MeshFamilyDecode.h"

namespace KE::AssetChunks {

void decodeTexture(const KAsset::Reader& reader, TextureAsset& out)
{
    if (const KAsset::Reader::Chunk* info = reader.find(KAsset::kTagTextureInfo)) {
        // Width, height and channels come in the narrow (u32) or the older
        // wide (u64) layout; the rest follows at the offset that reached.
        uint64_t offset = 0;
        KAsset::readTextureHeader(info->data, offset, out.width, out.height, out.channels);
        KAsset::ChunkCursor in(info->data, offset);
        uint8_t format = 0;
        uint8_t srgb = 0;
        in.read(out.mipCount);
        if (in.read(format))
            out.format = static_cast<TextureFormat>(format);
        if (in.read(srgb))
            out.srgb = srgb != 0;
        in.read(out.layerCount); // written only when above 1
        if (out.mipCount == 0)
            out.mipCount = 1;
        if (out.layerCount == 0)
            out.layerCount = 1;
    }
    if (const KAsset::Reader::Chunk* pixels = reader.find(KAsset::kTagPixels))
        out.pixels = pixels->data;
}

} // namespace KE::AssetChunks
