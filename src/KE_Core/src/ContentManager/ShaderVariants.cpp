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

bool readBackend(KAsset::ByteView payload, uint64_t& offset, RendererBackend& out)
{
    uint8_t value = 0;
    if (!Reader::readU8(payload, offset, value))
        return false;
    out = static_cast<RendererBackend>(value);
    return true;
}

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

} // namespace

KAsset::Bytes encodeMaterialShaderVariants(const std::vector<MaterialShaderVariant>& variants)
{
    KAsset::Bytes out;
    if (variants.empty())
        return out;
    const size_t count = std::min(variants.size(), kMaxVariants);
    Writer::appendU8(out, 0);
    Writer::appendU8(out, kMaterialVariantsVersion);
    Writer::appendU8(out, static_cast<uint8_t>(count));
    for (size_t i = 0; i < count; ++i) {
        const MaterialShaderVariant& v = variants[i];
        Writer::appendU8(out, static_cast<uint8_t>(v.backend));
        Writer::appendString(out, v.vertex);
        Writer::appendString(out, v.fragment);
        Writer::appendString(out, v.uiVertex);
    }
    for (size_t i = 0; i < count; ++i) {
        Writer::appendString(out, variants[i].clusteredFragment);
        Writer::appendString(out, variants[i].clusteredVertex);
    }
    return out;
}

std::vector<MaterialShaderVariant> decodeMaterialShaderVariants(KAsset::ByteView payload)
{
    std::vector<MaterialShaderVariant> variants;
    VariantsHead head;
    if (!readHead(payload, head))
        return variants;
    uint64_t offset = head.offset;
    for (uint8_t i = 0; i < head.count; ++i) {
        MaterialShaderVariant v;
        if (!readBackend(payload, offset, v.backend) || !Reader::readString(payload, offset, v.vertex) ||
            !Reader::readString(payload, offset, v.fragment))
            return variants;
        if (head.version >= 2 && !Reader::readString(payload, offset, v.uiVertex))
            return variants;
        variants.push_back(std::move(v));
    }
    // The clustered pairs follow only a complete first block.
    if (head.version < 3 || head.count == 0)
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
    const size_t count = std::min(variants.size(), kMaxVariants);
    Writer::appendU8(out, static_cast<uint8_t>(count));
    for (size_t i = 0; i < count; ++i) {
        Writer::appendU8(out, static_cast<uint8_t>(variants[i].backend));
        Writer::appendString(out, variants[i].vertex);
        Writer::appendString(out, variants[i].fragment);
    }
    return out;
}

std::vector<ParticleShaderVariant> decodeParticleShaderVariants(KAsset::ByteView payload)
{
    std::vector<ParticleShaderVariant> variants;
    VariantsHead head;
    if (!readHead(payload, head))
        return variants;
    uint64_t offset = head.offset;
    for (uint8_t i = 0; i < head.count; ++i) {
        ParticleShaderVariant v;
        if (!readBackend(payload, offset, v.backend) || !Reader::readString(payload, offset, v.vertex) ||
            !Reader::readString(payload, offset, v.fragment))
            break;
        variants.push_back(std::move(v));
    }
    return variants;
}

} // namespace KE
