#include "Kpak/PackMetaStrip.h"

#include "ContentManager/KAssetBytes.h"
#include "ContentManager/KAssetFormat.h"

namespace Kpak {

using KAsset::detail::loadLE;
using KAsset::detail::storeLE;

bool stripSourcePath(std::vector<uint8_t>& bytes)
{
    if (bytes.size() < KAsset::kHeaderSize || loadLE<uint32_t>(bytes.data()) != KAsset::kMagic)
        return false;
    const uint32_t count = loadLE<uint32_t>(bytes.data() + 8);
    uint64_t at = KAsset::kHeaderSize;
    for (uint32_t i = 0; i < count; ++i) {
        if (bytes.size() - at < KAsset::kChunkHeadSize)
            return false;
        const uint32_t tag = loadLE<uint32_t>(bytes.data() + at);
        const uint64_t length = loadLE<uint64_t>(bytes.data() + at + 4);
        const uint64_t payload = at + KAsset::kChunkHeadSize;
        if (length > bytes.size() - payload)
            return false;
        if (tag != KAsset::kTagMeta) {
            at = payload + length;
            continue;
        }
        // u16 type, 16-byte id, then the name, content path and source strings.
        if (length < 22)
            return false;
        uint64_t offset = 18;
        for (int skipped = 0; skipped < 2; ++skipped) {
            if (length - offset < 4)
                return false;
            const uint32_t n = loadLE<uint32_t>(bytes.data() + payload + offset);
            if (n > length - offset - 4)
                return false;
            offset += 4 + uint64_t{n};
        }
        if (length - offset < 4)
            return false;
        const uint32_t sourceLength = loadLE<uint32_t>(bytes.data() + payload + offset);
        if (sourceLength == 0 || sourceLength > length - offset - 4)
            return false;
        storeLE<uint32_t>(bytes.data() + payload + offset, 0);
        const auto first = bytes.begin() + static_cast<ptrdiff_t>(payload + offset + 4);
        bytes.erase(first, first + sourceLength);
        storeLE<uint64_t>(bytes.data() + at + 4, length - sourceLength);
        return true;
    }
    return false;
}

} // namespace Kpak
