// "weather": the weather kinds, transition and cycle timing, puddles and
// snow cover, lightning, sounds and precipitation limits of a scene. A few
// values are clamped on reading; scenes without "thunder" take it from the
// intensity when the target kind is a thunderstorm.

#include "SceneSerializer/ComponentCodec.h"
#include "SceneSerializer/EnumByte.h"
#include "SceneSerializer/SceneValues.h"

#include "KestrixScene/Components/EnvironmentComponents.h"

namespace {

using json = nlohmann::json;

// Bounds a value; a NaN passes unchanged.
float clampRange(float value, float low, float high)
{
    if (value < low)
        return low;
    if (value > high)
        return high;
    return value;
}

// The thunder flag of the weather presets: set for storms alone.
bool kindHasThunder(WeatherKind kind)
{
    return kind == WeatherKind::Storm;
}

void writeWeather(const WeatherComponent& c, json& out)
{
    out["currentKind"] = static_cast<int32_t>(c.currentKind);
    out["targetKind"] = static_cast<int32_t>(c.targetKind);
    out["intensity"] = c.intensity;
    out["puddleAmount"] = c.puddleAmount;
    out["puddleSize"] = c.puddleSize;
    out["snowCover"] = c.snowCover;
    out["thunder"] = c.thunder;
    out["transitionDuration"] = c.transitionDuration;
    out["autoCycle"] = c.autoCycle;
    out["cycleSeconds"] = c.cycleSeconds;
    out["thunderSound"] = uuidToJson(c.thunderSound);
    out["rainSound"] = uuidToJson(c.rainSound);
    out["windSound"] = uuidToJson(c.windSound);
    out["snowSound"] = uuidToJson(c.snowSound);
    out["stormSound"] = uuidToJson(c.stormSound);
    out["soundEnabled"] = c.soundEnabled;
    out["soundVolume"] = c.soundVolume;
    out["soundBus"] = c.soundBus;
    out["maxRainParticles"] = c.maxRainParticles;
    out["maxSnowParticles"] = c.maxSnowParticles;
    out["groundLevel"] = c.groundLevel;
}

WeatherComponent readWeather(const json& in)
{
    WeatherComponent c;
    readEnumByte(in, "currentKind", c.currentKind);
    readEnumByte(in, "targetKind", c.targetKind);
    // The first update after a load must not take the target for a new one.
    c.lastTargetKind = c.targetKind;
    readFloat(in, "intensity", c.intensity);
    readFloat(in, "puddleAmount", c.puddleAmount);
    c.puddleAmount = clampRange(c.puddleAmount, 0.0f, 1.0f);
    readFloat(in, "puddleSize", c.puddleSize);
    c.puddleSize = clampRange(c.puddleSize, 0.5f, 100.0f);
    readFloat(in, "snowCover", c.snowCover);
    c.snowCover = clampRange(c.snowCover, 0.0f, 1.0f);
    if (in.contains("thunder")) {
        readFloat(in, "thunder", c.thunder);
        c.thunder = clampRange(c.thunder, 0.0f, 1.0f);
    } else {
        c.thunder = kindHasThunder(c.targetKind) ? clampRange(c.intensity, 0.0f, 1.0f) : 0.0f;
    }
    readFloat(in, "transitionDuration", c.transitionDuration);
    readBool(in, "autoCycle", c.autoCycle);
    readFloat(in, "cycleSeconds", c.cycleSeconds);
    readUuid(in, "thunderSound", c.thunderSound);
    readUuid(in, "rainSound", c.rainSound);
    readUuid(in, "windSound", c.windSound);
    readUuid(in, "snowSound", c.snowSound);
    readUuid(in, "stormSound", c.stormSound);
    readBool(in, "soundEnabled", c.soundEnabled);
    readFloat(in, "soundVolume", c.soundVolume);
    readString(in, "soundBus", c.soundBus);
    readInt32(in, "maxRainParticles", c.maxRainParticles);
    readInt32(in, "maxSnowParticles", c.maxSnowParticles);
    readFloat(in, "groundLevel", c.groundLevel);
    return c;
}

} // namespace

ComponentCodec weatherCodec()
{
    return makeComponentCodec<WeatherComponent, writeWeather, readWeather>("weather");
}
