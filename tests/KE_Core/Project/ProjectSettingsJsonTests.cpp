// The settings document: its exact form, every member read back into its own
// place, and the tolerant reading of damaged members.

#include "LogCapture.h"
#include "Project/ProjectSettings.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace {

using KE::ProjectSettings;
using nlohmann::json;

class ProjectSettingsJsonTest : public ke::test::LogTest {};

// The default record's document, exactly as the settings file holds it.
const char* const kDefaultDocument = R"({
    "anticheat": {
        "enabled": false,
        "integrityCheck": true,
        "maxInputsPerSecond": 240,
        "policy": {
            "confirmed": [
                "log",
                "event",
                "telemetry"
            ],
            "hard": [
                "log",
                "event",
                "telemetry",
                "kick"
            ],
            "suspect": [
                "log",
                "event",
                "telemetry"
            ]
        },
        "rules": [],
        "score": {
            "confirmed": 20.0,
            "halfLifeSec": 30.0,
            "suspect": 5.0
        },
        "telemetryUrl": "",
        "tolerance": 0.15000000596046448,
        "windowSec": 3.0
    },
    "game": {
        "splashEnabled": false,
        "splashImage": "",
        "splashSubtitle": "",
        "title": ""
    },
    "graphics": {
        "aaSharpness": 0.3499999940395355,
        "antiAliasing": 1,
        "bloomEnabled": true,
        "bloomIntensity": 0.6000000238418579,
        "bloomThreshold": 1.0,
        "dofAperture": 2.799999952316284,
        "dofEnabled": false,
        "dofFocusDistance": 10.0,
        "dofFocusRange": 4.0,
        "enabled": false,
        "giEnabled": false,
        "giIndirectIntensity": 1.0,
        "giLightRadius": 0.5,
        "giReflBlur": false,
        "giReflBounces": 1,
        "giReflIntensity": 1.0,
        "giReflMaxRoughness": 0.6000000238418579,
        "giReflQuality": 1,
        "giReflectionsEnabled": false,
        "giShadowQuality": 1,
        "gpuParticles": true,
        "motionBlurEnabled": false,
        "motionBlurIntensity": 0.5,
        "motionBlurMax": 24.0,
        "occlusionCulling": false,
        "renderPath": 0,
        "renderScale": 1.0,
        "specularAA": true,
        "specularAAStrength": 1.0,
        "ssaoEnabled": true,
        "ssaoIntensity": 1.0,
        "ssaoMethod": 0,
        "ssaoRadius": 0.5,
        "ssrEnabled": false,
        "ssrIntensity": 1.0,
        "ssrMaxRoughness": 0.6000000238418579,
        "ssrQuality": 1
    },
    "input": {
        "enabled": false,
        "stickDeadzone": 0.15000000596046448,
        "triggerDeadzone": 0.05000000074505806
    },
    "multiplayer": {
        "defaultPort": 47824,
        "discovery": {
            "directory": true,
            "lan": true,
            "portMapping": true
        },
        "maxPlayers": 8,
        "prediction": {
            "interpolationDelaySec": 0.10000000149011612,
            "maxPendingInputs": 64,
            "reconcileSmoothing": 12.0,
            "reconcileSnapDistance": 2.0
        },
        "relayAddress": "",
        "rpcPerSecond": 60,
        "tickHz": 30.0,
        "timeoutSec": 5.0,
        "worldExtent": 4096.0
    },
    "physics": {
        "budgetMs": 4.0,
        "eventsPerPoll": 4096,
        "fixedHz": 60,
        "floatingOriginRadius": 0.0,
        "gravity": [
            0.0,
            -9.8100004196167,
            0.0
        ],
        "threads": 0
    },
    "renderDefaults": {
        "backend": "",
        "useEditorSettings": true,
        "vsync": true,
        "windowHeight": 720,
        "windowMode": "Fullscreen",
        "windowWidth": 1280
    },
    "shadows": {
        "cascadeCount": 3,
        "distance": 250.0,
        "minBias": 0.00019999999494757503,
        "resolution": 2048,
        "slopeBias": 0.0007999999797903001,
        "splitLambda": 0.5
    },
    "sourceControl": {
        "mode": "git",
        "project": "",
        "team": ""
    },
    "version": 1
}
)";

ProjectSettings read(const std::string& text)
{
    ProjectSettings s;
    s.title = "stale";
    s.fromJson(json::parse(text));
    return s;
}

json write(const ProjectSettings& s)
{
    json j = json::array({1}); // replaced entirely
    s.toJson(j);
    return j;
}

TEST_F(ProjectSettingsJsonTest, DefaultDocumentIsExact)
{
    EXPECT_EQ(write(ProjectSettings{}).dump(4) + "\n", kDefaultDocument);
    EXPECT_TRUE(read(kDefaultDocument).isDefault());
    for (const char* text : {"[]", "5", "null", "\"x\"", "{}"})
        EXPECT_TRUE(read(text).isDefault()) << text;
}

// Every member of the document with its JSON pointer; arrays count as one member.
void collectMembers(const json& value, const std::string& path,
                    std::vector<std::pair<std::string, json>>& out)
{
    if (!value.is_object()) {
        out.emplace_back(path, value);
        return;
    }
    for (const auto& [key, member] : value.items())
        collectMembers(member, path + "/" + key, out);
}

// Another value inside the member's range, and what the record writes back
// after reading it.
std::pair<json, json> changed(const std::string& path, const json& value)
{
    if (path.ends_with("/mode"))
        return {"teamServer", "teamServer"};
    if (path.find("/policy/") != std::string::npos)
        return {json::array({"ban"}), json::array({"log", "ban"})}; // clamp adds "log"
    if (path.ends_with("/rules")) {
        return {json::array({json::object()}),
                json::parse(R"([{"level":"suspect","max":0.0,"maxPerSecond":0.0,"min":0.0,"name":""}])")};
    }
    if (path.ends_with("/gravity")) {
        json g = value;
        g[0] = 1.0;
        return {g, g};
    }
    json next;
    if (value.is_boolean())
        next = !value.get<bool>();
    else if (value.is_string())
        next = "Windowed"; // also a valid window mode
    else if (value.is_number_integer())
        next = value.get<int>() <= 1 ? value.get<int>() + 1 : value.get<int>() / 2;
    else
        next = value.get<double>() == 0.0 ? 1.0 : value.get<double>() / 2.0;
    return {next, next};
}

TEST_F(ProjectSettingsJsonTest, EveryMemberIsReadIntoItsOwnPlace)
{
    const json defaults = write(ProjectSettings{});
    std::vector<std::pair<std::string, json>> members;
    collectMembers(defaults, "", members);
    ASSERT_EQ(members.size(), 93u); // "version" and 92 members
    for (const auto& [path, value] : members) {
        if (path == "/version")
            continue;
        SCOPED_TRACE(path);
        const json::json_pointer pointer(path);
        const auto [input, expected] = changed(path, value);
        json doc = defaults;
        doc[pointer] = input;
        const ProjectSettings s = read(doc.dump());
        EXPECT_FALSE(s.isDefault());
        json back = write(s);
        EXPECT_EQ(back[pointer], expected);
        back[pointer] = defaults[pointer]; // nothing else changed
        EXPECT_EQ(back, defaults);
    }
}

TEST_F(ProjectSettingsJsonTest, DamagedMembersKeepTheirDefaults)
{
    ke::test::CaptureSink sink;
    ProjectSettings s = read(R"({
        "shadows": 5,
        "graphics": {"renderPath": 1.9, "antiAliasing": "1", "bloomEnabled": 1, "ssaoMethod": -1.9},
        "renderDefaults": {"windowWidth": 1e12, "windowHeight": -1e300, "windowMode": 3},
        "physics": {"gravity": [1, 2], "fixedHz": 1e300, "threads": 18446744073709551615},
        "input": {"stickDeadzone": null}
    })");
    EXPECT_EQ(s.shadows.distance, 250.0f);
    EXPECT_EQ(s.graphics.renderPath, 1);
    EXPECT_EQ(s.graphics.antiAliasing, 1);
    EXPECT_TRUE(s.graphics.bloomEnabled);
    EXPECT_EQ(s.graphics.ssaoMethod, 0); // -1.9 truncates to -1, then clamps to 0
    EXPECT_EQ(s.renderDefaults.windowWidth, 16384);
    EXPECT_EQ(s.renderDefaults.windowHeight, 320);
    EXPECT_EQ(s.renderDefaults.windowMode, "Fullscreen");
    EXPECT_EQ(s.physics.gravity, glm::vec3(0.0f, -9.81f, 0.0f));
    EXPECT_EQ(s.physics.fixedHz, 480);
    EXPECT_EQ(s.physics.threads, 32);
    EXPECT_EQ(s.input.stickDeadzone, 0.15f);
    EXPECT_EQ(s.title, "");
    EXPECT_TRUE(
        sink.has(KE::Log::Cat::Config, KE::LogLevel::Warning,
                 "Project settings: 'graphics.antiAliasing' is not a finite number — its default is kept"));
    EXPECT_TRUE(sink.has(KE::Log::Cat::Config, KE::LogLevel::Warning,
                         "Project settings: 'shadows' is not an object — its members keep their defaults"));
    EXPECT_EQ(sink.count(KE::Log::Cat::Config, KE::LogLevel::Warning, "Project settings: "), 6);

    EXPECT_EQ(read(R"({"physics": {"gravity": [1, "2", 3]}})").physics.gravity,
              glm::vec3(0.0f, -9.81f, 0.0f));
    EXPECT_EQ(read(R"({"physics": {"gravity": [1, 2, -3000]}})").physics.gravity,
              glm::vec3(1.0f, 2.0f, -1000.0f));
}

TEST_F(ProjectSettingsJsonTest, NonFiniteNumbersInAValueAreNotTaken)
{
    json doc = json::object();
    doc["shadows"]["distance"] = std::numeric_limits<double>::infinity();
    doc["shadows"]["cascadeCount"] = std::nan("");
    doc["multiplayer"]["tickHz"] = -std::numeric_limits<double>::infinity();
    ProjectSettings s;
    s.fromJson(doc);
    EXPECT_TRUE(s.isDefault());
}

TEST_F(ProjectSettingsJsonTest, PoliciesRulesAndModeReadAsTheirNamesSay)
{
    ProjectSettings s = read(R"({"anticheat": {
        "policy": {"hard": ["kick", "ban", "KICK", 3], "suspect": [], "confirmed": "log"},
        "rules": [{"name": "Damage", "max": 100}, 5, {"level": "hard"}, {"name": 7, "min": "1", "level": "Hard"}]},
        "sourceControl": {"mode": "TeamServer", "team": "Core"}})");
    EXPECT_EQ(s.anticheat.policy.hard, 49u);
    EXPECT_EQ(s.anticheat.policy.suspect, 1u);
    EXPECT_EQ(s.anticheat.policy.confirmed, 7u);
    ASSERT_EQ(s.anticheat.rules.size(), 3u);
    EXPECT_EQ(s.anticheat.rules[0].name, "Damage");
    EXPECT_EQ(s.anticheat.rules[0].min, 0.0f);
    EXPECT_EQ(s.anticheat.rules[0].max, 100.0f);
    EXPECT_EQ(s.anticheat.rules[0].level, "suspect");
    EXPECT_EQ(s.anticheat.rules[1].name, "");
    EXPECT_EQ(s.anticheat.rules[1].level, "hard");
    EXPECT_EQ(s.anticheat.rules[2].level, "suspect");
    EXPECT_FALSE(s.sourceControl.teamServer);
    EXPECT_EQ(s.sourceControl.team, "Core");
    EXPECT_TRUE(read(R"({"sourceControl": {"mode": "teamServer"}})").sourceControl.teamServer);

    json rules = json::array();
    for (int i = 0; i < 300; ++i)
        rules.push_back({{"name", std::to_string(i)}});
    ProjectSettings many;
    many.fromJson({{"anticheat", {{"rules", rules}}}});
    ASSERT_EQ(many.anticheat.rules.size(), 256u);
    EXPECT_EQ(many.anticheat.rules.back().name, "255");
}

TEST_F(ProjectSettingsJsonTest, ClampedRecordsRoundTrip)
{
    ProjectSettings s;
    s.title = "Caf\xc3\xa9";
    s.shadows.distance = 0.1f;
    s.shadows.resolution = 3000;
    s.physics.gravity = {0.1f, -20.0f, 3.0f};
    s.renderDefaults.windowMode = "Windowed";
    s.graphics.enabled = true;
    s.graphics.ssaoRadius = 0.3f;
    s.anticheat.policy.hard = 63;
    s.anticheat.rules = {{"Speed", -1.5f, 12.25f, 0.1f, "confirmed"}, {"", 0, 0, 0, "hard"}};
    s.multiplayer.relayAddress = "relay.example:7777";
    s.sourceControl = {true, "Team", "Game"};
    s.clamp();

    ProjectSettings back;
    back.fromJson(write(s));
    EXPECT_TRUE(back == s);
    EXPECT_EQ(write(back), write(s));
    EXPECT_EQ(write(s)["anticheat"]["policy"]["hard"],
              json::parse(R"(["log","event","telemetry","flag","kick","ban"])"));
}

} // namespace
