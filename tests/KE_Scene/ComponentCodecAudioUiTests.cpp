// Stored forms of audio sources, the listener, particle systems (with the
// inline emitter settings of older scenes) and the UI components.

#include "SceneSerializerTestSupport.h"
#include "StoredFormTestSupport.h"

#include "KestrixScene/Components/AudioComponents.h"
#include "KestrixScene/Components/ParticleComponents.h"
#include "KestrixScene/Components/UIComponents.h"

using ke::test::sameStoredForm;
using ke::test::StoredFormCase;

namespace {

class AudioUiCodecs : public ke::test::StoredFormTest {
protected:
    static std::string with(const char* key, const char* defaults, const json& changes)
    {
        json value = json::parse(defaults);
        value.update(changes);
        return json{{key, value}}.dump();
    }
};

constexpr const char* kDefaultSource = R"({"asset": [0, 0], "busName": "", "volume": 1.0, "pitch": 1.0,
    "range": 20.0, "innerRange": 1.0, "rolloffFactor": 1.0, "attenuation": "linear", "loop": false,
    "playOnStart": false, "spatial": false})";

constexpr const char* kDefaultLegacyEmitter = R"({"visible": true, "playing": true,
    "destroyWhenFinished": false, "mesh": [0, 0], "material": [0, 0], "emitRate": 10.0, "lifetimeMin": 1.0,
    "lifetimeMax": 2.0, "startSize": 0.3, "endSize": 0.0, "startColor": [1.0, 1.0, 1.0],
    "endColor": [1.0, 1.0, 1.0], "startAlpha": 1.0, "endAlpha": 0.0, "initialVelocity": [0.0, 2.0, 0.0],
    "velocitySpread": 0.5, "gravity": [0.0, -2.0, 0.0], "maxParticles": 100, "looping": true})";

constexpr const char* kDefaultElement =
    R"({"position": [0.0, 0.0], "size": [100.0, 30.0], "pivot": [0.5, 0.5],
    "rotation": 0.0, "anchor": 0, "layer": 0, "active": true})";

} // namespace

TEST_F(AudioUiCodecs, AudioAndParticleStoredFormsRoundTrip)
{
    const char* everyKey = R"({
        "audiosource": {"asset": [1, 2], "busName": "Music", "volume": 0.5, "pitch": 2.0, "range": 50.0,
                        "innerRange": 5.0, "rolloffFactor": 3.0, "attenuation": "exponential", "loop": true,
                        "playOnStart": true, "spatial": true},
        "audiolistener": {"masterVolume": 0.25},
        "particlesystem": {"particleAsset": [3, 4], "visible": false, "playing": false,
                           "destroyWhenFinished": true}})";
    const char* legacyEveryKey = R"({"particlesystem": {"visible": false, "playing": true,
        "destroyWhenFinished": true, "mesh": [1024, 1], "material": [5, 6], "emitRate": 20.0, "lifetimeMin": 0.5,
        "lifetimeMax": 4.0, "startSize": 1.0, "endSize": 2.0, "startColor": [1.0, 0.0, 0.0],
        "endColor": [0.0, 0.0, 1.0], "startAlpha": 0.5, "endAlpha": 0.25, "initialVelocity": [1.0, 1.0, 1.0],
        "velocitySpread": 0.0, "gravity": [0.0, 0.0, 0.0], "maxParticles": -1, "looping": false}})";
    const std::string defaults = std::string(R"({"audiosource": )") + kDefaultSource + R"(,
        "audiolistener": {"masterVolume": 1.0},
        "particlesystem": {"particleAsset": [0, 0], "visible": true, "playing": true, "destroyWhenFinished": false}})";
    const std::string inverse = with("audiosource", kDefaultSource, {{"attenuation", "inverse"}});
    const std::string linear = with("audiosource", kDefaultSource, json::object());
    const std::string none = with("audiosource", kDefaultSource, {{"attenuation", "none"}});
    const std::string legacyDefaults = std::string(R"({"particlesystem": )") + kDefaultLegacyEmitter + "}";
    const std::string legacyMaterial =
        with("particlesystem", kDefaultLegacyEmitter, {{"material", {1536, 1}}, {"mesh", {1024, 1}}});
    const std::string otherMaterial =
        with("particlesystem", kDefaultLegacyEmitter, {{"material", {1024, 2}}});
    const StoredFormCase cases[] = {
        {"empty source and listener, a system naming a null asset",
         R"({"audiosource": {}, "audiolistener": {}, "particlesystem": {"particleAsset": null}})",
         defaults.c_str()},
        {"every key is read and written", everyKey, everyKey},
        {"attenuation names", R"({"audiosource": {"attenuation": "inverse"}})", inverse.c_str()},
        {"attenuation none", R"({"audiosource": {"attenuation": "none", "asset": [7]}})", none.c_str()},
        {"other attenuation text, letter case included, is linear",
         R"({"audiosource": {"attenuation": "Inverse"}})", linear.c_str()},
        {"a system without particleAsset keeps its inline settings", R"({"particlesystem": {}})",
         legacyDefaults.c_str()},
        {"every inline setting is kept through a save", legacyEveryKey, legacyEveryKey},
        {"the legacy material id applies to the inline material, not the mesh",
         R"({"particlesystem": {"material": [1024, 1], "mesh": [1024, 1]}})", legacyMaterial.c_str()},
        {"hi 1024 with another lo stays", R"({"particlesystem": {"material": [1024, 2]}})",
         otherMaterial.c_str()},
    };
    checkCases(cases);
}

TEST_F(AudioUiCodecs, InlineEmittersStayPendingUntilMigrated)
{
    const entt::entity legacy = read(R"({"particlesystem": {"emitRate": 3}})");
    const auto& pending = reg.get<ParticleSystemComponent>(legacy);
    EXPECT_TRUE(pending.legacyPending);
    EXPECT_EQ(pending.legacy.emitRate, 3.0f);
    EXPECT_TRUE(pending.particleAsset.isNull());

    // Once migrated, the system is written with its asset alone.
    auto& migrated = reg.get<ParticleSystemComponent>(legacy);
    migrated.legacyPending = false;
    migrated.particleAsset = {8, 9};
    const json out = written(legacy);
    EXPECT_TRUE(
        sameStoredForm(out["particlesystem"], json::parse(R"({"particleAsset": [8, 9], "visible": true,
        "playing": true, "destroyWhenFinished": false})")));
    EXPECT_FALSE(reg.get<ParticleSystemComponent>(read(out)).legacyPending);
}

TEST_F(AudioUiCodecs, ReadingRestartsRunTimeState)
{
    const entt::entity e = reg.create();
    AudioSourceComponent source;
    source.voice = 12;
    reg.emplace<AudioSourceComponent>(e, source);
    ParticleSystemComponent system;
    system.particles.resize(2);
    system.spawnedCount = 4;
    system.stopped = true;
    system.random.discard(3);
    reg.emplace<ParticleSystemComponent>(e, system);
    UIButtonComponent button;
    button.state = 1;
    reg.emplace<UIButtonComponent>(e, button);

    applyComponents(reg, e, json::parse(R"({"audiosource": {}, "particlesystem": {"particleAsset": [1, 1]},
                                            "uibutton": {}})"));
    EXPECT_EQ(reg.get<AudioSourceComponent>(e).voice, 0u);
    const auto& readSystem = reg.get<ParticleSystemComponent>(e);
    EXPECT_TRUE(readSystem.particles.empty());
    EXPECT_EQ(readSystem.spawnedCount, 0);
    EXPECT_FALSE(readSystem.stopped);
    EXPECT_TRUE(readSystem.configDirty);
    EXPECT_EQ(readSystem.random, std::mt19937(42));
    EXPECT_EQ(reg.get<UIButtonComponent>(e).state, 0);
}

TEST_F(AudioUiCodecs, UiStoredFormsRoundTrip)
{
    const char* everyKey = R"({
        "uicanvas": {"width": 800.0, "height": 600.0, "renderMode": 1, "active": false},
        "uielement": {"position": [10.0, -20.0], "size": [50.0, 50.0], "pivot": [0.0, 0.0], "rotation": 90.0,
                      "anchor": 8, "layer": -3, "active": false},
        "uitext": {"text": "Start — Los", "fontSize": 32.0, "color": [1.0, 0.0, 0.0, 0.5]},
        "uiimage": {"material": [1536, 2], "tint": [0.5, 0.5, 0.5, 1.0]},
        "uibutton": {"normalColor": [1.0, 1.0, 1.0, 1.0], "hoveredColor": [0.0, 1.0, 0.0, 1.0],
                     "pressedColor": [0.0, 0.0, 1.0, 1.0], "onClickFunction": "OnStart"}})";
    const std::string defaults = std::string(R"({
        "uicanvas": {"width": 1920.0, "height": 1080.0, "renderMode": 0, "active": true},
        "uielement": )") + kDefaultElement +
                                 R"(,
        "uitext": {"text": "Text", "fontSize": 14.0, "color": [1.0, 1.0, 1.0, 1.0]},
        "uiimage": {"material": [0, 0], "tint": [1.0, 1.0, 1.0, 1.0]},
        "uibutton": {"normalColor": [0.2, 0.2, 0.2, 1.0], "hoveredColor": [0.3, 0.3, 0.3, 1.0],
                     "pressedColor": [0.1, 0.1, 0.1, 1.0], "onClickFunction": ""}})";
    const std::string anchors = with("uielement", kDefaultElement, {{"anchor", 1}});
    const std::string bigAnchor = with("uielement", kDefaultElement, {{"anchor", 12}, {"pivot", {0.0, 0.0}}});
    const StoredFormCase cases[] = {
        {"empty objects give the initial values",
         R"({"uicanvas": {}, "uielement": {}, "uitext": {}, "uiimage": {}, "uibutton": {}})",
         defaults.c_str()},
        {"every key is read and written", everyKey, everyKey},
        {"anchors keep their low eight bits; short vectors keep the defaults",
         R"({"uielement": {"anchor": 257, "size": [50], "position": "x"}})", anchors.c_str()},
        {"anchors are not checked against the nine", R"({"uielement": {"anchor": 12, "pivot": [0, 0]}})",
         bigAnchor.c_str()},
        {"the legacy material id applies to images",
         R"({"uiimage": {"material": [1024, 1], "tint": [1, 1, 1]}})",
         R"({"uiimage": {"material": [1536, 1], "tint": [1.0, 1.0, 1.0, 1.0]}})"},
        {"hi 1024 with another lo stays", R"({"uiimage": {"material": [1024, 7]}})",
         R"({"uiimage": {"material": [1024, 7], "tint": [1.0, 1.0, 1.0, 1.0]}})"},
        {"render modes keep their low eight bits", R"({"uicanvas": {"renderMode": 258}})",
         R"({"uicanvas": {"width": 1920.0, "height": 1080.0, "renderMode": 2, "active": true}})"},
    };
    checkCases(cases);
}

TEST_F(AudioUiCodecs, WrongValueTypesRaiseTheTypeError)
{
    checkTypeErrors({
        R"({"audiosource": {"attenuation": 1}})",
        R"({"audiosource": {"loop": "no"}})",
        R"({"audiosource": {"asset": [1, "x"]}})",
        R"({"audiolistener": []})",
        R"({"particlesystem": {"visible": 0}})",
        R"({"particlesystem": {"maxParticles": "all"}})",
        R"({"uicanvas": {"active": 1}})",
        R"({"uielement": {"size": [1, "x"]}})",
        R"({"uitext": {"text": 5}})",
        R"({"uiimage": {"material": [1, {}]}})",
        R"({"uibutton": {"onClickFunction": []}})",
    });
}

namespace {

class LegacyEmitterFiles : public ke::test::SceneTest {};

} // namespace

// Inline emitter settings that no particle graph has taken over yet survive
// saving a scene file and loading it again, in both formats.
TEST_F(LegacyEmitterFiles, SurviveASaveInBothFormats)
{
    const entt::entity e = make("Sparks");
    world.setEntityId(e, {31, 1});
    applyComponents(
        world.registry, e,
        json::parse(R"({"particlesystem": {"emitRate": 42, "material": [1024, 1], "looping": false}})"));
    for (const KE::SerializeFormat format : {KE::SerializeFormat::JSON, KE::SerializeFormat::Binary}) {
        SCOPED_TRACE(static_cast<int>(format));
        const auto file = dir / "sparks.kescene";
        ASSERT_TRUE(serializer.save(world, file, format));
        KestrixWorld loaded;
        ASSERT_TRUE(serializer.load(loaded, file, format));
        const entt::entity back = loaded.findByEntityId({31, 1});
        ASSERT_TRUE(loaded.registry.valid(back));
        const auto& system = loaded.registry.get<ParticleSystemComponent>(back);
        EXPECT_TRUE(system.legacyPending);
        EXPECT_EQ(system.legacy.emitRate, 42.0f);
        EXPECT_EQ(system.legacy.material, (KE::UUID{1536, 1}));
        EXPECT_FALSE(system.legacy.looping);
    }
}
