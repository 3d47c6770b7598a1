// Component clipboard text: copying one component as text and pasting it.

#include "SceneSerializerTestSupport.h"

#include "KestrixScene/Components/AllComponents.h"

using ke::test::SceneTest;
using json = nlohmann::json;

namespace {

class ComponentClipboard : public SceneTest {};

} // namespace

TEST_F(ComponentClipboard, ACopiedComponentPastesOntoAnotherEntity)
{
    const entt::entity from = make("From");
    TransformComponent t;
    t.position = {1.5f, -2.0f, 0.1f};
    t.rotation = {0.0f, 90.0f, 0.0f};
    t.scale = {2.0f, 2.0f, 2.0f};
    world.registry.emplace<TransformComponent>(from, t);
    world.registry.emplace<UITextComponent>(from, UITextComponent{"Grüße", 20.0f, {1.0f, 1.0f, 1.0f, 1.0f}});

    const std::string text = SceneSerializer::exportComponentText(world, from, "transform");
    EXPECT_EQ(
        text.rfind("{\n  \"kestrixComponent\": \"transform\",\n  \"values\": {\n    \"position\": [", 0), 0u)
        << text;
    EXPECT_EQ(text.back(), '}');
    EXPECT_EQ(SceneSerializer::componentKeyOfText(text), "transform");

    const entt::entity to = make("To");
    world.registry.emplace<LightComponent>(to);
    ASSERT_TRUE(SceneSerializer::importComponentText(world, to, text));
    const auto& pasted = world.registry.get<TransformComponent>(to);
    EXPECT_EQ(pasted.position, t.position);
    EXPECT_EQ(pasted.rotation, t.rotation);
    EXPECT_EQ(pasted.scale, t.scale);
    EXPECT_TRUE(world.registry.all_of<LightComponent>(to)) << "other components stay";

    // Non-ASCII text is kept as UTF-8, not escaped.
    const std::string uiText = SceneSerializer::exportComponentText(world, from, "uitext");
    EXPECT_NE(uiText.find("\"text\": \"Grüße\""), std::string::npos) << uiText;
    ASSERT_TRUE(SceneSerializer::importComponentText(world, to, uiText));
    EXPECT_EQ(world.registry.get<UITextComponent>(to).text, "Grüße");
}

TEST_F(ComponentClipboard, MissingFieldsTakeTheReadersDefaults)
{
    const entt::entity e = make("E");
    LightComponent light;
    light.intensity = 7.0f;
    light.range = 3.0f;
    world.registry.emplace<LightComponent>(e, light);
    ASSERT_TRUE(SceneSerializer::importComponentText(
        world, e, R"({"kestrixComponent": "light", "values": {"range": 12}, "note": "ignored"})"));
    EXPECT_EQ(world.registry.get<LightComponent>(e).range, 12.0f);
    EXPECT_EQ(world.registry.get<LightComponent>(e).intensity, 1.0f);
}

TEST_F(ComponentClipboard, TheMarkerTravelsAsAnEmptyObject)
{
    const entt::entity from = make("From");
    world.registry.emplace<InactiveComponent>(from);
    const std::string text = SceneSerializer::exportComponentText(world, from, "inactive");
    EXPECT_EQ(json::parse(text), json::parse(R"({"kestrixComponent": "inactive", "values": {}})"));
    const entt::entity to = make("To");
    EXPECT_TRUE(SceneSerializer::importComponentText(world, to, text));
    EXPECT_TRUE(world.registry.all_of<InactiveComponent>(to));
}

TEST_F(ComponentClipboard, CopiesThatCannotBeMadeAreEmpty)
{
    const entt::entity e = make("E");
    world.setEntityId(e, {4, 4});
    world.registry.emplace<PrefabInstanceComponent>(e).asset = {1, 2};
    world.registry.emplace<LightComponent>(e);
    for (const char* key : {"__name", "prefab", "lamp", "Light", "", "mesh"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(SceneSerializer::exportComponentText(world, e, key), "");
    }
    const entt::entity gone = make("Gone");
    world.registry.emplace<LightComponent>(gone);
    world.destroyEntity(gone);
    EXPECT_EQ(SceneSerializer::exportComponentText(world, gone, "light"), "");
}

TEST_F(ComponentClipboard, OnlyAcceptableTextIsRead)
{
    const struct {
        const char* text;
        const char* key; // what componentKeyOfText answers
    } cases[] = {
        {"just some words", ""},
        {"", ""},
        {R"({"kestrixComponent": "light", "values": {)", ""},
        {R"(kestrixComponent)", ""},
        {R"({"kestrixComponent": "light", "values": []})", ""},
        {R"({"kestrixComponent": "light", "values": 3})", ""},
        {R"({"kestrixComponent": "light"})", ""},
        {R"({"kestrixComponent": 9, "values": {}})", ""},
        {R"({"kestrixComponent": "prefab", "values": {}})", ""},
        {R"({"kestrixComponent": "__name", "values": {}})", ""},
        {R"({"kestrixComponent": "lamp", "values": {}})", ""},
        {R"(["kestrixComponent", "light"])", ""},
        {R"({"kestrixComponent": "light", "values": {}} // copied)", ""},
        {R"({"values": {"range": 2}, "kestrixComponent": "light", "extra": 1})", "light"},
        {R"({"kestrixComponent": "terrain", "values": {}})", "terrain"},
    };
    const entt::entity e = make("E");
    const json before = serializeComponents(world.registry, e);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SceneSerializer::componentKeyOfText(c.text), c.key);
        if (*c.key == '\0') {
            EXPECT_FALSE(SceneSerializer::importComponentText(world, e, c.text));
            EXPECT_EQ(serializeComponents(world.registry, e), before) << "a refused paste changed something";
        }
    }
    EXPECT_FALSE(log.any(KE::LogLevel::Warning)) << "refusals are silent";
}

TEST_F(ComponentClipboard, PastesThatCannotBeReadChangeNothing)
{
    const entt::entity e = make("E");
    LightComponent light;
    light.range = 3.0f;
    world.registry.emplace<LightComponent>(e, light);
    EXPECT_FALSE(SceneSerializer::importComponentText(
        world, e, R"({"kestrixComponent": "light", "values": {"visible": 1}})"));
    EXPECT_EQ(world.registry.get<LightComponent>(e).range, 3.0f);

    const entt::entity gone = make("Gone");
    world.destroyEntity(gone);
    EXPECT_FALSE(
        SceneSerializer::importComponentText(world, gone, R"({"kestrixComponent": "light", "values": {}})"));
}
