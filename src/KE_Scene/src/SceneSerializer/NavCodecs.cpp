// "navmesh" and "navagent". A nav mesh stores its bake settings and its bake
// input, never the baked mesh: reading one with geometry bakes it again.
// Agents store their target and walking settings; paths restart empty.

#include "SceneSerializer/CodecLookups.h"
#include "SceneSerializer/ComponentCodec.h"

#include "KestrixScene/Components/NavComponents.h"
#include "KestrixScene/NavigationSystem.h"
#include "KestrixScene/SceneSerializer.h"

#include <cstring>

namespace {

using json = nlohmann::json;

struct NavSetting {
    const char* key;
    float NavMeshComponent::*field;
};

constexpr NavSetting kSettings[] = {
    {"cellSize", &NavMeshComponent::cellSize},
    {"cellHeight", &NavMeshComponent::cellHeight},
    {"walkableHeight", &NavMeshComponent::walkableHeight},
    {"walkableClimb", &NavMeshComponent::walkableClimb},
    {"walkableRadius", &NavMeshComponent::walkableRadius},
    {"maxSlope", &NavMeshComponent::maxSlope},
    {"maxEdgeLen", &NavMeshComponent::maxEdgeLen},
    {"maxSimplification", &NavMeshComponent::maxSimplification},
    {"minRegionArea", &NavMeshComponent::minRegionArea},
    {"mergeRegionArea", &NavMeshComponent::mergeRegionArea},
    {"detailSampleDist", &NavMeshComponent::detailSampleDist},
    {"detailMaxError", &NavMeshComponent::detailMaxError},
};

// Four-byte little-endian values to and from Base64 (the engine runs on
// little-endian machines only, so the bytes are the values' own).
template <typename T>
std::string blobOf(const std::vector<T>& values)
{
    static_assert(sizeof(T) == 4);
    return SceneSerializer::encodeBase64(reinterpret_cast<const uint8_t*>(values.data()), values.size() * 4);
}

template <typename T>
std::vector<T> valuesOf(const std::string& text)
{
    const std::vector<uint8_t> bytes = SceneSerializer::decodeBase64(text);
    std::vector<T> values(bytes.size() / 4);
    if (!values.empty())
        std::memcpy(values.data(), bytes.data(), values.size() * 4);
    return values;
}

void writeNavMesh(const NavMeshComponent& c, json& out)
{
    json& config = out["config"] = json::object();
    for (const NavSetting& s : kSettings)
        config[s.key] = c.*s.field;
    if (c.geometry.verts.empty() && c.geometry.tris.empty())
        return;
    json& geometry = out["geometry"] = json::object();
    if (!c.geometry.verts.empty())
        geometry["vertsB64"] = blobOf(c.geometry.verts);
    if (!c.geometry.tris.empty())
        geometry["trisB64"] = blobOf(c.geometry.tris);
}

NavMeshComponent readNavMesh(const json& in)
{
    NavMeshComponent c;
    requireObject(in);
    if (const auto config = in.find("config"); config != in.end())
        for (const NavSetting& s : kSettings)
            readFloat(*config, s.key, c.*s.field);
    if (const auto geometry = in.find("geometry"); geometry != in.end() && geometry->is_object()) {
        if (const auto verts = geometry->find("vertsB64"); verts != geometry->end() && verts->is_string())
            c.geometry.verts = valuesOf<float>(verts->get_ref<const std::string&>());
        if (const auto tris = geometry->find("trisB64"); tris != geometry->end() && tris->is_string())
            c.geometry.tris = valuesOf<int32_t>(tris->get_ref<const std::string&>());
    }
    // The bake checks the geometry itself; a refused bake leaves the
    // component without a nav mesh and the load goes on.
    if (!c.geometry.verts.empty() && !c.geometry.tris.empty())
        NavigationSystem::bake(c);
    return c;
}

void writeNavAgent(const NavAgentComponent& c, json& out)
{
    out["targetPos"] = vec3ToJson(c.targetPos);
    out["speed"] = c.speed;
    out["stoppingDist"] = c.stoppingDist;
    out["autoStart"] = c.autoStart;
}

NavAgentComponent readNavAgent(const json& in)
{
    NavAgentComponent c;
    readVec3(in, "targetPos", c.targetPos);
    readFloat(in, "speed", c.speed);
    readFloat(in, "stoppingDist", c.stoppingDist);
    readBool(in, "autoStart", c.autoStart);
    return c;
}

} // namespace

ComponentCodec navMeshCodec()
{
    return makeComponentCodec<NavMeshComponent, writeNavMesh, readNavMesh>("navmesh");
}

ComponentCodec navAgentCodec()
{
    return makeComponentCodec<NavAgentComponent, writeNavAgent, readNavAgent>("navagent");
}
