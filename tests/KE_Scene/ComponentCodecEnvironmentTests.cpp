// Stored forms of the sky (environment) and the weather.

#include "StoredFormTestSupport.h"

#include "KestrixScene/Components/EnvironmentComponents.h"

using ke::test::StoredFormCase;

namespace {

class EnvironmentCodecs : public ke::test::StoredFormTest {
protected:
    // The default object with some keys replaced.
    static std::string environmentWith(const json& changes)
    {
        json env = json::parse(kDefaultEnvironment);
        env.update(changes);
        return json{{"environment", env}}.dump();
    }
    static std::string weatherWith(const json& changes)
    {
        json weather = json::parse(kDefaultWeather);
        weather.update(changes);
        return json{{"weather", weather}}.dump();
    }

    static constexpr const char* kDefaultEnvironment = R"({
        "dayNightCycle": false, "timeOfDay": 0.5, "autoAdvance": false, "cycleSeconds": 120.0,
        "sunColor": [1.0, 0.97, 0.9], "sunIntensity": 2.2, "moonColor": [0.55, 0.65, 0.95], "moonIntensity": 0.66,
        "moonPhase": 0.5, "moonPhaseAuto": true, "moonCycleDays": 29.5, "cloudCoverage": 0.5, "windDirection": 30.0,
        "windSpeed": 1.0, "cloudMode": 0, "cloudHeight": 200.0, "cloudQuality": 1, "cloudShadows": true,
        "cloudShadowStrength": 0.7, "cloudStyle": 1, "cloudInterShadows": true, "cloudEvolution": 1.0,
        "lowResClouds": true, "cloudDensity": 1.0, "cloudFluffiness": 0.6, "cloudTint": [1.0, 1.0, 1.0],
        "contrailAmount": 0.0, "cirrusAmount": 0.0, "cirrusSeed": 0.0, "godRays": 0.0, "shootingStars": 0.0,
        "lensFlare": 0.0, "fogDensity": 0.0, "fogHeightFalloff": 0.1, "rainAmount": 0.0, "snowAmount": 0.0,
        "wetness": 0.0, "auroraIntensity": 0.0, "milkyWayIntensity": 0.6, "nebulaIntensity": 0.3,
        "nebulaColor": [0.36, 0.6, 1.0], "nebulaColor2": [1.0, 0.6, 0.28], "nebulaColor3": [0.9, 0.3, 0.16],
        "nebulaSeed": 0.0, "nebulaCoverage": 0.5, "nebulaQuality": 1, "auroraColor": [0.25, 0.95, 0.5],
        "auroraColorTop": [0.62, 0.26, 0.95], "auroraHeight": 0.18, "auroraFragmentation": 0.4,
        "starBrightness": 1.0, "starColor": [1.0, 1.0, 1.0], "starSize": 1.0, "starSizeVariation": 0.5,
        "starGlow": 1.0, "starTwinkle": 0.6, "starDensity": 0.5})";

    static constexpr const char* kDefaultWeather = R"({
        "currentKind": 0, "targetKind": 0, "intensity": 1.0, "puddleAmount": 0.64, "puddleSize": 10.0,
        "snowCover": 0.0, "thunder": 0.0, "transitionDuration": 8.0, "autoCycle": false, "cycleSeconds": 60.0,
        "thunderSound": [0, 0], "rainSound": [0, 0], "windSound": [0, 0], "snowSound": [0, 0],
        "stormSound": [0, 0], "soundEnabled": true, "soundVolume": 1.0, "soundBus": "SFX",
        "maxRainParticles": 800, "maxSnowParticles": 600, "groundLevel": 0.0})";
};

} // namespace

TEST_F(EnvironmentCodecs, EnvironmentStoredFormsRoundTrip)
{
    ASSERT_EQ(json::parse(kDefaultEnvironment).size(), 57u);
    // Every stored member changed: floats scaled and shifted, bools flipped,
    // integers and colours replaced.
    json changed = json::parse(kDefaultEnvironment);
    for (auto& [key, value] : changed.items()) {
        if (value.is_boolean())
            value = !value.get<bool>();
        else if (value.is_number_float())
            value = value.get<double>() * 2.0 + 0.25;
        else if (value.is_number())
            value = 7;
        else
            value = json::array({0.125, 0.25, 0.5});
    }
    const std::string everyKey = json{{"environment", changed}}.dump();
    const std::string defaults = environmentWith(json::object());
    const std::string outOfRange =
        environmentWith({{"cloudQuality", 7}, {"cloudMode", -1}, {"timeOfDay", 3.5}});
    const std::string noHighFidelity = environmentWith({{"nebulaQuality", 0}});
    const std::string intsFromFloats = environmentWith({{"cloudStyle", 2}, {"nebulaQuality", -1}});
    const StoredFormCase cases[] = {
        {"an empty object gives the default sky", R"({"environment": {}})", defaults.c_str()},
        {"every key is read and written", everyKey.c_str(), everyKey.c_str()},
        {"integers are stored unchecked and floats unclamped",
         R"({"environment": {"cloudQuality": 7, "cloudMode": -1, "timeOfDay": 3.5}})", outOfRange.c_str()},
        {"the legacy nebula switch applies only without nebulaQuality",
         R"({"environment": {"nebulaHighFidelity": false}})", noHighFidelity.c_str()},
        {"nebulaQuality wins over the legacy switch",
         R"({"environment": {"nebulaHighFidelity": false, "nebulaQuality": 1}})", defaults.c_str()},
        {"a true legacy switch gives quality 1", R"({"environment": {"nebulaHighFidelity": true}})",
         defaults.c_str()},
        {"colours of another length keep the default",
         R"({"environment": {"sunColor": [1, 0.5], "moonColor": [1, 0.5, 0.25, 1], "starColor": "white"}})",
         defaults.c_str()},
        {"floats read into integer keys are cut toward zero",
         R"({"environment": {"cloudStyle": 2.9, "nebulaQuality": -1.5}})", intsFromFloats.c_str()},
    };
    checkCases(cases);
}

TEST_F(EnvironmentCodecs, WeatherStoredFormsRoundTrip)
{
    ASSERT_EQ(json::parse(kDefaultWeather).size(), 21u);
    const char* everyKey = R"({"weather": {
        "currentKind": 2, "targetKind": 6, "intensity": 1.5, "puddleAmount": 0.25, "puddleSize": 50.0,
        "snowCover": 0.75, "thunder": 0.5, "transitionDuration": -1.0, "autoCycle": true, "cycleSeconds": 5.0,
        "thunderSound": [1, 2], "rainSound": [3, 4], "windSound": [5, 6], "snowSound": [7, 8],
        "stormSound": [9, 10], "soundEnabled": false, "soundVolume": 2.0, "soundBus": "Ambience",
        "maxRainParticles": -5, "maxSnowParticles": 0, "groundLevel": -20.0}})";
    const std::string defaults = weatherWith(json::object());
    const std::string storm = weatherWith({{"targetKind", 5}, {"intensity", 0.7}, {"thunder", 0.7}});
    const std::string strongStorm = weatherWith({{"targetKind", 5}, {"intensity", 1.5}, {"thunder", 1.0}});
    const std::string rain = weatherWith({{"targetKind", 4}, {"intensity", 0.7}});
    const std::string clamped =
        weatherWith({{"thunder", 1.0}, {"puddleSize", 0.5}, {"puddleAmount", 0.0}, {"snowCover", 1.0}});
    const std::string clampedHigh = weatherWith({{"puddleSize", 100.0}, {"puddleAmount", 1.0}});
    const std::string kinds = weatherWith({{"currentKind", 4}, {"targetKind", 255}});
    const StoredFormCase cases[] = {
        {"an empty object gives clear weather without thunder", R"({"weather": {}})", defaults.c_str()},
        {"every key is read and written", everyKey, everyKey},
        {"a storm without thunder takes the intensity", R"({"weather": {"targetKind": 5, "intensity": 0.7}})",
         storm.c_str()},
        {"the taken thunder is clamped", R"({"weather": {"targetKind": 5, "intensity": 1.5}})",
         strongStorm.c_str()},
        {"rain has no thunder", R"({"weather": {"targetKind": 4, "intensity": 0.7}})", rain.c_str()},
        {"thunder, puddles and snow cover are clamped low",
         R"({"weather": {"thunder": 3, "puddleSize": 0.1, "puddleAmount": -1, "snowCover": 2}})",
         clamped.c_str()},
        {"puddles are clamped high", R"({"weather": {"puddleSize": 250, "puddleAmount": 1.5}})",
         clampedHigh.c_str()},
        {"kinds keep their low eight bits", R"({"weather": {"currentKind": 260, "targetKind": -1}})",
         kinds.c_str()},
        {"sounds of another shape are null", R"({"weather": {"rainSound": [1, 2, 3], "windSound": 5}})",
         defaults.c_str()},
    };
    checkCases(cases);
    // A NaN passes the clamps unchanged.
    const entt::entity e = read(R"({"weather": {"puddleAmount": null}})");
    EXPECT_TRUE(std::isnan(reg.get<WeatherComponent>(e).puddleAmount));
}

TEST_F(EnvironmentCodecs, ReadingRestartsRunTimeState)
{
    const entt::entity e = reg.create();
    EnvironmentComponent env;
    env.puddleAmount = 0.1f;
    env.snowCover = 0.9f;
    env.puddleSize = 3.0f;
    env.lightningFlash = 1.0f;
    reg.emplace<EnvironmentComponent>(e, env);
    WeatherComponent weather;
    weather.lastWritten.fill(4.0f);
    weather.lastThunder = 4.0f;
    weather.particles.resize(3);
    weather.random.discard(10);
    weather.strikeCount = 5;
    reg.emplace<WeatherComponent>(e, weather);

    applyComponents(reg, e,
                    json::parse(R"({"environment": {"puddleAmount": 0.2}, "weather": {"targetKind": 3}})"));
    const auto& readEnv = reg.get<EnvironmentComponent>(e);
    EXPECT_EQ(readEnv.puddleAmount, 0.64f);
    EXPECT_EQ(readEnv.snowCover, 0.0f);
    EXPECT_EQ(readEnv.puddleSize, 10.0f);
    EXPECT_EQ(readEnv.lightningFlash, 0.0f);
    const auto& readWeather = reg.get<WeatherComponent>(e);
    EXPECT_EQ(readWeather.lastTargetKind, WeatherKind::Foggy);
    for (float v : readWeather.lastWritten)
        EXPECT_EQ(v, -999.0f);
    EXPECT_EQ(readWeather.lastThunder, -999.0f);
    EXPECT_TRUE(readWeather.particles.empty());
    EXPECT_EQ(readWeather.strikeCount, 0);
    EXPECT_EQ(readWeather.random, std::mt19937(1337u));
}

TEST_F(EnvironmentCodecs, WrongValueTypesRaiseTheTypeError)
{
    checkTypeErrors({
        R"({"environment": 1})",
        R"({"environment": {"timeOfDay": "noon"}})",
        R"({"environment": {"dayNightCycle": 1}})",
        R"({"environment": {"nebulaHighFidelity": 1}})",
        R"({"environment": {"sunColor": [1, "x", 1]}})",
        R"({"weather": []})",
        R"({"weather": {"soundBus": 3}})",
        R"({"weather": {"rainSound": ["a", 1]}})",
        R"({"weather": {"targetKind": "storm"}})",
    });
}
