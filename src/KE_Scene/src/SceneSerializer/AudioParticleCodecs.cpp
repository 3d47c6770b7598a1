// "audiosource", "audiolistener" and "particlesystem". Old scenes kept a
// particle system's emitter settings inline instead of in a particle graph
// asset; such settings are read into the legacy block and, until the particle
// system has migrated them, written back inline so that a save keeps them.

#include "SceneSerializer/ComponentCodec.h"
#include "SceneSerializer/SceneValues.h"

#include "KestrixScene/Components/AudioComponents.h"
#include "KestrixScene/Components/ParticleComponents.h"

#include <string>

namespace {

using json = nlohmann::json;

const char* attenuationName(AudioAttenuation a)
{
    switch (a) {
    case AudioAttenuation::Inverse:
        return "inverse";
    case AudioAttenuation::Exponential:
        return "exponential";
    case AudioAttenuation::None:
        return "none";
    default:
        return "linear";
    }
}

AudioAttenuation attenuationNamed(const std::string& name)
{
    if (name == "inverse")
        return AudioAttenuation::Inverse;
    if (name == "exponential")
        return AudioAttenuation::Exponential;
    if (name == "none")
        return AudioAttenuation::None;
    return AudioAttenuation::Linear;
}

void writeAudioSource(const AudioSourceComponent& c, json& out)
{
    out["asset"] = uuidToJson(c.asset);
    out["busName"] = c.busName;
    out["volume"] = c.volume;
    out["pitch"] = c.pitch;
    out["range"] = c.range;
    out["innerRange"] = c.innerRange;
    out["rolloffFactor"] = c.rolloffFactor;
    out["attenuation"] = attenuationName(c.attenuation);
    out["loop"] = c.loop;
    out["playOnStart"] = c.playOnStart;
    out["spatial"] = c.spatial;
}

AudioSourceComponent readAudioSource(const json& in)
{
    AudioSourceComponent c;
    readUuid(in, "asset", c.asset);
    readString(in, "busName", c.busName);
    readFloat(in, "volume", c.volume);
    readFloat(in, "pitch", c.pitch);
    readFloat(in, "range", c.range);
    readFloat(in, "innerRange", c.innerRange);
    readFloat(in, "rolloffFactor", c.rolloffFactor);
    std::string attenuation = "linear";
    readString(in, "attenuation", attenuation);
    c.attenuation = attenuationNamed(attenuation);
    readBool(in, "loop", c.loop);
    readBool(in, "playOnStart", c.playOnStart);
    readBool(in, "spatial", c.spatial);
    return c;
}

void writeAudioListener(const AudioListenerComponent& c, json& out)
{
    out["masterVolume"] = c.masterVolume;
}

AudioListenerComponent readAudioListener(const json& in)
{
    AudioListenerComponent c;
    readFloat(in, "masterVolume", c.masterVolume);
    return c;
}

void writeLegacyEmitter(const LegacyParticleEmitter& l, json& out)
{
    out["mesh"] = uuidToJson(l.mesh);
    out["material"] = uuidToJson(l.material);
    out["emitRate"] = l.emitRate;
    out["lifetimeMin"] = l.lifetimeMin;
    out["lifetimeMax"] = l.lifetimeMax;
    out["startSize"] = l.startSize;
    out["endSize"] = l.endSize;
    out["startColor"] = vec3ToJson(l.startColor);
    out["endColor"] = vec3ToJson(l.endColor);
    out["startAlpha"] = l.startAlpha;
    out["endAlpha"] = l.endAlpha;
    out["initialVelocity"] = vec3ToJson(l.initialVelocity);
    out["velocitySpread"] = l.velocitySpread;
    out["gravity"] = vec3ToJson(l.gravity);
    out["maxParticles"] = l.maxParticles;
    out["looping"] = l.looping;
}

LegacyParticleEmitter readLegacyEmitter(const json& in)
{
    LegacyParticleEmitter l;
    readUuid(in, "mesh", l.mesh);
    readUuid(in, "material", l.material);
    l.material = migrateLegacyMaterialId(l.material);
    readFloat(in, "emitRate", l.emitRate);
    readFloat(in, "lifetimeMin", l.lifetimeMin);
    readFloat(in, "lifetimeMax", l.lifetimeMax);
    readFloat(in, "startSize", l.startSize);
    readFloat(in, "endSize", l.endSize);
    readVec3(in, "startColor", l.startColor);
    readVec3(in, "endColor", l.endColor);
    readFloat(in, "startAlpha", l.startAlpha);
    readFloat(in, "endAlpha", l.endAlpha);
    readVec3(in, "initialVelocity", l.initialVelocity);
    readFloat(in, "velocitySpread", l.velocitySpread);
    readVec3(in, "gravity", l.gravity);
    readInt32(in, "maxParticles", l.maxParticles);
    readBool(in, "looping", l.looping);
    return l;
}

void writeParticleSystem(const ParticleSystemComponent& c, json& out)
{
    out["visible"] = c.visible;
    out["playing"] = c.playing;
    out["destroyWhenFinished"] = c.destroyWhenFinished;
    // Settings not migrated yet keep the old inline form, which has no
    // "particleAsset"; reading it back takes the legacy path again.
    if (c.legacyPending)
        writeLegacyEmitter(c.legacy, out);
    else
        out["particleAsset"] = uuidToJson(c.particleAsset);
}

ParticleSystemComponent readParticleSystem(const json& in)
{
    ParticleSystemComponent c;
    readBool(in, "visible", c.visible);
    readBool(in, "playing", c.playing);
    readBool(in, "destroyWhenFinished", c.destroyWhenFinished);
    if (in.contains("particleAsset")) {
        readUuid(in, "particleAsset", c.particleAsset);
    } else {
        c.legacyPending = true;
        c.legacy = readLegacyEmitter(in);
    }
    return c;
}

} // namespace

ComponentCodec audioSourceCodec()
{
    return makeComponentCodec<AudioSourceComponent, writeAudioSource, readAudioSource>("audiosource");
}

ComponentCodec audioListenerCodec()
{
    return makeComponentCodec<AudioListenerComponent, writeAudioListener, readAudioListener>("audiolistener");
}

ComponentCodec particleSystemCodec()
{
    return makeComponentCodec<ParticleSystemComponent, writeParticleSystem, readParticleSystem>(
        "particlesystem");
}
