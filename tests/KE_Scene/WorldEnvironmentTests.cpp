// The built-in sky, weather, Sun and Moon entities and the repairs run after a
// scene document was applied.

#include "KestrixScene/Components/EnvironmentComponents.h"
#include "KestrixScene/Components/LightComponents.h"
#include "KestrixScene/Components/TerrainComponents.h"

#include "WorldTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ke::test::WorldTest;
using Role = EnvironmentLightComponent::Role;
using Entities = std::vector<entt::entity>;

const char* const kAdoptedSun =
    "Scene repair: adopted a stray 'Sun' light as the built-in environment light (scene "
    "file carried a duplicate).";
const char* const kLeftover = "Scene repair: removed a leftover duplicate environment light.";

class WorldEnvironmentTest : public WorldTest {
protected:
    // The entities marked with the role, in storage order.
    Entities marked(Role role)
    {
        Entities out;
        for (const auto [e, marker] : world.registry.storage<EnvironmentLightComponent>().each())
            if (marker.role == role)
                out.push_back(e);
        return out;
    }
    entt::entity theOne(Role role)
    {
        const Entities all = marked(role);
        EXPECT_EQ(all.size(), 1u);
        return all.empty() ? entt::entity{entt::null} : all[0];
    }
    // A sky as a scene document leaves it: an entity with an environment and no lights.
    entt::entity loadedSky(const char* name = "Sky")
    {
        const entt::entity sky = world.createEntity(name);
        world.registry.emplace<EnvironmentComponent>(sky);
        return sky;
    }
    // A plain light under `parent`, as a file may carry it.
    entt::entity plainLight(entt::entity parent, const char* name, LightType type = LightType::Directional)
    {
        const entt::entity e = world.createEntity(name);
        EXPECT_TRUE(world.reparentEntity(e, parent));
        LightComponent light;
        light.type = type;
        world.registry.emplace<LightComponent>(e, light);
        return e;
    }
    int repairs() const { return log.count(KE::Log::Cat::Scene, KE::LogLevel::Warning, "Scene repair:"); }

    // Exactly one Sun and one Moon, both children of the sky, lit as the sky says.
    void expectBuiltinLightsUnder(entt::entity sky)
    {
        const auto& environment = world.registry.get<EnvironmentComponent>(sky);
        for (const Role role : {Role::Sun, Role::Moon}) {
            const entt::entity light = theOne(role);
            ASSERT_TRUE(world.registry.valid(light));
            EXPECT_EQ(parentOf(light), sky);
            const Entities kids = childrenOf(sky);
            EXPECT_EQ(std::count(kids.begin(), kids.end(), light), 1);
            EXPECT_TRUE(world.isBuiltin(light));
            EXPECT_TRUE(world.registry.all_of<TransformComponent>(light));
            const auto& l = world.registry.get<LightComponent>(light);
            EXPECT_EQ(l.color, role == Role::Sun ? environment.sunColor : environment.moonColor);
            EXPECT_EQ(l.intensity, role == Role::Sun ? environment.sunIntensity : environment.moonIntensity);
        }
    }
};

TEST_F(WorldEnvironmentTest, AddSkyMakesASkyWithItsSunAndMoon)
{
    const entt::entity sky = world.addSky();

    EXPECT_EQ(world.environmentEntity(), sky);
    EXPECT_EQ(nameOf(sky), "Sky");
    EXPECT_EQ(parentOf(sky), world.root);
    EXPECT_FALSE(world.isBuiltin(sky));
    EXPECT_EQ(world.registry.get<EnvironmentComponent>(sky).sunIntensity, 2.2f);
    expectBuiltinLightsUnder(sky);
    const entt::entity sun = theOne(Role::Sun);
    EXPECT_EQ(nameOf(sun), "Sun");
    EXPECT_EQ(nameOf(theOne(Role::Moon)), "Moon");
    const auto& light = world.registry.get<LightComponent>(sun);
    EXPECT_EQ(light.type, LightType::Directional);
    EXPECT_EQ(light.range, 10.0f);
    EXPECT_EQ(light.spotAngle, 30.0f);
    EXPECT_EQ(light.cullDistance, 0.0f);
    EXPECT_FALSE(light.castsShadow);
    EXPECT_TRUE(light.visible);
    EXPECT_EQ(repairs(), 0);

    EXPECT_EQ(world.addSky(), sky);
    EXPECT_EQ(marked(Role::Sun).size(), 1u);
}

TEST_F(WorldEnvironmentTest, RemoveSkyTakesTheLightsAndANewSkyGetsNewOnes)
{
    const entt::entity sky = world.addSky();
    const KE::UUID skyId = world.entityId(sky);
    const KE::UUID sunId = world.entityId(theOne(Role::Sun));
    world.hierarchyDirty = false;

    world.removeSky();
    EXPECT_TRUE(world.environmentEntity() == entt::null);
    EXPECT_TRUE(marked(Role::Sun).empty());
    EXPECT_TRUE(marked(Role::Moon).empty());
    EXPECT_EQ(liveEntities(), 1u);
    EXPECT_TRUE(childrenOf(world.root).empty());
    EXPECT_TRUE(world.hierarchyDirty);
    world.removeSky(); // nothing left to remove

    const entt::entity again = world.addSky();
    EXPECT_NE(world.entityId(again), skyId);
    EXPECT_NE(world.entityId(theOne(Role::Sun)), sunId);
    expectBuiltinLightsUnder(again);
}

TEST_F(WorldEnvironmentTest, AnOldRootEnvironmentMovesOntoItsOwnEntities)
{
    EnvironmentComponent environment;
    environment.sunIntensity = 5.0f;
    environment.timeOfDay = 0.3f;
    world.registry.emplace<EnvironmentComponent>(world.root, environment);
    WeatherComponent weather;
    weather.targetKind = WeatherKind::Storm;
    world.registry.emplace<WeatherComponent>(world.root, weather);

    world.migrateLegacyRootEnvironment();
    world.ensureEnvironmentLights();

    EXPECT_FALSE((world.registry.any_of<EnvironmentComponent, WeatherComponent>(world.root)));
    const entt::entity sky = world.environmentEntity();
    ASSERT_FALSE(sky == entt::null);
    EXPECT_EQ(nameOf(sky), "Sky");
    EXPECT_EQ(parentOf(sky), world.root);
    EXPECT_EQ(world.registry.get<EnvironmentComponent>(sky).sunIntensity, 5.0f);
    EXPECT_EQ(world.registry.get<EnvironmentComponent>(sky).timeOfDay, 0.3f);
    const entt::entity moved = world.weatherEntity();
    ASSERT_FALSE(moved == entt::null);
    EXPECT_EQ(nameOf(moved), "Weather");
    EXPECT_EQ(world.registry.get<WeatherComponent>(moved).targetKind, WeatherKind::Storm);
    expectBuiltinLightsUnder(sky);
    EXPECT_EQ(world.registry.get<LightComponent>(theOne(Role::Sun)).intensity, 5.0f);
}

TEST_F(WorldEnvironmentTest, RemovingASkyKeptOnTheRootTakesOnlyTheComponentAndTheLights)
{
    world.registry.emplace<EnvironmentComponent>(world.root);
    world.ensureEnvironmentLights();
    expectBuiltinLightsUnder(world.root);

    world.removeSky();
    EXPECT_TRUE(world.registry.valid(world.root));
    EXPECT_FALSE(world.registry.all_of<EnvironmentComponent>(world.root));
    EXPECT_TRUE(marked(Role::Sun).empty());
    EXPECT_TRUE(childrenOf(world.root).empty());
    EXPECT_EQ(liveEntities(), 1u);
}

TEST_F(WorldEnvironmentTest, WeatherIsAddedOnceAndRemovedFromEntityOrRoot)
{
    const entt::entity weather = world.addWeather();
    EXPECT_EQ(nameOf(weather), "Weather");
    EXPECT_EQ(world.weatherEntity(), weather);
    EXPECT_EQ(world.addWeather(), weather);
    EXPECT_EQ(world.registry.get<WeatherComponent>(weather).soundBus, "SFX");
    world.removeWeather();
    EXPECT_FALSE(world.registry.valid(weather));
    EXPECT_TRUE(world.weatherEntity() == entt::null);

    world.registry.emplace<WeatherComponent>(world.root);
    world.removeWeather();
    EXPECT_TRUE(world.registry.valid(world.root));
    EXPECT_TRUE(world.weatherEntity() == entt::null);
    world.removeWeather();
}

TEST_F(WorldEnvironmentTest, ExtraSkiesAndWeathersAreWarnedAboutAndTheLatestIsUsed)
{
    const entt::entity first = loadedSky("Sky A");
    const entt::entity second = loadedSky("Sky B");
    world.registry.emplace<WeatherComponent>(world.createEntity("W1"));
    world.registry.emplace<WeatherComponent>(world.createEntity("W2"));
    EXPECT_EQ(world.environmentEntity(), second); // the most recently packed comes first

    world.ensureEnvironmentLights();
    EXPECT_TRUE(
        log.has(KE::Log::Cat::Scene, KE::LogLevel::Warning,
                "Scene has 2 Sky entities — only one is used (the others are inert). Delete the extras in "
                "the Outliner."));
    EXPECT_TRUE(log.has(KE::Log::Cat::Scene, KE::LogLevel::Warning,
                        "Scene has 2 Weather entities — only one is used (the others are inert). Delete the "
                        "extras in the Outliner."));
    expectBuiltinLightsUnder(second);
    EXPECT_TRUE(childrenOf(first).empty());
}

TEST_F(WorldEnvironmentTest, ALoadedSkyGetsItsLightsWithoutARepairMessage)
{
    auto& environment = world.registry.get_or_emplace<EnvironmentComponent>(loadedSky());
    environment.moonColor = glm::vec3{0.1f, 0.2f, 0.3f};
    environment.moonIntensity = 0.25f;
    const entt::entity sky = world.environmentEntity();
    const uint64_t revision = world.hierarchyRevision;
    world.hierarchyDirty = false;

    world.ensureEnvironmentLights();

    expectBuiltinLightsUnder(sky);
    EXPECT_EQ(world.registry.get<LightComponent>(theOne(Role::Moon)).intensity, 0.25f);
    EXPECT_EQ(repairs(), 0);
    EXPECT_GT(world.hierarchyRevision, revision);
    EXPECT_TRUE(world.hierarchyDirty);
    EXPECT_EQ(childrenOf(world.root), Entities{sky});

    // Running it again changes nothing.
    const Entities lights = childrenOf(sky);
    const uint64_t settled = world.hierarchyRevision;
    world.ensureEnvironmentLights();
    EXPECT_EQ(childrenOf(sky), lights);
    EXPECT_EQ(world.hierarchyRevision, settled);
}

TEST_F(WorldEnvironmentTest, AnUnmarkedSunUnderTheSkyIsAdopted)
{
    const entt::entity sky = loadedSky();
    const entt::entity sun = plainLight(sky, "Sun");
    const KE::UUID sunId = world.entityId(sun);

    world.ensureEnvironmentLights();

    EXPECT_EQ(theOne(Role::Sun), sun);
    EXPECT_EQ(world.entityId(sun), sunId);
    EXPECT_TRUE(world.registry.all_of<TransformComponent>(sun));
    EXPECT_TRUE(log.has(KE::Log::Cat::Scene, KE::LogLevel::Warning, kAdoptedSun));
    EXPECT_EQ(repairs(), 1);
    expectBuiltinLightsUnder(sky);
}

TEST_F(WorldEnvironmentTest, AnExtraUnmarkedSunBesideTheBuiltinOneIsRemoved)
{
    const entt::entity sky = world.addSky();
    const entt::entity sun = theOne(Role::Sun);
    const entt::entity extra = plainLight(sky, "Sun");

    world.ensureEnvironmentLights();

    EXPECT_FALSE(world.registry.valid(extra));
    EXPECT_EQ(theOne(Role::Sun), sun);
    EXPECT_TRUE(log.has(KE::Log::Cat::Scene, KE::LogLevel::Warning, kLeftover));
    EXPECT_EQ(repairs(), 1);
    const Entities kids = childrenOf(sky);
    EXPECT_EQ(std::count(kids.begin(), kids.end(), extra), 0);
}

TEST_F(WorldEnvironmentTest, LightsThatAreNoStraysAreLeftAlone)
{
    const entt::entity sky = loadedSky();
    const entt::entity pointSun = plainLight(sky, "Sun", LightType::Point);
    const entt::entity elsewhere = plainLight(world.createEntity("Lamp post"), "Sun");
    const entt::entity topLevel = plainLight(world.root, "Moon");

    world.ensureEnvironmentLights();

    for (const entt::entity e : {pointSun, elsewhere, topLevel}) {
        EXPECT_TRUE(world.registry.valid(e));
        EXPECT_FALSE(world.isBuiltin(e));
    }
    const entt::entity sun = theOne(Role::Sun);
    EXPECT_NE(sun, pointSun);
    EXPECT_NE(sun, elsewhere);
    EXPECT_EQ(repairs(), 0);
    expectBuiltinLightsUnder(sky);
}

TEST_F(WorldEnvironmentTest, OfTwoMarkedSunsTheFirstInStorageOrderStays)
{
    const entt::entity sky = world.addSky();
    const entt::entity older = theOne(Role::Sun);
    const entt::entity newer = world.createEntity("Sun");
    world.registry.emplace<TransformComponent>(newer);
    world.registry.emplace<LightComponent>(newer);
    world.registry.emplace<EnvironmentLightComponent>(newer, EnvironmentLightComponent{Role::Sun});

    world.ensureEnvironmentLights();

    EXPECT_TRUE(world.registry.valid(newer)); // packed last, so met first
    EXPECT_FALSE(world.registry.valid(older));
    EXPECT_EQ(repairs(), 0);
    expectBuiltinLightsUnder(sky);
    const Entities top = childrenOf(world.root);
    EXPECT_EQ(std::count(top.begin(), top.end(), newer), 0);
}

TEST_F(WorldEnvironmentTest, WithoutASkyTheMarkedLightsGo)
{
    const entt::entity holder = world.createEntity("Holder");
    const entt::entity sun = world.createEntity("Sun");
    world.reparentEntity(sun, holder);
    world.registry.emplace<EnvironmentLightComponent>(sun);
    world.hierarchyDirty = false;

    world.ensureEnvironmentLights();

    EXPECT_FALSE(world.registry.valid(sun));
    EXPECT_TRUE(childrenOf(holder).empty());
    EXPECT_TRUE(world.hierarchyDirty);
}

// Trees no world operation makes (only a damaged file or direct edits): the
// repairs must not close a loop through the sky.
TEST_F(WorldEnvironmentTest, ALightAboveTheSkyIsNeverHungUnderIt)
{
    const entt::entity sky = world.addSky();
    const entt::entity sun = theOne(Role::Sun);
    // Put the sky below its own Sun by hand.
    auto& skyChildren = world.registry.get<HierarchyComponent>(sky).children;
    std::erase(skyChildren, sun);
    auto& rootChildren = world.registry.get<HierarchyComponent>(world.root).children;
    std::erase(rootChildren, sky);
    rootChildren.push_back(sun);
    world.registry.get<HierarchyComponent>(sun).parent = world.root;
    world.registry.get<HierarchyComponent>(sun).children = {sky};
    world.registry.get<HierarchyComponent>(sky).parent = sun;

    world.ensureEnvironmentLights();

    EXPECT_FALSE(world.isBuiltin(sun));
    EXPECT_TRUE(world.registry.valid(sky));
    EXPECT_FALSE(world.isAncestorOf(sky, sun));
    EXPECT_EQ(log.count(KE::Log::Cat::Scene, KE::LogLevel::Warning, "Scene repair: the built-in 'Sun' light"),
              1);
    expectBuiltinLightsUnder(sky);

    // A stray "Moon" under one sky that holds the used sky below it is neither
    // adopted nor destroyed (which would take the sky with it).
    KestrixWorld fresh;
    const entt::entity outer = fresh.createEntity("Outer sky");
    fresh.registry.emplace<EnvironmentComponent>(outer);
    const entt::entity stray = fresh.createEntity("Moon");
    fresh.reparentEntity(stray, outer);
    fresh.registry.emplace<LightComponent>(stray).type = LightType::Directional;
    const entt::entity inner = fresh.createEntity("Inner sky");
    fresh.reparentEntity(inner, stray);
    fresh.registry.emplace<EnvironmentComponent>(inner);
    ASSERT_EQ(fresh.environmentEntity(), inner);

    fresh.ensureEnvironmentLights();

    EXPECT_TRUE(fresh.registry.valid(inner));
    EXPECT_TRUE(fresh.registry.valid(stray));
    EXPECT_FALSE(fresh.isBuiltin(stray));
    EXPECT_FALSE(fresh.isAncestorOf(inner, stray));
}

TEST_F(WorldEnvironmentTest, SyncCopiesOnlyColourAndIntensity)
{
    const entt::entity sky = world.addSky();
    auto& environment = world.registry.get<EnvironmentComponent>(sky);
    environment.sunColor = glm::vec3{1.0f, 0.5f, 0.25f};
    environment.sunIntensity = 3.0f;
    const entt::entity sun = theOne(Role::Sun);
    world.registry.get<LightComponent>(sun).range = 99.0f;
    const uint64_t revision = world.hierarchyRevision;
    world.hierarchyDirty = false;

    world.syncEnvironmentLights();

    const auto& light = world.registry.get<LightComponent>(sun);
    EXPECT_EQ(light.color, (glm::vec3{1.0f, 0.5f, 0.25f}));
    EXPECT_EQ(light.intensity, 3.0f);
    EXPECT_EQ(light.range, 99.0f);
    EXPECT_EQ(world.hierarchyRevision, revision);
    EXPECT_FALSE(world.hierarchyDirty);

    // Without a sky nothing changes.
    world.registry.remove<EnvironmentComponent>(sky);
    world.registry.get<LightComponent>(sun).intensity = 7.0f;
    world.syncEnvironmentLights();
    EXPECT_EQ(world.registry.get<LightComponent>(sun).intensity, 7.0f);
}

TEST_F(WorldEnvironmentTest, OrphanedGeneratedTerrainChildrenArePurged)
{
    const entt::entity terrain = world.createEntity("Landscape");
    world.registry.emplace<TerrainComponent>(terrain);
    const auto child = [&](const char* name) {
        const entt::entity e = world.createEntity(name);
        world.reparentEntity(e, terrain);
        return e;
    };
    const entt::entity chunk = child("TerrainChunk");
    const entt::entity water = child("WaterSurface");
    const entt::entity lookalike = child("TerrainChunk 2");
    const entt::entity generated = child("TerrainChunk");
    world.registry.emplace<TerrainChunkComponent>(generated).terrain = terrain;
    const entt::entity surface = child("WaterSurface");
    world.registry.emplace<WaterSurfaceComponent>(surface).terrain = terrain;
    const entt::entity notUnderTerrain = world.createEntity("TerrainChunk");
    world.hierarchyDirty = false;

    world.purgeOrphanedGeneratedEntities();

    EXPECT_TRUE(log.has(KE::Log::Cat::Scene, KE::LogLevel::Warning,
                        "Scene repair: removed 2 orphaned terrain chunk(s) from the scene file (they are "
                        "regenerated from the TerrainComponent)."));
    EXPECT_FALSE(world.registry.valid(chunk));
    EXPECT_FALSE(world.registry.valid(water));
    EXPECT_EQ(childrenOf(terrain), (Entities{lookalike, generated, surface}));
    EXPECT_TRUE(world.registry.valid(notUnderTerrain));
    EXPECT_TRUE(world.hierarchyDirty);

    world.purgeOrphanedGeneratedEntities();
    EXPECT_EQ(repairs(), 1);
}

} // namespace
