// "animationlayers" and "rootmotion": the layer stack laid over the base pose
// and how a clip's root motion reaches the entity. Every key is always
// written; enumerations are stored as integers and unknown values read as
// the first choice.

#include "SceneSerializer/CodecLookups.h"
#include "SceneSerializer/ComponentCodec.h"

#include "KestrixScene/Components/AnimationComponents.h"
#include "KestrixScene/Components/MovementComponents.h"

namespace {

using json = nlohmann::json;
using Layer = AnimationLayerComponent::Layer;

json layerToJson(const Layer& l)
{
    return json{{"name", l.name},
                {"source", static_cast<uint8_t>(l.source)},
                {"mode", static_cast<uint8_t>(l.mode)},
                {"clip", uuidToJson(l.clip)},
                {"blendSpace", uuidToJson(l.blendSpace)},
                {"mask", uuidToJson(l.mask)},
                {"weight", l.weight},
                {"additiveRefClip", uuidToJson(l.additiveRefClip)},
                {"additiveRefTime", l.additiveRefTime},
                {"playbackTime", l.playbackTime},
                {"playbackSpeed", l.playbackSpeed},
                {"looping", l.looping},
                {"playing", l.playing}};
}

Layer layerFromJson(const json& in)
{
    Layer l;
    readString(in, "name", l.name);
    l.source = integerOr(in, "source", 0) == 1 ? AnimationLayerComponent::Source::BlendSpace
                                               : AnimationLayerComponent::Source::Clip;
    l.mode = integerOr(in, "mode", 0) == 1 ? AnimationLayerComponent::Mode::Additive
                                           : AnimationLayerComponent::Mode::Override;
    readUuid(in, "clip", l.clip);
    readUuid(in, "blendSpace", l.blendSpace);
    readUuid(in, "mask", l.mask);
    readUuid(in, "additiveRefClip", l.additiveRefClip);
    readFloat(in, "weight", l.weight);
    readFloat(in, "additiveRefTime", l.additiveRefTime);
    readFloat(in, "playbackTime", l.playbackTime);
    readFloat(in, "playbackSpeed", l.playbackSpeed);
    readBool(in, "looping", l.looping);
    readBool(in, "playing", l.playing);
    return l;
}

void writeLayers(const AnimationLayerComponent& c, json& out)
{
    json& layers = out["layers"] = json::array();
    for (const Layer& l : c.layers)
        layers.push_back(layerToJson(l));
}

AnimationLayerComponent readLayers(const json& in)
{
    AnimationLayerComponent c;
    requireObject(in);
    const auto layers = in.find("layers");
    if (layers == in.end())
        return c;
    // null holds no element, an object's member values are walked like an
    // array's elements, and any other value is one element (which then
    // fails to read as a layer).
    for (const json& element : *layers)
        c.layers.push_back(layerFromJson(element));
    return c;
}

void writeRootMotion(const RootMotionComponent& c, json& out)
{
    out["mode"] = static_cast<uint8_t>(c.mode);
    out["rootJoint"] = c.options.rootJoint;
    out["translationXZ"] = c.options.translationXZ;
    out["translationY"] = c.options.translationY;
    out["yaw"] = c.options.yaw;
    out["lock"] = c.options.lock;
}

RootMotionComponent readRootMotion(const json& in)
{
    RootMotionComponent c;
    const int64_t mode = integerOr(in, "mode", 0);
    c.mode = (mode == 1 || mode == 2) ? static_cast<RootMotionMode>(mode) : RootMotionMode::Off;
    readString(in, "rootJoint", c.options.rootJoint);
    readBool(in, "translationXZ", c.options.translationXZ);
    readBool(in, "translationY", c.options.translationY);
    readBool(in, "yaw", c.options.yaw);
    const int64_t lock = integerOr(in, "lock", 0);
    c.options.lock = (lock == 1 || lock == 2) ? static_cast<uint8_t>(lock) : 0;
    return c;
}

} // namespace

ComponentCodec animationLayersCodec()
{
    return makeComponentCodec<AnimationLayerComponent, writeLayers, readLayers>("animationlayers");
}

ComponentCodec rootMotionCodec()
{
    return makeComponentCodec<RootMotionComponent, writeRootMotion, readRootMotion>("rootmotion");
}
