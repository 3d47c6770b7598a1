// Component edits by scene key: removing and resetting one component, and
// making an entity's components match a payload.

#include "SceneSerializerTestSupport.h"

#include "SceneSerializer/SceneJsonIO.h"

#include "KestrixScene/Components/AllComponents.h"

using ke::test::SceneTest;
using json = nlohmann::json;

namespace {

struct SignalCount {
    int updates = 0;
    int destroys = 0;
};
void countUpdate(SignalCount& c, entt::registry&, entt::entity)
{
    ++c.updates;
}
void countDestroy(SignalCount& c, entt::registry&, entt::entity)
{
    ++c.destroys;
}

class ComponentEdits : public SceneTest {
protected:
    // The scene keys of the components the entity has.
    std::set<std::string> keysOf(entt::entity e) const
    {
        std::set<std::string> keys;
        for (const ComponentCodec& codec : componentCodecs())
            if (codec.remove && codec.presentOn(world.registry, e))
                keys.insert(codec.key);
        return keys;
    }
    static std::vector<uint8_t> cbor(const char* text) { return json::to_cbor(json::parse(text)); }

    // An entity with a name, an id, a lock, a parent and a few components.
    entt::entity richEntity()
    {
        const entt::entity parent = make("Parent");
        const entt::entity e = make("Lamp", parent);
        world.setEntityId(e, {77, 1});
        world.registry.emplace<EditorLockComponent>(e);
        applyComponents(world.registry, e,
                        json::parse(R"({"transform": {"position": [1, 2, 3]}, "light": {"intensity": 5},
                                        "inactive": {}, "script": {"moduleName": "Blink"}})"));
        return e;
    }
};

} // namespace

TEST_F(ComponentEdits, EveryKeyRemovesAndResetsItsOwnComponent)
{
    for (const ComponentCodec& codec : componentCodecs()) {
        if (!codec.read)
            continue;
        const std::string key = codec.key;
        SCOPED_TRACE(key);
        const entt::entity e = make("E");
        // An instance without an asset is not stored, so "prefab" names one.
        const json value = key == "prefab" ? json{{"asset", {5, 6}}} : json::object();
        applyComponents(world.registry, e, json{{key, value}});
        ASSERT_TRUE(codec.presentOn(world.registry, e));
        const bool resettable = key != "prefab" && key != "inactive";
        EXPECT_EQ(SceneSerializer::resetComponentByKey(world, e, key), resettable);
        EXPECT_TRUE(codec.presentOn(world.registry, e));
        EXPECT_EQ(keysOf(e), std::set<std::string>{key}) << "an edit touched another key's component";

        EXPECT_TRUE(SceneSerializer::removeComponentByKey(world, e, key));
        EXPECT_FALSE(codec.presentOn(world.registry, e));
        EXPECT_FALSE(SceneSerializer::removeComponentByKey(world, e, key)) << "a second removal";
        EXPECT_FALSE(SceneSerializer::resetComponentByKey(world, e, key)) << "a reset adds nothing";
        EXPECT_FALSE(codec.presentOn(world.registry, e));
        EXPECT_TRUE(world.registry.all_of<NameComponent>(e));
    }
}

TEST_F(ComponentEdits, ResetGivesDeclaredDefaultsInPlace)
{
    const entt::entity e = make("E");
    LightComponent light;
    light.intensity = 9.0f;
    light.type = LightType::Spot;
    world.registry.emplace<LightComponent>(e, light);
    world.registry.emplace<UITextComponent>(e, UITextComponent{"", 3.0f, {0.0f, 0.0f, 0.0f, 1.0f}});
    CameraRigComponent rig;
    rig.nextShakeId = 9;
    world.registry.emplace<CameraRigComponent>(e, rig);
    SignalCount signals;
    world.registry.on_update<LightComponent>().connect<&countUpdate>(signals);
    world.registry.on_destroy<LightComponent>().connect<&countDestroy>(signals);

    EXPECT_TRUE(SceneSerializer::resetComponentByKey(world, e, "light"));
    EXPECT_EQ(signals.updates, 1);
    EXPECT_EQ(signals.destroys, 0);
    EXPECT_EQ(world.registry.get<LightComponent>(e).intensity, 1.0f);
    EXPECT_EQ(world.registry.get<LightComponent>(e).type, LightType::Point);

    EXPECT_TRUE(SceneSerializer::resetComponentByKey(world, e, "uitext"));
    EXPECT_EQ(world.registry.get<UITextComponent>(e).text, "Text");
    EXPECT_EQ(world.registry.get<UITextComponent>(e).fontSize, 14.0f);
    EXPECT_TRUE(SceneSerializer::resetComponentByKey(world, e, "cameraRig"));
    EXPECT_EQ(world.registry.get<CameraRigComponent>(e).nextShakeId, 1u);
}

TEST_F(ComponentEdits, RefusedKeysAndEntitiesChangeNothing)
{
    const entt::entity e = richEntity();
    PrefabInstanceComponent instance;
    instance.asset = {5, 6};
    world.registry.emplace<PrefabInstanceComponent>(e, instance);
    for (const char* key : {"Light", "light ", " light", "", "__name", "name", "prefab ", "Inactive"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(SceneSerializer::removeComponentByKey(world, e, key));
        EXPECT_FALSE(SceneSerializer::resetComponentByKey(world, e, key));
    }
    EXPECT_FALSE(SceneSerializer::resetComponentByKey(world, e, "prefab"));
    EXPECT_EQ(world.registry.get<PrefabInstanceComponent>(e).asset, (KE::UUID{5, 6}));
    EXPECT_FALSE(SceneSerializer::resetComponentByKey(world, e, "inactive"));
    EXPECT_EQ(keysOf(e), (std::set<std::string>{"transform", "light", "inactive", "script", "prefab"}));
    EXPECT_EQ(world.registry.get<LightComponent>(e).intensity, 5.0f);

    // A destroyed handle stays refused when a new entity reuses its index.
    const entt::entity gone = make("Gone");
    world.registry.emplace<LightComponent>(gone);
    world.destroyEntity(gone);
    const entt::entity reused = make("Reused");
    world.registry.emplace<LightComponent>(reused);
    EXPECT_FALSE(SceneSerializer::removeComponentByKey(world, gone, "light"));
    EXPECT_FALSE(SceneSerializer::resetComponentByKey(world, gone, "light"));
    EXPECT_TRUE(world.registry.all_of<LightComponent>(reused));

    // Removing "inactive" is how an entity becomes active again.
    EXPECT_TRUE(SceneSerializer::removeComponentByKey(world, e, "inactive"));
}

TEST_F(ComponentEdits, RemovingATerrainKeyTouchesOnlyItsComponent)
{
    const entt::entity e = make("Land");
    world.registry.emplace<TerrainComponent>(e);
    world.registry.emplace<MeshComponent>(e);
    EXPECT_TRUE(SceneSerializer::removeComponentByKey(world, e, "terrain"));
    EXPECT_TRUE(world.registry.all_of<MeshComponent>(e));
    world.registry.emplace<TerrainComponent>(e);
    EXPECT_TRUE(SceneSerializer::removeComponentByKey(world, e, "mesh"));
    EXPECT_TRUE(world.registry.all_of<TerrainComponent>(e));
}

TEST_F(ComponentEdits, ReplaceMakesKeyedComponentsMatchThePayload)
{
    struct Case {
        const char* name;
        const char* payload;
        bool terrain; // the entity is a terrain with a mesh before the call
        std::set<std::string> keys;
    };
    const Case cases[] = {
        {"an empty payload removes every keyed component", "{}", false, {}},
        {"a terrain keeps its mesh whatever the payload says", "{}", true, {"mesh"}},
        {"a payload naming one key leaves that one, read from the payload",
         R"({"light": {"range": 3}})",
         false,
         {"light"}},
        {"a terrain read from the payload keeps its mesh", R"({"terrain": {}})", true, {"terrain", "mesh"}},
        {"without a terrain the mesh goes", R"({"terrain": {}})", false, {"terrain"}},
        {"a present member protects its component whatever its value",
         R"({"inactive": null, "transform": {}})",
         false,
         {"inactive", "transform"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const entt::entity e = richEntity();
        if (c.terrain) {
            world.registry.emplace<TerrainComponent>(e);
            world.registry.emplace<MeshComponent>(e);
        } else {
            world.registry.emplace<MeshComponent>(e);
        }
        const entt::entity parent = parentOf(e);
        ASSERT_TRUE(serializer.replaceEntityComponents(world, e, cbor(c.payload)));
        EXPECT_EQ(keysOf(e), c.keys);
        // What no key names stays.
        EXPECT_EQ(nameOf(e), "Lamp");
        EXPECT_EQ(world.registry.get<EntityIdComponent>(e).uuid, (KE::UUID{77, 1}));
        EXPECT_TRUE(world.registry.all_of<EditorLockComponent>(e));
        EXPECT_EQ(parentOf(e), parent);
        if (const auto* light = world.registry.try_get<LightComponent>(e)) {
            EXPECT_EQ(light->range, 3.0f);
            EXPECT_EQ(light->intensity, 1.0f) << "the payload replaces the component whole";
        }
        world.destroyEntity(e); // frees the id for the next case
    }
}

TEST_F(ComponentEdits, ReplaceRenamesOnlyWithAString)
{
    const entt::entity e = richEntity();
    EXPECT_TRUE(serializer.replaceEntityComponents(world, e, cbor(R"({"__name": 5, "light": {}})")));
    EXPECT_EQ(nameOf(e), "Lamp");
    EXPECT_TRUE(serializer.replaceEntityComponents(world, e, cbor(R"({"__name": "Lantern — Laterne"})")));
    EXPECT_EQ(nameOf(e), "Lantern — Laterne");
    EXPECT_TRUE(keysOf(e).empty());
}

TEST_F(ComponentEdits, RefusedPayloadsLeaveTheEntityAsItWas)
{
    const entt::entity e = richEntity();
    const json before = serializeComponents(world.registry, e);
    std::vector<uint8_t> truncated = cbor(R"({"light": {"range": 3}})");
    truncated.pop_back();
    std::vector<uint8_t> trailing = cbor("{}");
    trailing.push_back(0x01);
    std::vector<uint8_t> tagged = {0xC1, 0xA0}; // tag 1 on an empty map
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"no bytes", {}},
        {"an array", cbor("[1, 2]")},
        {"a truncated map", truncated},
        {"a map with bytes after it", trailing},
        {"a tagged map", tagged},
        {"a value of the wrong type", cbor(R"({"light": {"visible": 1}})")},
        {"a component that is not an object", cbor(R"({"transform": 3})")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(serializer.replaceEntityComponents(world, e, c.bytes));
        EXPECT_EQ(serializeComponents(world.registry, e), before);
        EXPECT_EQ(nameOf(e), "Lamp");
    }
    const entt::entity gone = make("Gone");
    world.destroyEntity(gone);
    EXPECT_FALSE(serializer.replaceEntityComponents(world, gone, cbor("{}")));
}
