// The table of component scene keys in the order in which readers visit them,
// each with the function that makes its codec (in its own source file).
// "inactive" comes last: a reader looks at nothing but its presence.

#include "SceneSerializer/ComponentCodec.h"

#include "KestrixScene/SceneSerializer.h"

#include <iterator>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

ComponentCodec transformCodec();
ComponentCodec transform2dCodec();
ComponentCodec meshCodec();
ComponentCodec materialCodec();
ComponentCodec inactiveCodec();
ComponentCodec terrainCodec();
ComponentCodec foliageCodec();
ComponentCodec navAgentCodec();
ComponentCodec navMeshCodec();
ComponentCodec cameraCodec();
ComponentCodec movementCodec();
ComponentCodec networkCodec();
ComponentCodec cameraRigCodec();
ComponentCodec lightCodec();
ComponentCodec decalCodec();
ComponentCodec ropeCodec();
ComponentCodec splineCodec();
ComponentCodec trailCodec();
ComponentCodec rigidBodyCodec();
ComponentCodec colliderCodec();
ComponentCodec jointCodec();
ComponentCodec characterControllerCodec();
ComponentCodec saveStateCodec();
ComponentCodec streamingCodec();
ComponentCodec scriptCodec();
ComponentCodec environmentCodec();
ComponentCodec weatherCodec();
ComponentCodec audioSourceCodec();
ComponentCodec audioListenerCodec();
ComponentCodec particleSystemCodec();
ComponentCodec uiCanvasCodec();
ComponentCodec uiElementCodec();
ComponentCodec uiTextCodec();
ComponentCodec uiImageCodec();
ComponentCodec uiButtonCodec();
ComponentCodec lodCodec();
ComponentCodec stateMachineCodec();
ComponentCodec sequencePlayerCodec();
ComponentCodec propertyAnimatorCodec();
ComponentCodec ikCodec();
ComponentCodec rootMotionCodec();
ComponentCodec animationLayersCodec();
ComponentCodec animatorBlendCodec();
ComponentCodec animatorCodec();
ComponentCodec skeletalMeshCodec();
ComponentCodec prefabCodec();

namespace {

struct CodecEntry {
    const char* key;
    ComponentCodec (&make)(); // the key's codec: a reference, so no key goes without one
};

constexpr CodecEntry kCodecTable[] = {
    {"transform", transformCodec},
    {"transform2d", transform2dCodec},
    {"mesh", meshCodec},
    {"material", materialCodec},
    {"camera", cameraCodec},
    {"movement", movementCodec},
    {"network", networkCodec},
    {"cameraRig", cameraRigCodec},
    {"light", lightCodec},
    {"decal", decalCodec},
    {"rope", ropeCodec},
    {"spline", splineCodec},
    {"trail", trailCodec},
    {"rigidbody", rigidBodyCodec},
    {"collider", colliderCodec},
    {"joint", jointCodec},
    {"characterController", characterControllerCodec},
    {"saveState", saveStateCodec},
    {"streaming", streamingCodec},
    {"prefab", prefabCodec},
    {"script", scriptCodec},
    {"environment", environmentCodec},
    {"weather", weatherCodec},
    {"terrain", terrainCodec},
    {"audiosource", audioSourceCodec},
    {"audiolistener", audioListenerCodec},
    {"particlesystem", particleSystemCodec},
    {"skeletalmesh", skeletalMeshCodec},
    {"animator", animatorCodec},
    {"animatorblend", animatorBlendCodec},
    {"animationlayers", animationLayersCodec},
    {"rootmotion", rootMotionCodec},
    {"ik", ikCodec},
    {"propertyanimator", propertyAnimatorCodec},
    {"sequenceplayer", sequencePlayerCodec},
    {"navmesh", navMeshCodec},
    {"navagent", navAgentCodec},
    {"foliage", foliageCodec},
    {"animstatemachine", stateMachineCodec},
    {"lod", lodCodec},
    {"uicanvas", uiCanvasCodec},
    {"uielement", uiElementCodec},
    {"uitext", uiTextCodec},
    {"uiimage", uiImageCodec},
    {"uibutton", uiButtonCodec},
    {"inactive", inactiveCodec},
};

static_assert(std::size(kCodecTable) == kComponentKeyCount, "the scene format has 46 component keys");

} // namespace

const std::vector<ComponentCodec>& componentCodecs()
{
    static const std::vector<ComponentCodec> codecs = [] {
        std::vector<ComponentCodec> list;
        list.reserve(std::size(kCodecTable));
        for (const CodecEntry& entry : kCodecTable) {
            ComponentCodec codec = entry.make();
            codec.key = entry.key;
            list.push_back(codec);
        }
        return list;
    }();
    return codecs;
}

const ComponentCodec* componentCodecFor(const std::string& key)
{
    static const std::unordered_map<std::string_view, const ComponentCodec*> byKey = [] {
        std::unordered_map<std::string_view, const ComponentCodec*> map;
        for (const ComponentCodec& codec : componentCodecs())
            map.emplace(codec.key, &codec);
        return map;
    }();
    const auto it = byKey.find(key);
    return it == byKey.end() ? nullptr : it->second;
}

bool SceneSerializer::isKnownComponentKey(const std::string& key)
{
    static const std::unordered_set<std::string_view> known = [] {
        std::unordered_set<std::string_view> set;
        for (const CodecEntry& entry : kCodecTable)
            set.insert(entry.key);
        set.insert("__name");
        return set;
    }();
    return known.count(key) != 0;
}
