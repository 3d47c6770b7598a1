#include "ContentManager/ShaderVariants.h"

#include "ContentManager/KAssetReader.h"
#include "ContentManager/KAssetWriter.h"

#include <algorithm>
#include <utility>

namespace KE {

using KAsset::Reader;
using KAsset::Writer;

namespace {

constexpr uint8_t kMaterialVariantsVersion = 3;
constexpr size_t kMaxVariants = 255; // the count is one byte

// Where the entries start and how many there are: an unversioned payload
// starts with its (non-zero) count; a versioned one with 0, version, count.
struct VariantsHead {
    uint8_t version = 1;
    uint8_t count = 0;
    uint64_t offset = 1;
};

bool readHead(KAsset::ByteView payload, VariantsHead& head)
{
    if (payload.empty())
        return false;
    if (payload[0] != 0) {
        head = VariantsHead{1, payload[0], 1};
        return true;
    }
    if (payload.size() < 3)
        return false;
    head = VariantsHead{payload[1], payload[2], 3};
    return true;
}

// The fields both variant kinds begin with: backend, vertex and fragment.
template <class Variant>
void appendStages(KAsset::Bytes& out, const Variant& v)
{
    Writer::appendU8(out, static_cast<uint8_t>(v.backend));
    Writer::appendString(out, v.vertex);
    Writer::appendString(out, v.fragment);
}

// The first `count` variants (at most 255: the count is one byte).
template <class Variant>
size_t writtenCount(const std::vector<Variant>& variants)
{
    return std::min(variants.size(), kMaxVariants);
}

// The head's entries, each the common stages and then what `readRest` reads;
// the first entry that does not fit whole ends the list.
template <class Variant, class ReadRest>
std::vector<Variant> readEntries(KAsset::ByteView payload, const VariantsHead& head, uint64_t& offset,
                                 ReadRest readRest)
{
    std::vector<Variant> variants;
    for (uint8_t i = 0; i < head.count; ++i) {
        Variant v;
        uint8_t backend = 0;
        if (!Reader::readU8(payload, offset, backend) || !Reader::readString(payload, offset, v.vertex) ||
            !Reader::readString(payload, offset, v.fragment) || !readRest(v))
            break;
        v.backend = static_cast<RendererBackend>(backend);
        variants.push_back(std::move(v));
    }
    return variants;
}

} // namespace

KAsset::Bytes encodeMaterialShaderVariants(const std::vector<MaterialShaderVariant>& variants)
{
    KAsset::Bytes out;
    if (variants.empty())
        return out;
    const size_t count = writtenCount(variants);
    Writer::appendU8(out, 0);
    Writer::appendU8(out, kMaterialVariantsVersion);
    Writer::appendU8(out, static_cast<uint8_t>(count));
    for (size_t i = 0; i < count; ++i) {
        appendStages(out, variants[i]);
        Writer::appendString(out, variants[i].uiVertex);
    }
    for (size_t i = 0; i < count; ++i) {
        Writer::appendString(out, variants[i].clusteredFragment);
        Writer::appendString(out, variants[i].clusteredVertex);
    }
    return out;
}

std::vector<MaterialShaderVariant> decodeMaterialShaderVariants(KAsset::ByteView payload)
{
    VariantsHead head;
    if (!readHead(payload, head))
        return {};
    uint64_t offset = head.offset;
    std::vector<MaterialShaderVariant> variants =
        readEntries<MaterialShaderVariant>(payload, head, offset, [&](MaterialShaderVariant& v) {
            return head.version < 2 || Reader::readString(payload, offset, v.uiVertex);
        });
    // The clustered pairs follow only a complete first block.
    if (head.version < 3 || head.count == 0 || variants.size() != head.count)
        return variants;
    for (MaterialShaderVariant& v : variants) {
        std::string fragment, vertex;
        if (!Reader::readString(payload, offset, fragment) || !Reader::readString(payload, offset, vertex))
            break;
        v.clusteredFragment = std::move(fragment);
        v.clusteredVertex = std::move(vertex);
    }
    return variants;
}

KAsset::Bytes encodeParticleShaderVariants(const std::vector<ParticleShaderVariant>& variants)
{
    KAsset::Bytes out;
    if (variants.empty())
        return out;
    const size_t count = writtenCount(variants);
    Writer::appendU8(out, static_cast<uint8_t>(count));
    for (size_t i = 0; i < count; ++i)
        appendStages(out, variants[i]);
    return out;
}

std::vector<ParticleShaderVariant> decodeParticleShaderVariants(KAsset::ByteView payload)
{
    VariantsHead head;
    if (!readHead(payload, head))
        return {};
    uint64_t offset = head.offset;
    return readEntries<ParticleShaderVariant>(payload, head, offset,
                                              [](ParticleShaderVariant&) { return true; });
}

} // namespace KE
