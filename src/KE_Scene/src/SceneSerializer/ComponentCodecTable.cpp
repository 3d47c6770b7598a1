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
    ComponentCodec (*make)(); // null while the key's codec is not built
};

constexpr CodecEntry kCodecTable[] = {
    {"transform", transformCodec},
    {"transform2d", transform2dCodec},
    {"mesh", meshCodec},
    {"material", materialCodec},
    {"camera", nullptr},
    {"movement", nullptr},
    {"network", nullptr},
    {"cameraRig", nullptr},
    {"light", nullptr},
    {"decal", nullptr},
    {"rope", nullptr},
    {"spline", nullptr},
    {"trail", nullptr},
    {"rigidbody", nullptr},
    {"collider", nullptr},
    {"joint", nullptr},
    {"characterController", nullptr},
    {"saveState", nullptr},
    {"streaming", nullptr},
    {"prefab", prefabCodec},
    {"script", nullptr},
    {"environment", nullptr},
    {"weather", nullptr},
    {"terrain", nullptr},
    {"audiosource", nullptr},
    {"audiolistener", nullptr},
    {"particlesystem", nullptr},
    {"skeletalmesh", skeletalMeshCodec},
    {"animator", animatorCodec},
    {"animatorblend", animatorBlendCodec},
    {"animationlayers", animationLayersCodec},
    {"rootmotion", rootMotionCodec},
    {"ik", ikCodec},
    {"propertyanimator", propertyAnimatorCodec},
    {"sequenceplayer", sequencePlayerCodec},
    {"navmesh", nullptr},
    {"navagent", nullptr},
    {"foliage", nullptr},
    {"animstatemachine", stateMachineCodec},
    {"lod", lodCodec},
    {"uicanvas", nullptr},
    {"uielement", nullptr},
    {"uitext", nullptr},
    {"uiimage", nullptr},
    {"uibutton", nullptr},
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
            ComponentCodec codec;
            if (entry.make)
                codec = entry.make();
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
