// The water keys of a "terrain" object: grid size, next body id, bodies with
// their physics, underwater look, tessellation and dug ground, the shore
// settings and the cell runs. Apart from two typed lookups, every piece is
// taken only when it has the expected shape, and the water repair then
// brings what was read into range.

#include "SceneSerializer/TerrainWaterCodec.h"

#include "SceneSerializer/CodecLookups.h"

#include "KestrixScene/Components/TerrainComponents.h"
#include "KestrixScene/SceneSerializer.h"
#include "KestrixScene/Terrain/WaterCells.h"

#include <cstring>

namespace {

using json = nlohmann::json;
using namespace KE::water;

constexpr size_t kMaxPolygonBytes = 65536 * 8;
constexpr int64_t kMaxGroundCoordinate = 1048576;

template <typename T>
std::string blobOf(const std::vector<T>& values)
{
    return SceneSerializer::encodeBase64(reinterpret_cast<const uint8_t*>(values.data()),
                                         values.size() * sizeof(T));
}

template <typename T>
std::vector<T> valuesOf(const std::vector<uint8_t>& bytes)
{
    std::vector<T> values(bytes.size() / sizeof(T));
    if (!values.empty())
        std::memcpy(values.data(), bytes.data(), values.size() * sizeof(T));
    return values;
}

bool differs(float a, float b)
{
    return !(a == b);
}

bool differs(const glm::vec3& a, const glm::vec3& b)
{
    return differs(a.x, b.x) || differs(a.y, b.y) || differs(a.z, b.z);
}

void writePatch(const GroundPatch& p, json& out)
{
    out["res"] = p.res;
    out["rect"] = json{p.x, p.y, p.w, p.h};
    out["deltaB64"] = blobOf(p.delta);
}

json bodyToJson(const Body& b)
{
    json out{{"id", b.id}, {"level", b.level}};
    if (!b.sourceSpline.isNull()) {
        out["sourceSpline"] = uuidToJson(b.sourceSpline);
        if (!b.polygon.empty())
            out["polygonB64"] = blobOf(b.polygon);
        if (b.hasLakeBed) {
            json& bed = out["lakeBed"] = json{{"depth", b.lakeDepth}, {"bank", b.lakeBank}};
            if (!b.lakeGround.delta.empty())
                writePatch(b.lakeGround, bed);
        }
    }
    const BodyPhysics physics;
    json p = json::object();
    if (!b.physics.enabled)
        p["enabled"] = false;
    if (differs(b.physics.density, physics.density))
        p["density"] = b.physics.density;
    if (differs(b.physics.linearDrag, physics.linearDrag))
        p["linearDrag"] = b.physics.linearDrag;
    if (differs(b.physics.angularDrag, physics.angularDrag))
        p["angularDrag"] = b.physics.angularDrag;
    if (differs(b.physics.splash, physics.splash))
        p["splash"] = b.physics.splash;
    if (differs(b.physics.flow.x, 0.0f) || differs(b.physics.flow.y, 0.0f))
        p["flow"] = vec2ToJson(b.physics.flow.x, b.physics.flow.y);
    if (!p.empty())
        out["physics"] = std::move(p);

    const UnderwaterFogParams fog;
    json f = json::object();
    if (differs(b.fog.shallowColor, fog.shallowColor))
        f["shallowColor"] = vec3ToJson(b.fog.shallowColor);
    if (differs(b.fog.deepColor, fog.deepColor))
        f["deepColor"] = vec3ToJson(b.fog.deepColor);
    if (differs(b.fog.density, fog.density))
        f["density"] = b.fog.density;
    if (differs(b.fog.falloff, fog.falloff))
        f["falloff"] = b.fog.falloff;
    if (!f.empty())
        out["underwaterFog"] = std::move(f);

    const UnderwaterCausticsParams caustics;
    json c = json::object();
    if (differs(b.caustics.intensity, caustics.intensity))
        c["intensity"] = b.caustics.intensity;
    if (differs(b.caustics.scale, caustics.scale))
        c["scale"] = b.caustics.scale;
    if (differs(b.caustics.speed, caustics.speed))
        c["speed"] = b.caustics.speed;
    if (differs(b.caustics.depth, caustics.depth))
        c["depth"] = b.caustics.depth;
    if (!c.empty())
        out["underwaterCaustics"] = std::move(c);

    const TessellationParams tess;
    json t = json::object();
    if (differs(b.tessellation.height, tess.height))
        t["height"] = b.tessellation.height;
    if (differs(b.tessellation.shoreWidth, tess.shoreWidth))
        t["shoreWidth"] = b.tessellation.shoreWidth;
    if (!t.empty())
        out["tessellation"] = std::move(t);

    const BrushBedParams bed;
    if (b.brushBed.enabled || differs(b.brushBed.maxDepth, bed.maxDepth) ||
        differs(b.brushBed.slope, bed.slope) || differs(b.brushBed.roughness, bed.roughness) ||
        !b.brushGround.delta.empty()) {
        json& brush = out["brushBed"] = json{{"enabled", b.brushBed.enabled},
                                             {"maxDepth", b.brushBed.maxDepth},
                                             {"slope", b.brushBed.slope},
                                             {"roughness", b.brushBed.roughness}};
        if (!b.brushGround.delta.empty())
            writePatch(b.brushGround, brush);
    }
    return out;
}

// A ground patch from "res", "rect" and "deltaB64", all of the right type;
// otherwise the patch stays empty.
void readPatch(const json& in, GroundPatch& patch)
{
    const auto res = in.find("res");
    const auto rect = in.find("rect");
    const auto delta = in.find("deltaB64");
    // "res" must be a whole number of no sign; parsed documents hold such a
    // number as unsigned, documents built in memory may hold it as signed.
    int64_t gridRes = 0;
    if (res == in.end() || !wholeNumber(*res, -1, kMaxGroundCoordinate, gridRes) || gridRes < 0 ||
        rect == in.end() || !rect->is_array() || rect->size() != 4 || delta == in.end() ||
        !delta->is_string())
        return;
    int64_t values[4];
    for (size_t i = 0; i < 4; ++i)
        if (!wholeNumber((*rect)[i], -1, kMaxGroundCoordinate, values[i]))
            return;
    const std::vector<uint8_t> bytes = SceneSerializer::decodeBase64(delta->get_ref<const std::string&>());
    if (bytes.size() % 4 != 0)
        return;
    patch.res = static_cast<uint32_t>(gridRes);
    patch.x = static_cast<int32_t>(values[0]);
    patch.y = static_cast<int32_t>(values[1]);
    patch.w = static_cast<int32_t>(values[2]);
    patch.h = static_cast<int32_t>(values[3]);
    patch.delta = valuesOf<float>(bytes);
}

// Only an array of exactly three JSON numbers (booleans are not numbers).
void takeTriple(const json& object, const char* key, glm::vec3& field)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_array() || it->size() != 3)
        return;
    for (const json& part : *it)
        if (!part.is_number())
            return;
    field = {narrowToFloat((*it)[0].get<double>()), narrowToFloat((*it)[1].get<double>()),
             narrowToFloat((*it)[2].get<double>())};
}

const json* objectAt(const json& in, const char* key)
{
    const auto it = in.find(key);
    return it != in.end() && it->is_object() ? &*it : nullptr;
}

Body bodyFromJson(const json& in)
{
    Body b;
    if (const auto id = in.find("id"); id != in.end()) {
        int64_t value = 0;
        if (wholeNumber(*id, 0, 65536, value) && value >= 1 && value <= 65535)
            b.id = static_cast<uint16_t>(value);
    }
    takeNumber(in, "level", b.level);
    readUuid(in, "sourceSpline", b.sourceSpline);
    if (const auto polygon = in.find("polygonB64"); polygon != in.end() && polygon->is_string()) {
        const std::vector<uint8_t> bytes =
            SceneSerializer::decodeBase64(polygon->get_ref<const std::string&>());
        if (bytes.size() % 8 == 0 && bytes.size() <= kMaxPolygonBytes)
            b.polygon = valuesOf<glm::vec2>(bytes);
    }
    if (const json* bed = objectAt(in, "lakeBed")) {
        const auto depth = bed->find("depth");
        const auto bank = bed->find("bank");
        if (depth != bed->end() && depth->is_number() && bank != bed->end() && bank->is_number()) {
            b.hasLakeBed = true;
            b.lakeDepth = narrowToFloat(depth->get<double>());
            b.lakeBank = narrowToFloat(bank->get<double>());
            readPatch(*bed, b.lakeGround);
        }
    }
    if (const json* p = objectAt(in, "physics")) {
        takeBool(*p, "enabled", b.physics.enabled);
        takeNumber(*p, "density", b.physics.density);
        takeNumber(*p, "linearDrag", b.physics.linearDrag);
        takeNumber(*p, "angularDrag", b.physics.angularDrag);
        takeNumber(*p, "splash", b.physics.splash);
        if (const auto flow = p->find("flow"); flow != p->end() && flow->is_array() && flow->size() == 2 &&
                                               (*flow)[0].is_number() && (*flow)[1].is_number())
            b.physics.flow = {narrowToFloat((*flow)[0].get<double>()),
                              narrowToFloat((*flow)[1].get<double>())};
    }
    if (const json* f = objectAt(in, "underwaterFog")) {
        takeTriple(*f, "shallowColor", b.fog.shallowColor);
        takeTriple(*f, "deepColor", b.fog.deepColor);
        takeNumber(*f, "density", b.fog.density);
        takeNumber(*f, "falloff", b.fog.falloff);
    }
    if (const json* c = objectAt(in, "underwaterCaustics")) {
        takeNumber(*c, "intensity", b.caustics.intensity);
        takeNumber(*c, "scale", b.caustics.scale);
        takeNumber(*c, "speed", b.caustics.speed);
        takeNumber(*c, "depth", b.caustics.depth);
    }
    if (const json* t = objectAt(in, "tessellation")) {
        takeNumber(*t, "height", b.tessellation.height);
        takeNumber(*t, "shoreWidth", b.tessellation.shoreWidth);
    }
    if (const json* bed = objectAt(in, "brushBed")) {
        takeBool(*bed, "enabled", b.brushBed.enabled);
        takeNumber(*bed, "maxDepth", b.brushBed.maxDepth);
        takeNumber(*bed, "slope", b.brushBed.slope);
        takeNumber(*bed, "roughness", b.brushBed.roughness);
        readPatch(*bed, b.brushGround);
    }
    return b;
}

} // namespace

void writeTerrainWater(const TerrainComponent& terrain, json& out)
{
    const Field& w = terrain.water;
    const Field d;
    if (w.bodies.empty() && w.coverage.empty() && w.bodyIds.empty() && w.res == d.res && w.shoreClip &&
        !differs(w.shoreOvershoot, d.shoreOvershoot) && !w.tessellate)
        return;
    out["waterRes"] = w.res;
    out["waterNextId"] = w.nextId;
    json& bodies = out["waterBodies"] = json::array();
    for (const Body& b : w.bodies)
        bodies.push_back(bodyToJson(b));
    if (!w.shoreClip)
        out["waterClip"] = false;
    if (w.tessellate)
        out["waterTess"] = true;
    if (differs(w.shoreOvershoot, d.shoreOvershoot))
        out["waterShoreOvershoot"] = w.shoreOvershoot;
    const std::vector<uint8_t> runs = encodeCells(w);
    if (!runs.empty())
        out["waterCellsB64"] = SceneSerializer::encodeBase64(runs.data(), runs.size());
}

void readTerrainWater(const json& in, TerrainComponent& terrain)
{
    Field& w = terrain.water;
    readUint32(in, "waterRes", w.res);
    if (const auto next = in.find("waterNextId"); next != in.end())
        w.nextId = jsonToInteger<uint16_t>(*next);
    takeBool(in, "waterClip", w.shoreClip);
    takeBool(in, "waterTess", w.tessellate);
    takeNumber(in, "waterShoreOvershoot", w.shoreOvershoot);
    if (const auto bodies = in.find("waterBodies"); bodies != in.end() && bodies->is_array())
        for (const json& element : *bodies)
            if (element.is_object())
                w.bodies.push_back(bodyFromJson(element));
    if (const auto cells = in.find("waterCellsB64"); cells != in.end() && cells->is_string()) {
        const std::vector<uint8_t> bytes =
            SceneSerializer::decodeBase64(cells->get_ref<const std::string&>());
        decodeCells(w, bytes.data(), bytes.size());
    }
    sanitize(terrain);
}
