// Audio buses: the list operations and the JSON form with its tolerant reading.

#include "LogCapture.h"
#include "Project/AudioBuses.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>

namespace {

using KE::AudioBusConfig;
using KE::AudioSpatialBackend;
using nlohmann::json;

class AudioBusesTest : public ke::test::LogTest {};

AudioBusConfig read(const std::string& text)
{
    AudioBusConfig config;
    config.add("Stale", 1.0f);
    config.master = 0.5f;
    config.fromJson(json::parse(text));
    return config;
}

std::vector<std::string> names(const AudioBusConfig& config)
{
    std::vector<std::string> out;
    for (const auto& bus : config.buses)
        out.push_back(bus.name);
    return out;
}

TEST_F(AudioBusesTest, AddFindAndRemoveKeepTheOrder)
{
    AudioBusConfig config;
    EXPECT_TRUE(config.isDefault());
    EXPECT_TRUE(config.add("Music", 0.8f));
    EXPECT_TRUE(config.add("Voice", -3.0f));
    EXPECT_FALSE(config.add("Voice", 1.0f));
    EXPECT_FALSE(config.add("", 1.0f));
    EXPECT_TRUE(config.add("SFX", std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(names(config), (std::vector<std::string>{"Music", "Voice", "SFX"}));
    EXPECT_EQ(config.find("Voice")->volume, 0.0f);
    EXPECT_EQ(config.find("SFX")->volume, 0.0f);
    EXPECT_EQ(config.find("voice"), nullptr); // case-sensitive
    EXPECT_TRUE(config.find("Music")->eq.enabled);

    config.find("Music")->volume = 0.25f; // the editable form
    EXPECT_EQ(std::as_const(config).find("Music")->volume, 0.25f);

    EXPECT_TRUE(config.remove("Voice"));
    EXPECT_FALSE(config.remove("Voice"));
    EXPECT_EQ(names(config), (std::vector<std::string>{"Music", "SFX"}));
    EXPECT_FALSE(config.isDefault());
}

TEST_F(AudioBusesTest, JsonTextAndRoundTrip)
{
    json out;
    AudioBusConfig().toJson(out);
    EXPECT_EQ(out.dump(), R"({"buses":[],"master":1.0})");
    EXPECT_TRUE(read(out.dump()).isDefault());

    AudioBusConfig config;
    config.master = 0.1f;
    config.spatial = AudioSpatialBackend::SteamAudio;
    config.steam.occlusion = true;
    config.steam.pathing = true;
    config.add("Music", 0.5f);
    config.add("Off", 1.0f);
    config.find("Off")->eq.enabled = false; // switched off: written even without bands
    config.add("Shaped", 2.0f);
    config.find("Shaped")->eq.bands.push_back({KE::AudioEqBandType::LowPass, 8000.0f, 0.0f, 0.7071f, true});

    out = json{{"other", 7}}; // members the value already holds stay
    config.toJson(out);
    EXPECT_EQ(
        out.dump(),
        R"({"buses":[{"name":"Music","volume":0.5},{"eq":{"bands":[],"enabled":false},"name":"Off","volume":1.0},)"
        R"({"eq":{"bands":[{"enabled":true,"freq":8000.0,"gainDb":0.0,"q":0.707099974155426,"type":"lowPass"}],)"
        R"("enabled":true},"name":"Shaped","volume":2.0}],"master":0.10000000149011612,"other":7,)"
        R"("spatial":"steamaudio","steam":{"occlusion":true,"pathing":true}})");
    EXPECT_EQ(read(out.dump()), config);
}

TEST_F(AudioBusesTest, ReadingSkipsWhatItCannotUse)
{
    ke::test::CaptureSink sink;
    const AudioBusConfig config = read(R"({
        "master": -1, "spatial": "SteamAudio", "steam": {"occlusion": 1, "reflections": true},
        "buses": [{"name": "SFX", "volume": 1.0}, {"name": "SFX", "volume": 0.5, "eq": {"enabled": false}},
                  {"name": "", "eq": {"enabled": false}}, {"volume": 2}, {"name": 3}, "Bus",
                  {"name": "Quiet", "volume": -2, "eq": 5}, {"name": "Loud", "volume": 1e300},
                  {"name": "Odd", "volume": "x"}]
    })");
    EXPECT_EQ(config.master, 0.0f);
    EXPECT_EQ(config.spatial, AudioSpatialBackend::Builtin);
    EXPECT_FALSE(config.steam.occlusion);
    EXPECT_TRUE(config.steam.reflections);
    EXPECT_EQ(names(config), (std::vector<std::string>{"SFX", "Quiet", "Loud", "Odd"}));
    EXPECT_EQ(config.find("SFX")->volume, 1.0f);
    EXPECT_TRUE(config.find("SFX")->eq.enabled); // the repeated element's eq went with it
    EXPECT_EQ(config.find("Quiet")->volume, 0.0f);
    EXPECT_EQ(config.find("Loud")->volume, std::numeric_limits<float>::max());
    EXPECT_EQ(config.find("Odd")->volume, 1.0f);
    EXPECT_GE(sink.count(KE::Log::Cat::Audio, KE::LogLevel::Warning, "Audio buses: "), 8);

    EXPECT_EQ(read(R"({"master": "loud", "steam": true, "buses": {}})"), AudioBusConfig{});
    EXPECT_EQ(read(R"({"master": 2})").master, 2.0f);
    EXPECT_EQ(read("[1]"), AudioBusConfig{});
}

} // namespace
