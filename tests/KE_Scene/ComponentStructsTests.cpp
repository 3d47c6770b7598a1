// Every component struct of the scene world: constructible, copyable and
// storable in the registry, with the starting values readers rely on.

#include "KestrixScene/Components/AllComponents.h"

#include <entt/entt.hpp>
#include <gtest/gtest.h>

#include <limits>
#include <type_traits>

namespace {

// The 46 types of the scene keys, plus the registry types stored elsewhere in records.
using SceneComponentTypes = ::testing::Types<
    TransformComponent, Transform2DComponent, MeshComponent, MaterialComponent, CameraComponent,
    MovementComponent, NetworkComponent, CameraRigComponent, LightComponent, DecalComponent, RopeComponent,
    SplineComponent, TrailComponent, RigidBodyComponent, ColliderComponent, JointComponent,
    CharacterControllerComponent, SaveStateComponent, StreamingComponent, PrefabInstanceComponent,
    ScriptComponent, EnvironmentComponent, WeatherComponent, TerrainComponent, AudioSourceComponent,
    AudioListenerComponent, ParticleSystemComponent, SkeletalMeshComponent, AnimatorComponent,
    AnimatorBlendComponent, AnimationLayerComponent, RootMotionComponent, IkComponent,
    PropertyAnimatorComponent, SequencePlayerComponent, NavMeshComponent, NavAgentComponent, FoliageComponent,
    AnimatorStateMachineComponent, LODComponent, UICanvasComponent, UIElementComponent, UITextComponent,
    UIImageComponent, UIButtonComponent, InactiveComponent, NameComponent, EntityIdComponent,
    HierarchyComponent, EditorLockComponent, EnvironmentLightComponent, TerrainChunkComponent,
    WaterSurfaceComponent, ReplicatedVarsComponent>;

template <typename T>
class ComponentStructTest : public ::testing::Test {
};
TYPED_TEST_SUITE(ComponentStructTest, SceneComponentTypes);

TYPED_TEST(ComponentStructTest, ConstructsCopiesMovesAndLivesInTheRegistry)
{
    static_assert(std::is_default_constructible_v<TypeParam>);
    static_assert(std::is_copy_constructible_v<TypeParam> && std::is_copy_assignable_v<TypeParam>);
    static_assert(std::is_move_constructible_v<TypeParam> && std::is_move_assignable_v<TypeParam>);
    TypeParam original{};
    TypeParam copy = original;
    TypeParam moved = std::move(copy);
    moved = original;
    entt::registry registry;
    const entt::entity entity = registry.create();
    registry.emplace_or_replace<TypeParam>(entity, moved);
    registry.emplace_or_replace<TypeParam>(entity, TypeParam{});
    EXPECT_TRUE(registry.all_of<TypeParam>(entity));
}

TEST(ComponentStructDefaults, StartingValuesThatReadersAndSystemsRelyOn)
{
    EXPECT_EQ(SkeletalMeshComponent{}.boneMatrices.size(), 1u);
    EXPECT_EQ(SkeletalMeshComponent{}.boneMatrices[0], glm::mat4{1.0f});
    const FoliageComponent foliage;
    ASSERT_EQ(foliage.layers.size(), 1u);
    EXPECT_TRUE(foliage.layers[0].dirty);
    EXPECT_EQ(foliage.layers[0].weightLayer, -1);
    EXPECT_EQ(LODComponent::Level{}.maxDistance, std::numeric_limits<float>::max());
    EXPECT_EQ(StreamingComponent{}.mode, StreamingMode::Resident);
    EXPECT_EQ(SequencePlayerComponent{}.blendOutCurve, SequencePlayerComponent::BlendOutCurve::SmoothStep);
    EXPECT_EQ(UITextComponent{}.text, "Text");
    EXPECT_EQ(RopeComponent{}.points.size(), 2u);
    // The resolved particle config starts from the same values as the legacy block.
    const ParticleSystemComponent particles;
    EXPECT_EQ(particles.config.emitRate, particles.legacy.emitRate);
    EXPECT_EQ(particles.config.gravity, particles.legacy.gravity);
    EXPECT_EQ(particles.config.maxParticles, particles.legacy.maxParticles);
}

TEST(ComponentStructDefaults, SequencePlayerCopiesOwnNamesAndMovesLeaveSourceEmpty)
{
    SequencePlayerComponent first;
    first.namedOverrides.push_back({"Hero", entt::null});
    first.slotOverrides.push_back({3, entt::null});
    first.activeSounds.push_back(7);
    SequencePlayerComponent copy = first;
    copy.namedOverrides[0].name = "Villain";
    EXPECT_EQ(first.namedOverrides[0].name, "Hero");
    SequencePlayerComponent target = std::move(first);
    EXPECT_EQ(target.namedOverrides.size(), 1u);
    EXPECT_TRUE(first.namedOverrides.empty());
    EXPECT_TRUE(first.slotOverrides.empty());
    EXPECT_TRUE(first.activeSounds.empty());
}

TEST(PrefabInstanceOverrides, WholeComponentEntryCoversEveryPropertyButNotTheReverse)
{
    const KE::UUID record{1, 2};
    PrefabInstanceComponent whole;
    EXPECT_FALSE(whole.hasOverride(record, "transform", "position"));
    EXPECT_TRUE(whole.setOverride(record, "transform", ""));
    EXPECT_TRUE(whole.hasOverride(record, "transform", "position"));
    EXPECT_TRUE(whole.hasOverride(record, "transform", ""));
    EXPECT_FALSE(whole.hasOverride(KE::UUID{1, 3}, "transform", "position"));
    EXPECT_FALSE(whole.hasOverride(record, "light", "position"));

    PrefabInstanceComponent single;
    EXPECT_TRUE(single.setOverride(record, "transform", "position"));
    EXPECT_FALSE(single.hasOverride(record, "transform", ""));
    EXPECT_FALSE(single.hasOverride(record, "transform", "scale"));
}

TEST(PrefabInstanceOverrides, EqualEntryIsRefusedAndListKeepsItsLength)
{
    PrefabInstanceComponent instance;
    EXPECT_TRUE(instance.setOverride({1, 2}, "mesh", "asset"));
    EXPECT_FALSE(instance.setOverride({1, 2}, "mesh", "asset"));
    EXPECT_EQ(instance.overrides.size(), 1u);
    // A covering whole-component entry does not block a property entry.
    EXPECT_TRUE(instance.setOverride({1, 2}, "mesh", ""));
    EXPECT_TRUE(instance.setOverride({1, 2}, "mesh", "visible"));
    EXPECT_EQ(instance.overrides.size(), 3u);
}

} // namespace
