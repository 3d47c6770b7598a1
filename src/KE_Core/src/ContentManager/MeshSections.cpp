#include "ContentManager/MeshSections.h"

#include "ContentManager/KAssetReader.h"
#include "ContentManager/KAssetWriter.h"

#include <utility>

namespace KE {

using KAsset::Reader;
using KAsset::Writer;

namespace {

constexpr uint64_t kMinSectionSize = 28; // two u32, an empty path, a UUID

bool readSection(KAsset::ByteView payload, uint64_t& offset, MeshSection& out)
{
    return Reader::readU32(payload, offset, out.firstIndex) &&
           Reader::readU32(payload, offset, out.indexCount) &&
           Reader::readString(payload, offset, out.materialPath) &&
           Reader::readUUID(payload, offset, out.materialId);
}

} // namespace

KAsset::Bytes encodeMeshSections(const std::vector<MeshSection>& sections)
{
    KAsset::Bytes out;
    Writer::appendU32(out, static_cast<uint32_t>(sections.size()));
    for (const MeshSection& s : sections) {
        Writer::appendU32(out, s.firstIndex);
        Writer::appendU32(out, s.indexCount);
        Writer::appendString(out, s.materialPath);
        Writer::appendUUID(out, s.materialId);
    }
    return out;
}

bool decodeMeshSections(KAsset::ByteView payload, std::vector<MeshSection>& out)
{
    out.clear();
    uint64_t offset = 0;
    uint32_t count = 0;
    if (!Reader::readU32(payload, offset, count))
        return false;
    if (Reader::remaining(payload, offset) < uint64_t{count} * kMinSectionSize)
        return false;
    out.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        MeshSection section;
        if (!readSection(payload, offset, section))
            return false;
        out.push_back(std::move(section));
    }
    return true;
}

bool meshSectionsCover(const std::vector<MeshSection>& sections, uint64_t indexCount)
{
    if (sections.empty())
        return false;
    uint64_t sum = 0;
    for (const MeshSection& s : sections) {
        if (s.firstIndex != sum)
            return false;
        sum += s.indexCount;
    }
    return sum == indexCount;
}

std::vector<int32_t> lodSlotMap(const std::vector<MeshSection>& lod, const std::vector<MeshSection>& base)
{
    std::vector<int32_t> slots(lod.size(), -1);
    if (base.empty())
        return slots;
    for (size_t i = 0; i < lod.size(); ++i) {
        const MeshSection& s = lod[i];
        for (size_t j = 0; j < base.size(); ++j) {
            const bool sameId = !s.materialId.isNull() && s.materialId == base[j].materialId;
            const bool samePath = !s.materialPath.empty() && s.materialPath == base[j].materialPath;
            if (sameId || samePath) {
                slots[i] = static_cast<int32_t>(j);
                break;
            }
        }
        if (slots[i] < 0 && i < base.size())
            slots[i] = static_cast<int32_t>(i);
    }
    return slots;
}

} // namespace KE
