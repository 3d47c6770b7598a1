// Materials in a pack: path rows blanked, their ids in MTLU, and the constant
// approximation refreshed from the material's graph or its nearest ancestor's.

#include "ContentManager/KAssetReader.h"
#include "ContentManager/MeshChunkTags.h"
#include "Kpak/KpakFormat.h"
#include "Kpak/PackMaterialRows.h"
#include "Kpak/PackRewriteDetail.h"
#include "MaterialGraph/MatApproxSurface.h"
#include "MaterialGraph/MaterialGraphJson.h"

#include <algorithm>
#include <optional>

namespace Kpak::detail {

namespace {

using KAsset::Bytes;
using KAsset::Writer;

constexpr int kMaxParentSteps = 8;
constexpr uint64_t kApproxBytes = 92;

// The graph JSON that describes the material: its own, else the first one up
// its parent chain. Every parent looked at is recorded with its hash.
std::string findGraph(const MaterialRows& rows, const PackByteMap& byteMap, PackDeps& deps)
{
    if (!rows.graphJson.empty())
        return rows.graphJson;
    if (rows.rowsRead < MaterialRows::kRowCount)
        return {};
    std::string path = rows.parentPath;
    for (int step = 0; step < kMaxParentSteps && !path.empty(); ++step) {
        const auto it = byteMap.find(path);
        const std::vector<uint8_t>* bytes = it == byteMap.end() ? nullptr : it->second;
        deps.parents.emplace_back(path, bytes ? hash64ForVersion(3, bytes->data(), bytes->size()) : 0);
        if (!bytes)
            break;
        KAsset::Reader parent;
        if (!parent.openData(*bytes))
            break;
        const KAsset::Reader::Chunk* mtrl = parent.find(KAsset::kTagMaterial);
        if (!mtrl)
            break;
        const MaterialRows parentRows = scanMaterialRows(mtrl->data);
        if (parentRows.rowsRead < 5)
            break;
        if (!parentRows.graphJson.empty())
            return parentRows.graphJson;
        if (parentRows.parentPath == path)
            break;
        path = parentRows.parentPath;
    }
    return {};
}

int32_t paramIndex(const std::vector<std::string>& names, const std::string& name)
{
    if (name.empty())
        return -1;
    const auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? -1 : static_cast<int32_t>(it - names.begin());
}

// The 92-byte approximation block of `graphJson`, or nothing when it does not parse.
std::optional<Bytes> approximationBlock(const std::string& graphJson, const MaterialRows& rows)
{
    KE::MaterialGraph graph;
    if (graphJson.empty() || !KE::materialGraphFromJson(graphJson, graph))
        return std::nullopt;
    KE::MatSwitchOverrides switches;
    const bool haveSwitches = !rows.switchNames.empty() && !rows.switchValues.empty();
    for (size_t i = 0; haveSwitches && i < std::min(rows.switchNames.size(), rows.switchValues.size()); ++i)
        switches[rows.switchNames[i]] = rows.switchValues[i] != 0;
    const KE::MatApproxSurface a = KE::matGraphApproxSurface(graph, haveSwitches ? &switches : nullptr);

    Bytes out;
    out.reserve(kApproxBytes);
    for (float v : a.baseColor)
        Writer::appendFloat(out, v);
    for (float v : a.emissive)
        Writer::appendFloat(out, v);
    Writer::appendI32(out, paramIndex(rows.paramNames, a.baseColorParam));
    Writer::appendI32(out, paramIndex(rows.paramNames, a.emissiveParam));
    Writer::appendFloat(out, a.metallic);
    Writer::appendFloat(out, a.roughness);
    for (int layer = 0; layer < 4; ++layer)
        for (float v : a.layerColors[layer])
            Writer::appendFloat(out, v);
    Writer::appendU32(out, static_cast<uint32_t>(std::clamp(a.layerCount, 0, 4)));
    return out;
}

void appendRange(Bytes& out, const Bytes& in, uint64_t from, uint64_t to)
{
    if (from < to)
        out.insert(out.end(), in.begin() + static_cast<ptrdiff_t>(from),
                   in.begin() + static_cast<ptrdiff_t>(to));
}

// The payload with rows 1, 2 and 7 emptied and the rows after 9 either copied
// or, given a new approximation, copied around it.
Bytes rebuildPayload(const Bytes& in, const MaterialRows& rows, const std::optional<Bytes>& approx)
{
    const int read = rows.rowsRead;
    Bytes out;
    out.reserve(in.size() + kApproxBytes);
    if (read >= 1)
        Writer::appendU32(out, 0);
    if (read >= 2)
        Writer::appendU64(out, 0);
    if (read >= 3)
        appendRange(out, in, rows.end[2], rows.end[std::min(read, 6)]);
    if (read >= 7)
        Writer::appendU64(out, 0);
    if (read >= 8)
        appendRange(out, in, rows.end[7], rows.end[std::min(read, 9)]);
    const uint64_t rest = rows.end[std::min(read, 9)];
    // A new block replaces the old one only where the old one is known to
    // begin, right after the last row.
    if (!approx || read < MaterialRows::kRowCount) {
        appendRange(out, in, rest, in.size());
        return out;
    }
    const uint64_t blockAt = rows.end[MaterialRows::kRowCount];
    const uint64_t left = in.size() - blockAt;
    const uint64_t oldBlock = left >= kApproxBytes ? kApproxBytes : left >= 40 ? 40 : left >= 32 ? 32 : left;
    appendRange(out, in, rest, blockAt);
    out.insert(out.end(), approx->begin(), approx->end());
    appendRange(out, in, blockAt + oldBlock, in.size());
    return out;
}

} // namespace

void rewriteMaterialChunk(const Bytes& mtrl, PathResolver& resolve, const PackSettings& settings,
                          const PackByteMap& byteMap, PackDeps& deps, Writer& out)
{
    const MaterialRows rows = scanMaterialRows(mtrl);
    const std::string graph = findGraph(rows, byteMap, deps);
    out.addChunk(KAsset::kTagMaterial, rebuildPayload(mtrl, rows, approximationBlock(graph, rows)));

    Bytes ids;
    Writer::appendUUID(ids, resolve(rows.linkedPath));
    std::vector<KE::UUID> textures, slots;
    for (const std::string& path : rows.texturePaths)
        textures.push_back(resolve(path));
    for (const std::string& path : rows.slotPaths)
        slots.push_back(resolve(path));
    Writer::appendVec(ids, textures);
    Writer::appendVec(ids, slots);
    out.addChunk(KAsset::kTagMaterialUuids, std::move(ids));

    if (!rows.fragmentSource.empty() && settings.shaderTarget != 0 && settings.bakeMaterialShader) {
        Bytes shaders =
            settings.bakeMaterialShader(rows.fragmentSource, rows.vertexSource, settings.shaderTarget);
        if (!shaders.empty())
            out.addChunk(KAsset::kTagMaterialShaders, std::move(shaders));
    }
}

} // namespace Kpak::detail
