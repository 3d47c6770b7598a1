// "propertyanimator" and "sequenceplayer": the property clip player and the
// sequence player. Only settings are stored; a sequence's playhead, bindings,
// overrides and sounds never survive a save and load.

#include "SceneSerializer/CodecLookups.h"
#include "SceneSerializer/ComponentCodec.h"

#include "KestrixScene/Components/SequenceComponents.h"

namespace {

using json = nlohmann::json;

void writePropertyAnimator(const PropertyAnimatorComponent& c, json& out)
{
    out["clip"] = uuidToJson(c.clip);
    out["playbackTime"] = c.playbackTime;
    out["playbackSpeed"] = c.playbackSpeed;
    out["looping"] = c.looping;
    out["playing"] = c.playing;
}

PropertyAnimatorComponent readPropertyAnimator(const json& in)
{
    PropertyAnimatorComponent c;
    readUuid(in, "clip", c.clip);
    readFloat(in, "playbackTime", c.playbackTime);
    readFloat(in, "playbackSpeed", c.playbackSpeed);
    readBool(in, "looping", c.looping);
    readBool(in, "playing", c.playing);
    return c;
}

void writeSequencePlayer(const SequencePlayerComponent& c, json& out)
{
    out["sequence"] = uuidToJson(c.sequence);
    out["autoplay"] = c.autoplay;
    out["loop"] = c.loop;
    out["playRate"] = c.playRate;
    out["blendOut"] = c.blendOut;
    out["blendOutCurve"] = static_cast<int32_t>(c.blendOutCurve);
    out["lockPlayerInput"] = c.lockPlayerInput;
}

SequencePlayerComponent readSequencePlayer(const json& in)
{
    using Curve = SequencePlayerComponent::BlendOutCurve;
    SequencePlayerComponent c;
    readUuid(in, "sequence", c.sequence);
    readBool(in, "autoplay", c.autoplay);
    readBool(in, "loop", c.loop);
    readFloat(in, "playRate", c.playRate);
    readFloat(in, "blendOut", c.blendOut);
    const int64_t curve = integerOr(in, "blendOutCurve", 1);
    c.blendOutCurve = curve == 0 ? Curve::Linear : (curve == 2 ? Curve::EaseOut : Curve::SmoothStep);
    readBool(in, "lockPlayerInput", c.lockPlayerInput);
    return c;
}

} // namespace

ComponentCodec propertyAnimatorCodec()
{
    return makeComponentCodec<PropertyAnimatorComponent, writePropertyAnimator, readPropertyAnimator>(
        "propertyanimator");
}

ComponentCodec sequencePlayerCodec()
{
    return makeComponentCodec<SequencePlayerComponent, writeSequencePlayer, readSequencePlayer>(
        "sequenceplayer");
}
