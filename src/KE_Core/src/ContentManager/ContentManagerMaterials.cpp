// Material instances (derived from their parent) and graph materials (code
// regenerated from their node graph).

#include "ContentManager/ContentManager.h"
#include "ContentManager/MatFunctionLoader.h"
#include "Diagnostics/Log.h"
#include "MaterialGraph/MatApproxSurface.h"
#include "MaterialGraph/MaterialGraphJson.h"

#include <algorithm>
#include <array>
#include <bit>
#include <map>

namespace {

using ParamValues = std::map<std::string, std::array<float, 4>>;

// Instance syncs nest when loading a parent registers (and syncs) that parent
// in turn; a chain deeper than this, or a cycle through unloaded materials,
// is abandoned. Per thread, so threads never refuse each other's syncs.
constexpr int32_t kMaxInstanceSyncDepth = 9;
thread_local int32_t tInstanceSyncDepth = 0;

struct SyncDepthGuard {
    SyncDepthGuard() { ++tInstanceSyncDepth; }
    ~SyncDepthGuard() { --tInstanceSyncDepth; }
    SyncDepthGuard(const SyncDepthGuard&) = delete;
    SyncDepthGuard& operator=(const SyncDepthGuard&) = delete;
};

// The four values of every parameter that has all four; the first occurrence
// of a name wins.
ParamValues rememberParamValues(const MaterialAsset& m)
{
    ParamValues values;
    for (size_t i = 0; i < m.paramNames.size(); ++i) {
        if (4 * i + 3 >= m.paramValues.size())
            break;
        std::array<float, 4> v;
        std::copy_n(m.paramValues.begin() + static_cast<std::ptrdiff_t>(4 * i), 4, v.begin());
        values.emplace(m.paramNames[i], v);
    }
    return values;
}

void applyGraphParams(MaterialAsset& m, const KE::MatShaderGen& gen, const ParamValues* overrides)
{
    m.paramNames.clear();
    m.paramKinds.clear();
    m.paramRanges.clear();
    m.paramGroups.clear();
    m.paramTooltips.clear();
    m.paramValues.clear();
    for (const KE::MatParamSlot& slot : gen.params) {
        m.paramNames.push_back(slot.name);
        m.paramKinds.push_back(static_cast<uint8_t>(slot.kind));
        m.paramRanges.push_back(std::bit_cast<uint32_t>(slot.sliderMin));
        m.paramRanges.push_back(std::bit_cast<uint32_t>(slot.sliderMax));
        m.paramGroups.push_back(slot.group);
        m.paramTooltips.push_back(slot.tooltip);
        const float* value = slot.value;
        if (overrides)
            if (auto kept = overrides->find(slot.name); kept != overrides->end())
                value = kept->second.data();
        m.paramValues.insert(m.paramValues.end(), value, value + 4);
    }
}

int32_t paramIndex(const MaterialAsset& m, const std::string& name)
{
    if (name.empty())
        return -1;
    auto it = std::find(m.paramNames.begin(), m.paramNames.end(), name);
    return it == m.paramNames.end() ? -1 : static_cast<int32_t>(it - m.paramNames.begin());
}

// Needs the parameter lists to be current.
void applyApproxSurface(MaterialAsset& m, const KE::MaterialGraph& graph,
                        const KE::MatSwitchOverrides* switches)
{
    const KE::MatApproxSurface a = KE::matGraphApproxSurface(graph, switches);
    MaterialApprox& out = m.approxSurface;
    std::copy_n(a.baseColor, 3, out.baseColor.begin());
    std::copy_n(a.emissive, 3, out.emissive.begin());
    out.metallic = a.metallic;
    out.roughness = a.roughness;
    for (size_t i = 0; i < out.layerColors.size(); ++i)
        std::copy_n(a.layerColors[i], 3, out.layerColors[i].begin());
    out.layerCount = static_cast<uint32_t>(std::clamp<int32_t>(a.layerCount, 0, 4));
    out.baseColorParam = paramIndex(m, a.baseColorParam);
    out.emissiveParam = paramIndex(m, a.emissiveParam);
}

// The generated code and its companions, all but the parameter lists.
void applyGeneratedCode(MaterialAsset& m, const KE::MatShaderGen& gen)
{
    m.fragmentSource = gen.fragment;
    m.vertexSource = gen.wpo;
    m.displacementSource = gen.displacement;
    m.gbufferFragmentSource = gen.gbufferFragment;
    m.blendMode = gen.blendMode;
    m.domain = gen.uiDomain ? KE::MatDomain::UserInterface : KE::MatDomain::Surface;
    m.textureSlotPaths = gen.textures;
    m.layers = gen.landscapeLayers;
}

// An instance without switches of its own shares its parent's generated code.
void copyGeneratedFromParent(MaterialAsset& e, const MaterialAsset& p)
{
    e.fragmentSource = p.fragmentSource;
    e.vertexSource = p.vertexSource;
    e.paramNames = p.paramNames;
    e.paramKinds = p.paramKinds;
    e.paramRanges = p.paramRanges;
    e.paramGroups = p.paramGroups;
    e.paramTooltips = p.paramTooltips;
    e.textureSlotPaths = p.textureSlotPaths;
    e.textureSlotUuids = p.textureSlotUuids;
    e.layers = p.layers;
    e.paramValues = p.paramValues;
    e.shaderVariants = p.shaderVariants;
    e.blendMode = p.blendMode;
    e.domain = p.domain;
    e.displacementSource = p.displacementSource;
    e.gbufferFragmentSource = p.gbufferFragmentSource;
}

} // namespace

KE::MatFunctionResolver makeMatFunctionLoader(ContentManager& manager, MatFunctionCache& cache)
{
    return [&manager, &cache](const std::string& path) -> const KE::MaterialGraph* {
        if (auto it = cache.find(path); it != cache.end())
            return &it->second;
        const MaterialFunctionAsset* function = manager.getMaterialFunction(manager.loadAsset(path));
        if (!function || function->graphJson.empty())
            return nullptr;
        KE::MaterialGraph graph;
        if (!KE::materialGraphFromJson(function->graphJson, graph))
            return nullptr;
        return &cache.emplace(path, std::move(graph)).first->second;
    };
}

void ContentManager::syncMaterialInstance(KE::UUID id)
{
    if (tInstanceSyncDepth >= kMaxInstanceSyncDepth) {
        KE_LOG(Asset, Warning, "ContentManager: material-instance chain too deep / cyclic — sync aborted");
        return;
    }
    SyncDepthGuard depth;

    const MaterialAsset* instance = getMaterial(id);
    if (!instance || instance->parentPath.empty())
        return;
    const std::string parentPath = instance->parentPath;
    const KE::UUID parentId = loadAsset(parentPath);
    MaterialAsset* e = getMaterialMutable(id);
    const MaterialAsset* p = getMaterial(parentId);
    if (!e || !p)
        return;

    const ParamValues own = rememberParamValues(*e);
    if (!e->switchOverrideNames.empty() && !p->graphJson.empty()) {
        // Static switches change the code: generate it from the parent's graph.
        KE::MaterialGraph graph;
        if (KE::materialGraphFromJson(p->graphJson, graph)) {
            KE::MatSwitchOverrides switches;
            const size_t n = std::min(e->switchOverrideNames.size(), e->switchOverrideValues.size());
            for (size_t i = 0; i < n; ++i)
                switches.emplace(e->switchOverrideNames[i], e->switchOverrideValues[i] != 0);
            MatFunctionCache functions;
            const KE::MatShaderGen gen =
                KE::generateFragment(graph, makeMatFunctionLoader(*this, functions), &switches);
            // The resolver may have loaded assets and moved the stores.
            e = getMaterialMutable(id);
            p = getMaterial(parentId);
            if (!e || !p)
                return;
            applyGeneratedCode(*e, gen);
            applyGraphParams(*e, gen, nullptr);
            applyApproxSurface(*e, graph, &switches);
            e->shaderVariants.clear(); // compiled for the parent's code
        }
    } else {
        if (e != p)
            copyGeneratedFromParent(*e, *p);
        e->approxSurface = p->approxSurface;
    }

    // The instance keeps its own values of the parameters it overrides.
    for (size_t i = 0; i < e->paramNames.size(); ++i) {
        const std::string& name = e->paramNames[i];
        if (std::find(e->paramOverrideNames.begin(), e->paramOverrideNames.end(), name) ==
            e->paramOverrideNames.end())
            continue;
        auto kept = own.find(name);
        if (kept == own.end() || 4 * i + 3 >= e->paramValues.size())
            continue;
        std::copy(kept->second.begin(), kept->second.end(),
                  e->paramValues.begin() + static_cast<std::ptrdiff_t>(4 * i));
    }

    e->baseColor = p->baseColor;
    e->metallic = p->metallic;
    e->roughness = p->roughness;
    e->opacity = p->opacity;
    e->doubleSided = p->doubleSided;
}

void ContentManager::syncMaterialInstancesOf(const std::string& parentPath)
{
    for (const KE::UUID& id : enumerateIds(KE::AssetType::Material)) {
        const MaterialAsset* m = getMaterial(id);
        if (m && m->parentPath == parentPath)
            syncMaterialInstance(id);
    }
}

void ContentManager::regenerateMaterialFromGraph(KE::UUID id)
{
    const MaterialAsset* m = getMaterial(id);
    if (!m || m->graphJson.empty())
        return;
    KE::MaterialGraph graph;
    if (!KE::materialGraphFromJson(m->graphJson, graph))
        return;
    const ParamValues kept = rememberParamValues(*m);
    MatFunctionCache functions;
    const KE::MatShaderGen gen =
        KE::generateFragment(graph, makeMatFunctionLoader(*this, functions), nullptr);
    if (gen.fragment.empty())
        return; // generation failed: the material keeps its code
    MaterialAsset* target = getMaterialMutable(id);
    if (!target)
        return;
    applyGeneratedCode(*target, gen);
    applyGraphParams(*target, gen, &kept);
    applyApproxSurface(*target, graph, nullptr);
}

bool ContentManager::graphFunctionsReady(const std::string& graphJson)
{
    if (remotePaths.empty())
        return true;
    KE::MaterialGraph graph;
    if (!KE::materialGraphFromJson(graphJson, graph))
        return true;
    bool ready = true;
    // Every missing function starts fetching, not only the first.
    for (const KE::MatGraphNode& node : graph.nodes)
        if (node.type == KE::MatNodeType::FunctionCall && !node.payload.empty() &&
            !idByPath.contains(node.payload) && requestRemotePath(node.payload))
            ready = false;
    return ready;
}
