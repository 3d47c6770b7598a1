#include "ComponentCodecTestSupport.h"

#include "KestrixScene/Components/AnimationComponents.h"
#include "KestrixScene/Components/LODComponents.h"
#include "KestrixScene/Components/MovementComponents.h"
#include "KestrixScene/Components/SequenceComponents.h"
#include "KestrixScene/Components/SkeletalAnimationComponents.h"

#include <cmath>

using ke::test::CodecCase;
using json = nlohmann::json;

namespace {

class AnimationCodecs : public ke::test::ComponentCodecTest {};

const json kNil = json{0, 0};

json defaultLayer()
{
    return json{{"name", ""},
                {"source", 0},
                {"mode", 0},
                {"clip", kNil},
                {"blendSpace", kNil},
                {"mask", kNil},
                {"weight", 1.0},
                {"additiveRefClip", kNil},
                {"additiveRefTime", 0.0},
                {"playbackTime", 0.0},
                {"playbackSpeed", 1.0},
                {"looping", true},
                {"playing", true}};
}

json withKeys(json base, const json& changes)
{
    base.update(changes);
    return base;
}

json defaultFoot()
{
    return json{{"foot", ""},
                {"knee", ""},
                {"hip", ""},
                {"weight", 1.0},
                {"traceUp", 0.5},
                {"traceDown", 0.6000000238418579},
                {"footHeightOffset", 0.0},
                {"alignToNormal", true},
                {"maxPitch", 30.0},
                {"maxRoll", 20.0},
                {"interpSpeed", 10.0}};
}

json defaultLookAt()
{
    return json{{"enabled", false},
                {"chain", json::array()},
                {"chainWeights", json::array()},
                {"targetEntity", kNil},
                {"targetWorld", {0.0, 0.0, 0.0}},
                {"forwardLocal", {0.0, 0.0, -1.0}},
                {"weight", 1.0},
                {"maxYaw", 70.0},
                {"maxPitch", 45.0},
                {"interpSpeed", 8.0}};
}

json defaultIk()
{
    return json{
        {"feet", json::array()}, {"adjustPelvis", true}, {"pelvisJoint", ""}, {"lookAt", defaultLookAt()}};
}

} // namespace

TEST_F(AnimationCodecs, StoredFormsReadAndWriteBackWithEveryKey)
{
    const json player{
        {"clip", kNil}, {"playbackTime", 0.0}, {"playbackSpeed", 1.0}, {"looping", true}, {"playing", true}};
    expectTable({
        {"empty skeletal mesh",
         "skeletalmesh",
         json::object(),
         {{"mesh", kNil}, {"visible", true}, {"castsShadow", true}, {"receivesShadow", true}}},
        {"hidden skeletal mesh",
         "skeletalmesh",
         {{"mesh", {3, 4}}, {"visible", false}},
         {{"mesh", {3, 4}}, {"visible", false}, {"castsShadow", true}, {"receivesShadow", true}}},
        {"empty animator", "animator", json::object(), player},
        {"clip of one element", "animator", {{"clip", {5}}}, player},
        {"clip of three elements", "animator", {{"clip", {1, 2, 3}}}, player},
        {"clip as text", "animator", {{"clip", "abc"}}, player},
        {"negative speed, time from a boolean",
         "animator",
         {{"playbackSpeed", -2}, {"playbackTime", true}},
         withKeys(player, {{"playbackSpeed", -2.0}, {"playbackTime", 1.0}})},
        {"blend alpha not clamped",
         "animatorblend",
         {{"blendAlpha", 3}, {"clipB", {7, 8}}},
         {{"clipA", kNil},
          {"clipB", {7, 8}},
          {"blendAlpha", 3.0},
          {"playbackTime", 0.0},
          {"playbackSpeed", 1.0},
          {"looping", true},
          {"playing", true}}},
        {"property animator",
         "propertyanimator",
         {{"playing", false}, {"clip", {1, 1}}},
         withKeys(player, {{"playing", false}, {"clip", {1, 1}}})},
        {"no layers", "animationlayers", json::object(), {{"layers", json::array()}}},
        {"null layers", "animationlayers", {{"layers", nullptr}}, {{"layers", json::array()}}},
        {"named layer",
         "animationlayers",
         {{"layers", {{{"name", "Upper"}}}}},
         {{"layers", json::array({withKeys(defaultLayer(), {{"name", "Upper"}})})}}},
        {"layer enums out of range",
         "animationlayers",
         {{"layers", {{{"source", 2}, {"mode", -1}}, {{"source", 1}, {"mode", 1}, {"weight", -1}}}}},
         {{"layers",
           {defaultLayer(), withKeys(defaultLayer(), {{"source", 1}, {"mode", 1}, {"weight", -1.0}})}}}},
        {"layers as an object's members",
         "animationlayers",
         {{"layers", {{"a", {{"weight", 1.5}}}}}},
         {{"layers", json::array({withKeys(defaultLayer(), {{"weight", 1.5}})})}}},
        {"empty root motion",
         "rootmotion",
         json::object(),
         {{"mode", 0},
          {"rootJoint", ""},
          {"translationXZ", true},
          {"translationY", false},
          {"yaw", true},
          {"lock", 0}}},
        {"root motion out of range",
         "rootmotion",
         {{"mode", 7}, {"lock", 3}, {"rootJoint", "hips"}},
         {{"mode", 0},
          {"rootJoint", "hips"},
          {"translationXZ", true},
          {"translationY", false},
          {"yaw", true},
          {"lock", 0}}},
        {"root motion character, mode from a boolean",
         "rootmotion",
         {{"mode", true}, {"lock", 2}},
         {{"mode", 1},
          {"rootJoint", ""},
          {"translationXZ", true},
          {"translationY", false},
          {"yaw", true},
          {"lock", 2}}},
        {"root motion controller",
         "rootmotion",
         {{"mode", 2}, {"lock", 1}},
         {{"mode", 2},
          {"rootJoint", ""},
          {"translationXZ", true},
          {"translationY", false},
          {"yaw", true},
          {"lock", 1}}},
        {"empty ik", "ik", json::object(), defaultIk()},
        {"leg with a foot only",
         "ik",
         {{"feet", {{{"foot", "ankle_l"}}}}},
         withKeys(defaultIk(), {{"feet", json::array({withKeys(defaultFoot(), {{"foot", "ankle_l"}})})}})},
        {"look-at vectors",
         "ik",
         {{"lookAt",
           {{"forwardLocal", {0, 0, 0}},
            {"targetWorld", {1, 2}},
            {"chain", {"spine", "neck", "head"}},
            {"chainWeights", {0.5}}}}},
         withKeys(defaultIk(), {{"lookAt", withKeys(defaultLookAt(), {{"chain", {"spine", "neck", "head"}},
                                                                      {"chainWeights", {0.5}}})}})},
        {"look-at forward and target taken",
         "ik",
         {{"lookAt", {{"forwardLocal", {1, 0, 0}}, {"targetWorld", {1, 2, 3}}, {"targetEntity", {4, 5}}}}},
         withKeys(defaultIk(), {{"lookAt", withKeys(defaultLookAt(), {{"forwardLocal", {1.0, 0.0, 0.0}},
                                                                      {"targetWorld", {1.0, 2.0, 3.0}},
                                                                      {"targetEntity", {4, 5}}})}})},
        {"short forward kept", "ik", {{"lookAt", {{"forwardLocal", {1, 0}}}}}, defaultIk()},
        {"empty sequence player",
         "sequenceplayer",
         json::object(),
         {{"sequence", kNil},
          {"autoplay", true},
          {"loop", false},
          {"playRate", 1.0},
          {"blendOut", 0.0},
          {"blendOutCurve", 1},
          {"lockPlayerInput", false}}},
        {"empty lod", "lod", json::object(), {{"levels", json::array()}}},
    });
}

TEST_F(AnimationCodecs, SequenceBlendOutCurvesMapUnknownValuesToSmoothStep)
{
    using Curve = SequencePlayerComponent::BlendOutCurve;
    const std::vector<std::pair<json, Curve>> cases{
        {0, Curve::Linear},      {2, Curve::EaseOut},    {1, Curve::SmoothStep}, {3, Curve::SmoothStep},
        {-1, Curve::SmoothStep}, {false, Curve::Linear}, {2.7, Curve::EaseOut},  {1e300, Curve::SmoothStep}};
    for (const auto& [stored, curve] : cases)
        EXPECT_EQ(
            readAs<SequencePlayerComponent>("sequenceplayer", {{"blendOutCurve", stored}}).blendOutCurve,
            curve)
            << stored.dump();
}

TEST_F(AnimationCodecs, MistypedValuesRaiseTheTypeError)
{
    const std::vector<std::pair<const char*, json>> cases{
        {"animator", {{"clip", {"a", "b"}}}},
        {"animator", {{"looping", 1}}},
        {"animator", {{"playbackSpeed", "fast"}}},
        {"animator", 5},
        {"skeletalmesh", {{"visible", nullptr}}},
        {"animationlayers", {{"layers", {5}}}},
        {"animationlayers", {{"layers", {{{"name", 5}}}}}},
        {"animationlayers", {{"layers", {{{"source", "blend"}}}}}},
        {"rootmotion", {{"rootJoint", 1}}},
        {"ik", {{"lookAt", {{"targetWorld", nullptr}}}}},
        {"ik", {{"lookAt", {{"chain", {"spine", 2}}}}}},
        {"ik", {{"lookAt", {{"chainWeights", "even"}}}}},
        {"ik", {{"lookAt", 3}}},
        {"ik", {{"feet", {{{"maxPitch", {1}}}}}}},
        {"sequenceplayer", {{"blendOutCurve", "ease"}}},
        {"propertyanimator", {{"playing", "yes"}}},
        {"animstatemachine", {{"stateMachineAsset", {1, 2}}, {"currentStateName", 3}}},
        {"animstatemachine", {{"stateMachineAsset", {1, 2}}, {"params", {{"speed", "fast"}}}}},
        {"animstatemachine", {{"states", {7}}}},
        {"animstatemachine", 4},
        {"lod", {{"levels", {5}}}},
        {"lod", {{"levels", {{{"maxDistance", "far"}}}}}},
    };
    for (const auto& [key, value] : cases)
        EXPECT_TRUE(readFails(key, value));
}

TEST_F(AnimationCodecs, SettingsSurviveTextAndCborWhileRunTimeStateRestarts)
{
    const entt::entity e = reg.create();
    SkeletalMeshComponent mesh;
    mesh.mesh = {1, 2};
    mesh.castsShadow = false;
    mesh.boneMatrices.resize(30, glm::mat4(2.0f));
    mesh.bonesUpdated = false;
    mesh.poseKey = 77;
    reg.emplace<SkeletalMeshComponent>(e, mesh);
    AnimatorComponent animator;
    animator.playbackTime = 0.1f;
    animator.playbackSpeed = -1.25f;
    animator.notifiesStarted = true;
    reg.emplace<AnimatorComponent>(e, animator);
    AnimationLayerComponent layers;
    for (const char* name : {"Base", "Upper", "Face"}) {
        AnimationLayerComponent::Layer l;
        l.name = name;
        l.weight = 0.3f;
        l.mask = {9, 9};
        l.notifiesStarted = true;
        layers.layers.push_back(l);
    }
    layers.layers[1].source = AnimationLayerComponent::Source::BlendSpace;
    layers.layers[2].mode = AnimationLayerComponent::Mode::Additive;
    layers.maskCacheDirty = false;
    layers.maskWeights.resize(3);
    reg.emplace<AnimationLayerComponent>(e, layers);
    IkComponent ik;
    ik.feet.resize(2);
    ik.feet[0].foot = "l";
    ik.feet[1].foot = "r";
    ik.feet[1].maxRoll = 7.5f;
    ik.lookAt.enabled = true;
    ik.lookAt.chain = {"neck", "head"};
    ik.lookAt.chainWeights = {0.25f, 0.75f};
    ik.pelvisIndex = 4;
    ik.jointsDirty = false;
    reg.emplace<IkComponent>(e, ik);
    SequencePlayerComponent sequence;
    sequence.sequence = {5, 5};
    sequence.playing = true;
    sequence.time = 4.2f;
    sequence.namedOverrides.push_back({"Hero", e});
    sequence.blendOutCurve = SequencePlayerComponent::BlendOutCurve::EaseOut;
    reg.emplace<SequencePlayerComponent>(e, sequence);
    LODComponent lod;
    lod.levels = {{{1, 1}, 80.0f}, {{1, 2}, 10.0f}, {{1, 3}, std::numeric_limits<float>::max()}};
    lod.currentLevel = 2;
    lod.overrideMesh = {3, 3};
    reg.emplace<LODComponent>(e, lod);

    const json written = serializeComponents(reg, e);
    EXPECT_EQ(throughText(e), written);
    const json viaCbor = json::from_cbor(json::to_cbor(written));
    const entt::entity back = read(viaCbor);
    EXPECT_EQ(serializeComponents(reg, back), written);

    const auto& m = reg.get<SkeletalMeshComponent>(back);
    EXPECT_EQ(m.boneMatrices, std::vector<glm::mat4>{glm::mat4(1.0f)});
    EXPECT_TRUE(m.bonesUpdated);
    EXPECT_EQ(m.poseKey, 0u);
    EXPECT_EQ(reg.get<AnimatorComponent>(back).playbackTime, 0.1f);
    EXPECT_FALSE(reg.get<AnimatorComponent>(back).notifiesStarted);
    const auto& l = reg.get<AnimationLayerComponent>(back);
    ASSERT_EQ(l.layers.size(), 3u);
    EXPECT_EQ(l.layers[1].name, "Upper");
    EXPECT_FALSE(l.layers[0].notifiesStarted);
    EXPECT_TRUE(l.maskCacheDirty);
    EXPECT_TRUE(l.maskWeights.empty());
    const auto& k = reg.get<IkComponent>(back);
    EXPECT_EQ(k.feet[1].maxRoll, 7.5f);
    EXPECT_EQ(k.pelvisIndex, -1);
    EXPECT_TRUE(k.jointsDirty);
    const auto& s = reg.get<SequencePlayerComponent>(back);
    EXPECT_FALSE(s.playing);
    EXPECT_EQ(s.time, 0.0f);
    EXPECT_TRUE(s.namedOverrides.empty());
    const auto& d = reg.get<LODComponent>(back);
    ASSERT_EQ(d.levels.size(), 3u);
    EXPECT_EQ(d.levels[0].maxDistance, 80.0f); // authored order, not sorted
    EXPECT_EQ(d.levels[2].maxDistance, std::numeric_limits<float>::max());
    EXPECT_EQ(d.currentLevel, 0);
    EXPECT_TRUE(d.overrideMesh.isNull());
}

TEST_F(AnimationCodecs, LodLevelsReadFromAnyShapeWithoutErrors)
{
    for (const json& none : {json::object(), json(5), json{{"levels", 3}}, json{{"levels", nullptr}}})
        EXPECT_TRUE(readAs<LODComponent>("lod", none).levels.empty()) << none.dump();
    const auto& one = readAs<LODComponent>("lod", {{"levels", {json::object()}}});
    ASSERT_EQ(one.levels.size(), 1u);
    EXPECT_TRUE(one.levels[0].meshId.isNull());
    EXPECT_EQ(one.levels[0].maxDistance, std::numeric_limits<float>::max());
    EXPECT_EQ(readAs<LODComponent>("lod", {{"levels", {{{"maxDistance", true}}}}}).levels[0].maxDistance,
              1.0f);
}

TEST_F(AnimationCodecs, StateMachineCurrentFormKeepsAssetParamsAndState)
{
    const auto& nil =
        readAs<AnimatorStateMachineComponent>("animstatemachine", {{"stateMachineAsset", kNil}});
    EXPECT_FALSE(nil.legacy.active);
    EXPECT_TRUE(nil.params.empty() && nil.currentStateName.empty());

    const json stored{{"stateMachineAsset", {1, 2}},
                      {"params", {{"speed", 3}, {"grounded", true}}},
                      {"currentStateName", "Run"}};
    const entt::entity e = read(json{{"animstatemachine", stored}});
    const auto& c = reg.get<AnimatorStateMachineComponent>(e);
    EXPECT_EQ(c.stateMachineAsset, (KE::UUID{1, 2}));
    EXPECT_EQ(c.params.at("speed"), 3.0f);
    EXPECT_EQ(c.params.at("grounded"), 1.0f);
    EXPECT_EQ(c.currentStateName, "Run");
    EXPECT_FALSE(c.legacy.active);
    EXPECT_EQ(serializeComponents(reg, e)["animstatemachine"],
              (json{{"stateMachineAsset", {1, 2}},
                    {"params", {{"speed", 3.0}, {"grounded", 1.0}}},
                    {"currentStateName", "Run"}}));

    // A cross-fade in progress is not stored.
    auto fading = c;
    fading.transitioning = true;
    fading.targetStateName = "Jump";
    const entt::entity f = reg.create();
    reg.emplace<AnimatorStateMachineComponent>(f, fading);
    const auto& back =
        reg.get<AnimatorStateMachineComponent>(read(json::parse(serializeComponents(reg, f).dump())));
    EXPECT_FALSE(back.transitioning);
    EXPECT_TRUE(back.targetStateName.empty());
    EXPECT_EQ(back.currentStateName, "Run");

    // "params" of another type is ignored in both forms.
    EXPECT_TRUE(readAs<AnimatorStateMachineComponent>("animstatemachine",
                                                      {{"stateMachineAsset", kNil}, {"params", {1, 2}}})
                    .params.empty());
    EXPECT_TRUE(readAs<AnimatorStateMachineComponent>("animstatemachine", {{"params", {1, 2}}})
                    .legacy.defaultParams.empty());
}

TEST_F(AnimationCodecs, LegacyStateMachinesAreReadRenumberedAndWrittenBackUntilMigrated)
{
    const json legacyForm{
        {"states",
         {{{"name", "Idle"}, {"clipId", {3, 4}}},
          {{"id", 7}, {"name", "Walk"}, {"looping", false}},
          {{"name", "C"}},
          {{"name", "D"}},
          {{"name", "E"}, {"x", 999}}}},
        {"transitions",
         {{{"fromState", "Idle"}, {"toState", "Walk"}, {"paramName", "speed"}, {"op", 5}},
          {{"fromState", "Walk"}, {"toState", "Idle"}, {"op", 1}, {"threshold", 0.25}, {"duration", 1}}}},
        {"params", {{"speed", 0.5}}},
        {"currentStateName", "Idle"}};
    const entt::entity e = read(json{{"animstatemachine", legacyForm}});
    const auto& c = reg.get<AnimatorStateMachineComponent>(e);
    ASSERT_TRUE(c.legacy.active);
    EXPECT_TRUE(c.stateMachineAsset.isNull());
    EXPECT_TRUE(c.currentStateName.empty());
    EXPECT_EQ(c.legacy.startState, "Idle");
    ASSERT_EQ(c.legacy.states.size(), 5u);
    const std::vector<std::array<float, 3>> placed{
        {1, 0, 0}, {2, 200, 0}, {3, 400, 0}, {4, 600, 0}, {5, 0, 150}};
    for (size_t i = 0; i < placed.size(); ++i) {
        EXPECT_EQ(c.legacy.states[i].id, static_cast<int32_t>(placed[i][0]));
        EXPECT_EQ(c.legacy.states[i].x, placed[i][1]);
        EXPECT_EQ(c.legacy.states[i].y, placed[i][2]);
    }
    EXPECT_EQ(c.legacy.states[0].clipId, (KE::UUID{3, 4}));
    EXPECT_FALSE(c.legacy.states[1].looping);
    ASSERT_EQ(c.legacy.transitions.size(), 2u);
    EXPECT_EQ(c.legacy.transitions[0].op, 0);
    EXPECT_EQ(c.legacy.transitions[0].threshold, 0.5f);
    EXPECT_EQ(c.legacy.transitions[0].duration, 0.2f);
    EXPECT_EQ(c.legacy.transitions[1].op, 1);
    EXPECT_EQ(c.legacy.defaultParams.at("speed"), 0.5f);

    // Saved before the runtime migrated it, the embedded graph is kept.
    for (const json& stored : {throughText(e), throughCbor(e)}) {
        const auto& again = reg.get<AnimatorStateMachineComponent>(read(stored));
        ASSERT_TRUE(again.legacy.active);
        ASSERT_EQ(again.legacy.states.size(), 5u);
        EXPECT_EQ(again.legacy.states[4].y, 150.0f);
        EXPECT_EQ(again.legacy.states[1].name, "Walk");
        EXPECT_EQ(again.legacy.transitions[1].threshold, 0.25f);
        EXPECT_EQ(again.legacy.defaultParams, c.legacy.defaultParams);
        EXPECT_EQ(again.legacy.startState, "Idle");
        EXPECT_EQ(stored, serializeComponents(reg, e));
    }

    // Ids that are all set keep the positions read.
    const auto& kept = readAs<AnimatorStateMachineComponent>("animstatemachine",
                                                             {{"states", {{{"id", 3}, {"x", 5}, {"y", 6}}}}});
    EXPECT_EQ(kept.legacy.states[0].id, 3);
    EXPECT_EQ(kept.legacy.states[0].x, 5.0f);

    // Once migrated, the current form is written.
    auto migrated = c;
    migrated.legacy.active = false;
    migrated.stateMachineAsset = {8, 8};
    reg.emplace_or_replace<AnimatorStateMachineComponent>(e, migrated);
    EXPECT_FALSE(serializeComponents(reg, e)["animstatemachine"].contains("states"));
}
