// "skeletalmesh", "animator" and "animatorblend": the skinned mesh and the
// one- and two-clip players that pose it. Every key is always written; the
// run-time state (palette, notify flags, pose key) restarts on every read.

#include "SceneSerializer/ComponentCodec.h"
#include "SceneSerializer/SceneValues.h"

#include "KestrixScene/Components/SkeletalAnimationComponents.h"

namespace {

using json = nlohmann::json;

void writeSkeletalMesh(const SkeletalMeshComponent& c, json& out)
{
    out["mesh"] = uuidToJson(c.mesh);
    out["visible"] = c.visible;
    out["castsShadow"] = c.castsShadow;
    out["receivesShadow"] = c.receivesShadow;
}

SkeletalMeshComponent readSkeletalMesh(const json& in)
{
    SkeletalMeshComponent c;
    readUuid(in, "mesh", c.mesh);
    readBool(in, "visible", c.visible);
    readBool(in, "castsShadow", c.castsShadow);
    readBool(in, "receivesShadow", c.receivesShadow);
    return c;
}

void writeAnimator(const AnimatorComponent& c, json& out)
{
    out["clip"] = uuidToJson(c.clip);
    out["playbackTime"] = c.playbackTime;
    out["playbackSpeed"] = c.playbackSpeed;
    out["looping"] = c.looping;
    out["playing"] = c.playing;
}

AnimatorComponent readAnimator(const json& in)
{
    AnimatorComponent c;
    readUuid(in, "clip", c.clip);
    readFloat(in, "playbackTime", c.playbackTime);
    readFloat(in, "playbackSpeed", c.playbackSpeed);
    readBool(in, "looping", c.looping);
    readBool(in, "playing", c.playing);
    return c;
}

void writeAnimatorBlend(const AnimatorBlendComponent& c, json& out)
{
    out["clipA"] = uuidToJson(c.clipA);
    out["clipB"] = uuidToJson(c.clipB);
    out["blendAlpha"] = c.blendAlpha;
    out["playbackTime"] = c.playbackTime;
    out["playbackSpeed"] = c.playbackSpeed;
    out["looping"] = c.looping;
    out["playing"] = c.playing;
}

AnimatorBlendComponent readAnimatorBlend(const json& in)
{
    AnimatorBlendComponent c;
    readUuid(in, "clipA", c.clipA);
    readUuid(in, "clipB", c.clipB);
    readFloat(in, "blendAlpha", c.blendAlpha);
    readFloat(in, "playbackTime", c.playbackTime);
    readFloat(in, "playbackSpeed", c.playbackSpeed);
    readBool(in, "looping", c.looping);
    readBool(in, "playing", c.playing);
    return c;
}

} // namespace

ComponentCodec skeletalMeshCodec()
{
    return makeComponentCodec<SkeletalMeshComponent, writeSkeletalMesh, readSkeletalMesh>("skeletalmesh");
}

ComponentCodec animatorCodec()
{
    return makeComponentCodec<AnimatorComponent, writeAnimator, readAnimator>("animator");
}

ComponentCodec animatorBlendCodec()
{
    return makeComponentCodec<AnimatorBlendComponent, writeAnimatorBlend, readAnimatorBlend>("animatorblend");
}
