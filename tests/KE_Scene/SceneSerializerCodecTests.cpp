#include "SceneSerializerTestSupport.h"

#include "SceneSerializer/SceneDocument.h"
#include "SceneSerializer/SceneValues.h"

using ke::test::SceneTest;
using json = nlohmann::json;

namespace {

class ComponentCodecs : public SceneTest {
protected:
    // Reads one components object onto a fresh entity of a plain registry.
    entt::entity read(const json& components)
    {
        const entt::entity e = reg.create();
        applyComponents(reg, e, components);
        return e;
    }
    entt::registry reg;
};

} // namespace

TEST_F(ComponentCodecs, VectorsOfTheWrongLengthKeepTheirStartingValues)
{
    const entt::entity e = read(json::parse(R"({
        "transform": {"position": [1, 2], "rotation": [true, 0, 2.5], "scale": [2, 2, 2, 2]},
        "transform2d": {"position": [1, 2, 3], "rotation": true, "scale": "big"}})"));
    const auto& t = reg.get<TransformComponent>(e);
    EXPECT_EQ(t.position, glm::vec3(0.0f));
    EXPECT_EQ(t.rotation, glm::vec3(1.0f, 0.0f, 2.5f));
    EXPECT_EQ(t.scale, glm::vec3(1.0f));
    const auto& t2 = reg.get<Transform2DComponent>(e);
    EXPECT_EQ(t2.position, glm::vec2(0.0f));
    EXPECT_EQ(t2.rotation, 1.0f);
    EXPECT_EQ(t2.scale, glm::vec2(1.0f));
}

TEST_F(ComponentCodecs, MeshNumbersAreCutToTheFieldAndMissingKeysKeepDefaults)
{
    const auto& wide = reg.get<MeshComponent>(read(json{{"mesh", {{"lodBias", 300}}}}));
    EXPECT_EQ(wide.lodBias, 44);
    EXPECT_TRUE(wide.visible && wide.castsShadow && wide.receivesShadow);
    EXPECT_TRUE(wide.asset.isNull());
    EXPECT_EQ(reg.get<MeshComponent>(read(json{{"mesh", {{"lodBias", 3.9}}}})).lodBias, 3);
    EXPECT_EQ(reg.get<MeshComponent>(read(json{{"mesh", {{"lodBias", true}}}})).lodBias, 1);
    // The legacy material id rule is not a mesh rule.
    EXPECT_EQ(reg.get<MeshComponent>(read(json{{"mesh", {{"asset", {1024, 1}}}}})).asset,
              (KE::UUID{1024, 1}));
}

TEST_F(ComponentCodecs, MaterialListsKeepSlotPlacesAndLegacyIds)
{
    const auto& m = reg.get<MaterialComponent>(read(json::parse(R"({"material": {
        "asset": [1024, 1],
        "slotOverrides": [[1024, 1], "x", [5, 6], [1024, 2], [1]],
        "paramOverrides": [{"name": "", "value": [1, 1, 1, 1]}, {"name": "Tint", "value": [0.5]},
                           {"name": "Glow", "value": 3}, {"name": "Wide", "value": [1, 2, 3, 4, 5]}]}})")));
    EXPECT_EQ(m.asset, (KE::UUID{1536, 1}));
    EXPECT_EQ(m.slotOverrides, (std::vector<KE::UUID>{{1536, 1}, {}, {5, 6}, {1024, 2}, {}}));
    ASSERT_EQ(m.paramOverrides.size(), 3u);
    EXPECT_EQ(m.paramOverrides[0].name, "Tint");
    EXPECT_EQ(m.paramOverrides[0].value, glm::vec4(0.5f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(m.paramOverrides[1].value, glm::vec4(0.0f));
    EXPECT_EQ(m.paramOverrides[2].value, glm::vec4(1.0f, 2.0f, 3.0f, 4.0f));

    // Lists of another type are skipped.
    const auto& odd =
        reg.get<MaterialComponent>(read(json{{"material", {{"slotOverrides", 3}, {"paramOverrides", "x"}}}}));
    EXPECT_TRUE(odd.slotOverrides.empty() && odd.paramOverrides.empty());
}

TEST_F(ComponentCodecs, ReadingReplacesAComponentWholeRunTimeStateIncluded)
{
    const entt::entity e = reg.create();
    TransformComponent old;
    old.position = {5.0f, 5.0f, 5.0f};
    old.dirty = false;
    old.localCacheValid = true;
    reg.emplace<TransformComponent>(e, old);
    reg.emplace<MeshComponent>(e).assetChanged = false;
    reg.emplace<InactiveComponent>(e);
    applyComponents(reg, e, json{{"transform", {{"scale", {2, 2, 2}}}}});
    const auto& t = reg.get<TransformComponent>(e);
    EXPECT_EQ(t.position, glm::vec3(0.0f));
    EXPECT_TRUE(t.dirty);
    EXPECT_FALSE(t.localCacheValid);
    // Absent keys leave components alone; nothing is ever removed.
    EXPECT_FALSE(reg.get<MeshComponent>(e).assetChanged);
    EXPECT_TRUE(reg.all_of<InactiveComponent>(e));
}

TEST_F(ComponentCodecs, InactiveCountsByPresenceAndTheNameKeyIsIgnored)
{
    for (const json& value : {json(false), json(nullptr), json(0), json::object()})
        EXPECT_TRUE(reg.all_of<InactiveComponent>(read(json{{"inactive", value}}))) << value.dump();
    const entt::entity named = read(json{{"__name", "X"}});
    EXPECT_EQ(serializeComponents(reg, named), json());
    EXPECT_EQ(log.count("unknown component"), 0);
}

TEST_F(ComponentCodecs, UnknownKeysAreReportedOnceAndDropped)
{
    read(json{{"zzTestUnknownA", json::object()}, {"transform", json::object()}});
    const entt::entity second = read(json{{"zzTestUnknownA", 1}, {"zzTestUnknownB", 2}});
    EXPECT_EQ(
        log.count(KE::Log::Cat::Serialize, KE::LogLevel::Warning,
                  "Scene contains unknown component 'zzTestUnknownA' — it is being dropped on load (scene "
                  "written by a newer build, or a save/load mismatch)"),
        1);
    EXPECT_EQ(log.count("'zzTestUnknownB'"), 1);
    EXPECT_EQ(serializeComponents(reg, second), json());
}

TEST(SceneKeys, TheFortySixComponentKeysAndTheNameAreKnown)
{
    EXPECT_EQ(componentCodecs().size(), 46u);
    for (const ComponentCodec& codec : componentCodecs())
        EXPECT_TRUE(SceneSerializer::isKnownComponentKey(codec.key)) << codec.key;
    EXPECT_EQ(std::string(componentCodecs().front().key), "transform");
    EXPECT_EQ(std::string(componentCodecs().back().key), "inactive");
    EXPECT_TRUE(SceneSerializer::isKnownComponentKey("__name"));
    EXPECT_TRUE(SceneSerializer::isKnownComponentKey("cameraRig"));
    EXPECT_FALSE(SceneSerializer::isKnownComponentKey("camerarig"));
    EXPECT_FALSE(SceneSerializer::isKnownComponentKey("name"));
}

TEST(SceneRecords, KeysAndReferencesReadEveryStoredForm)
{
    EXPECT_EQ(entityKeyOf(json{{"uuid", {5, 6}}, {"id", 7}}), (KE::UUID{5, 6}));
    EXPECT_EQ(entityKeyOf(json{{"uuid", "5-6"}}), KE::UUID{});
    EXPECT_EQ(entityKeyOf(json{{"id", 7}}), (KE::UUID{0, 7}));
    EXPECT_EQ(entityKeyOf(json{{"name", "x"}}), KE::UUID{});
    EXPECT_THROW(entityKeyOf(json{{"uuid", {"a", 1}}}), json::type_error);

    KE::UUID ref;
    EXPECT_TRUE(entityRefOf(json(7u), ref));
    EXPECT_EQ(ref, (KE::UUID{0, 7}));
    EXPECT_TRUE(entityRefOf(json{1, 2}, ref));
    EXPECT_EQ(ref, (KE::UUID{1, 2}));
    for (const json& none : {json(4294967295u), json(-1), json(1.5), json(nullptr), json("7"), json{0, 0},
                             json{1, 2, 3}, json::object()})
        EXPECT_FALSE(entityRefOf(none, ref)) << none.dump();
}

TEST(SceneValues, Base64FollowsTheStandardAndDecodesLeniently)
{
    const auto encode = [](const std::string& s) {
        return SceneSerializer::encodeBase64(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    };
    const auto decode = [](const std::string& s) {
        const std::vector<uint8_t> bytes = SceneSerializer::decodeBase64(s);
        return std::string(bytes.begin(), bytes.end());
    };
    EXPECT_EQ(encode(""), "");
    EXPECT_EQ(encode("f"), "Zg==");
    EXPECT_EQ(encode("fo"), "Zm8=");
    EXPECT_EQ(encode("foo"), "Zm9v");
    EXPECT_EQ(encode("foobar"), "Zm9vYmFy");
    EXPECT_EQ(encode("\xff\xfe\xfd"), "//79");
    EXPECT_EQ(decode("Zm9vYmFy"), "foobar");
    EXPECT_EQ(decode("Zm8"), "fo");
    EXPECT_EQ(decode("Zm\n9v\r\nYm Fy"), "foobar");
    EXPECT_EQ(decode("Zg==Zm9v"), "f");
    EXPECT_EQ(decode(""), "");

    std::string long_(200, '\0');
    for (size_t i = 0; i < long_.size(); ++i)
        long_[i] = static_cast<char>(i * 7);
    std::string wrapped = encode(long_);
    for (size_t at = 76; at < wrapped.size(); at += 77)
        wrapped.insert(at, "\n");
    EXPECT_EQ(decode(wrapped), long_);
}

TEST(SceneValues, FloatsReadFromNumbersBooleansAndNull)
{
    EXPECT_EQ(jsonToFloat(json(2)), 2.0f);
    EXPECT_EQ(jsonToFloat(json(true)), 1.0f);
    EXPECT_TRUE(std::isnan(jsonToFloat(json(nullptr))));
    EXPECT_THROW(jsonToFloat(json("1")), json::type_error);
    EXPECT_EQ(jsonToVec3(json{true, 0, 2.5}, glm::vec3(9.0f)), glm::vec3(1.0f, 0.0f, 2.5f));
    EXPECT_EQ(jsonToVec3(json{1, 2}, glm::vec3(9.0f)), glm::vec3(9.0f));
    EXPECT_EQ(jsonToVec3(json("1,2,3"), glm::vec3(9.0f)), glm::vec3(9.0f));
    EXPECT_EQ(jsonToVec4(json{1, 2, 3, 4}, glm::vec4(0.0f)), glm::vec4(1.0f, 2.0f, 3.0f, 4.0f));
    EXPECT_THROW(jsonToVec3(json{1, "2", 3}, glm::vec3(0.0f)), json::type_error);
}
