// The project settings record: defaults, the limits of clamp, and equality
// with its float tolerance.

#include "Project/ProjectSettings.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <limits>

namespace {

using KE::ProjectSettings;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

std::string text(const ProjectSettings& s)
{
    nlohmann::json j;
    s.toJson(j);
    return j.dump();
}

TEST(ProjectSettingsTest, DefaultsPassClampUnchanged)
{
    ProjectSettings s;
    EXPECT_TRUE(s.isDefault());
    const std::string before = text(s);
    s.clamp();
    EXPECT_EQ(text(s), before);
    EXPECT_TRUE(s.isDefault());

    // A few defaults other parts of the engine rely on by value.
    EXPECT_EQ(s.shadows.resolution, 2048);
    EXPECT_EQ(s.physics.gravity.y, -9.81f);
    EXPECT_EQ(s.renderDefaults.windowMode, "Fullscreen");
    EXPECT_EQ(s.anticheat.policy.hard, 23u);
    EXPECT_EQ(s.multiplayer.defaultPort, 47824);
    EXPECT_EQ(KE::ProjectShadowSettings::kMaxDistance, 5000.0f);
    EXPECT_EQ(KE::ProjectMultiplayerSettings::kMaxPendingInputs, 1024);
}

TEST(ProjectSettingsTest, ClampBringsMembersIntoRange)
{
    struct Case {
        const char* what;
        std::function<void(ProjectSettings&)> change;
        std::function<void(const ProjectSettings&)> check;
    };
    const Case cases[] = {
        {"resolution 100", [](auto& s) { s.shadows.resolution = 100; },
         [](auto& s) { EXPECT_EQ(s.shadows.resolution, 256); }},
        {"resolution 9000", [](auto& s) { s.shadows.resolution = 9000; },
         [](auto& s) { EXPECT_EQ(s.shadows.resolution, 8192); }},
        {"resolution 768", [](auto& s) { s.shadows.resolution = 768; },
         [](auto& s) { EXPECT_EQ(s.shadows.resolution, 1024); }},
        {"resolution 3000", [](auto& s) { s.shadows.resolution = 3000; },
         [](auto& s) { EXPECT_EQ(s.shadows.resolution, 2048); }},
        {"resolution 6144", [](auto& s) { s.shadows.resolution = 6144; },
         [](auto& s) { EXPECT_EQ(s.shadows.resolution, 8192); }},
        {"resolution min int", [](auto& s) { s.shadows.resolution = std::numeric_limits<int>::min(); },
         [](auto& s) { EXPECT_EQ(s.shadows.resolution, 256); }},
        {"cascades", [](auto& s) { s.shadows.cascadeCount = 0; },
         [](auto& s) { EXPECT_EQ(s.shadows.cascadeCount, 1); }},
        {"cascades 7", [](auto& s) { s.shadows.cascadeCount = 7; },
         [](auto& s) { EXPECT_EQ(s.shadows.cascadeCount, 3); }},
        {"shadow distance", [](auto& s) { s.shadows.distance = kInf; },
         [](auto& s) { EXPECT_EQ(s.shadows.distance, 5000.0f); }},
        {"shadow NaN", [](auto& s) { s.shadows.splitLambda = kNaN; },
         [](auto& s) { EXPECT_EQ(s.shadows.splitLambda, 0.5f); }},
        {"window mode", [](auto& s) { s.renderDefaults.windowMode = "fullscreen"; },
         [](auto& s) { EXPECT_EQ(s.renderDefaults.windowMode, "Fullscreen"); }},
        {"window mode empty", [](auto& s) { s.renderDefaults.windowMode = ""; },
         [](auto& s) { EXPECT_EQ(s.renderDefaults.windowMode, "Fullscreen"); }},
        {"window mode kept", [](auto& s) { s.renderDefaults.windowMode = "Borderless"; },
         [](auto& s) { EXPECT_EQ(s.renderDefaults.windowMode, "Borderless"); }},
        {"window width", [](auto& s) { s.renderDefaults.windowWidth = 10; },
         [](auto& s) { EXPECT_EQ(s.renderDefaults.windowWidth, 320); }},
        {"score order",
         [](auto& s) {
             s.anticheat.score.suspect = 50;
             s.anticheat.score.confirmed = 10;
         },
         [](auto& s) { EXPECT_EQ(s.anticheat.score.confirmed, 50.0f); }},
        {"confirmed NaN", [](auto& s) { s.anticheat.score.confirmed = kNaN; },
         [](auto& s) { EXPECT_EQ(s.anticheat.score.confirmed, 20.0f); }},
        {"policies",
         [](auto& s) {
             s.anticheat.policy = {0, 64, 34};
         },
         [](auto& s) {
             EXPECT_EQ(s.anticheat.policy.suspect, 1u);
             EXPECT_EQ(s.anticheat.policy.confirmed, 1u);
             EXPECT_EQ(s.anticheat.policy.hard, 35u);
         }},
        {"rules", [](auto& s) { s.anticheat.rules.resize(300); },
         [](auto& s) { EXPECT_EQ(s.anticheat.rules.size(), 256u); }},
        {"rule values",
         [](auto& s) {
             s.anticheat.rules = {
                 {"a", 5, 2, -3, "Hard"}, {"b", -kInf, kNaN, kInf, "hard"}, {"c", 2e9f, 0, 0, ""}};
         },
         [](auto& s) {
             const auto& r = s.anticheat.rules;
             EXPECT_EQ(r[0].max, 5.0f);
             EXPECT_EQ(r[0].maxPerSecond, 0.0f);
             EXPECT_EQ(r[0].level, "suspect");
             EXPECT_EQ(r[1].min, 0.0f);
             EXPECT_EQ(r[1].max, 0.0f);
             EXPECT_EQ(r[1].maxPerSecond, 0.0f);
             EXPECT_EQ(r[1].level, "hard");
             EXPECT_EQ(r[1].levelIndex(), 2);
             EXPECT_EQ(r[2].min, 1e9f);
             EXPECT_EQ(r[2].max, 1e9f);
         }},
        {"port low", [](auto& s) { s.multiplayer.defaultPort = -5; },
         [](auto& s) { EXPECT_EQ(s.multiplayer.defaultPort, 0); }},
        {"port high", [](auto& s) { s.multiplayer.defaultPort = 70000; },
         [](auto& s) { EXPECT_EQ(s.multiplayer.defaultPort, 65535); }},
        {"players", [](auto& s) { s.multiplayer.maxPlayers = 0; },
         [](auto& s) { EXPECT_EQ(s.multiplayer.maxPlayers, 1); }},
        {"budget", [](auto& s) { s.physics.budgetMs = kInf; },
         [](auto& s) { EXPECT_EQ(s.physics.budgetMs, 4.0f); }},
        {"gravity",
         [](auto& s) {
             s.physics.gravity = {kNaN, -2000.0f, kInf};
         },
         [](auto& s) { EXPECT_EQ(s.physics.gravity, glm::vec3(0.0f, -1000.0f, 0.0f)); }},
        {"render scale", [](auto& s) { s.graphics.renderScale = kNaN; },
         [](auto& s) { EXPECT_EQ(s.graphics.renderScale, 1.0f); }},
        {"bounces", [](auto& s) { s.graphics.giReflBounces = 0; },
         [](auto& s) { EXPECT_EQ(s.graphics.giReflBounces, 1); }},
        {"deadzone", [](auto& s) { s.input.stickDeadzone = 5.0f; },
         [](auto& s) { EXPECT_EQ(s.input.stickDeadzone, 0.9f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProjectSettings s;
        c.change(s);
        s.clamp();
        c.check(s);
        ProjectSettings again = s; // clamp is idempotent
        again.clamp();
        EXPECT_TRUE(again == s);
    }
}

TEST(ProjectSettingsTest, EqualityToleratesTinyFloatDifferencesOnly)
{
    const struct {
        float a;
        float b;
        bool equal;
    } cases[] = {
        {250.0f, 250.0002f, true}, {0.0f, 0.0000005f, true},   {0.0f, 0.000002f, false},
        {1e6f, 1e6f + 0.5f, true}, {1e6f, 1e6f + 2.0f, false}, {kNaN, kNaN, false},
        {kInf, kInf, true},        {kInf, 1e30f, false},
    };
    for (const auto& c : cases) {
        ProjectSettings a;
        ProjectSettings b;
        a.shadows.distance = c.a;
        b.shadows.distance = c.b;
        EXPECT_EQ(a == b, c.equal) << c.a << " vs " << c.b;
    }

    ProjectSettings a;
    ProjectSettings b;
    b.anticheat.rules.push_back({});
    EXPECT_FALSE(a == b);
    a.anticheat.rules.push_back({});
    EXPECT_TRUE(a == b);
    b.anticheat.rules[0].max = 0.000002f;
    EXPECT_FALSE(a == b);
    b.anticheat.rules[0].max = 0.0000005f;
    EXPECT_TRUE(a == b);
    b.anticheat.rules[0].level = "Suspect";
    EXPECT_FALSE(a == b);

    ProjectSettings gravity;
    gravity.physics.gravity.z = 0.5f;
    EXPECT_FALSE(gravity.isDefault());
    ProjectSettings title;
    title.title = "Game";
    EXPECT_FALSE(title.isDefault());
    ProjectSettings mode;
    mode.sourceControl.teamServer = true;
    EXPECT_FALSE(mode.isDefault());
}

} // namespace
