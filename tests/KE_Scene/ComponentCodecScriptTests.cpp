// Stored forms of scripts with typed properties, save-state switches,
// streaming modes and the inactive marker.

#include "StoredFormTestSupport.h"

#include "KestrixScene/Components/CoreComponents.h"
#include "KestrixScene/Components/ScriptComponents.h"
#include "KestrixScene/Components/StreamingComponents.h"

using ke::test::StoredFormCase;

namespace {

class ScriptCodecs : public ke::test::StoredFormTest {};

} // namespace

TEST_F(ScriptCodecs, StoredFormsRoundTrip)
{
    const char* everyKey = R"({
        "script": {"asset": [4, 5], "moduleName": "Door", "enabled": false, "properties": {
            "": {"type": "string", "value": ""},
            "speed": {"type": "float", "value": 0.1},
            "count": {"type": "int", "value": -3},
            "open": {"type": "bool", "value": true},
            "label": {"type": "string", "value": "Tür"}}},
        "saveState": {"enabled": false, "saveTransform": false, "saveVisibility": false, "saveScriptVars": false},
        "streaming": {"mode": 0},
        "inactive": {}})";
    const StoredFormCase cases[] = {
        {"empty objects give the initial values", R"({"script": {}, "saveState": {}, "streaming": {}})",
         R"({"script": {"asset": [0, 0], "moduleName": "", "enabled": true, "properties": {}},
             "saveState": {"enabled": true, "saveTransform": true, "saveVisibility": true, "saveScriptVars": true},
             "streaming": {"mode": 1}})"},
        {"every key is read and written", everyKey, everyKey},
        {"unknown, differently cased and missing tags read as floats; missing values as the type's zero",
         R"({"script": {"properties": {"a": {"type": "Int", "value": 2}, "b": {"type": "vector", "value": 1},
             "c": {"value": 3}, "d": {"type": "int"}, "e": {"type": "bool"}, "f": {"type": "string"},
             "g": {}}}})",
         R"({"script": {"asset": [0, 0], "moduleName": "", "enabled": true, "properties": {
             "a": {"type": "float", "value": 2.0}, "b": {"type": "float", "value": 1.0},
             "c": {"type": "float", "value": 3.0}, "d": {"type": "int", "value": 0},
             "e": {"type": "bool", "value": false}, "f": {"type": "string", "value": ""},
             "g": {"type": "float", "value": 0.0}}}})"},
        {"integers are cut toward zero; assets of the wrong shape are null; properties of another type are "
         "none",
         R"({"script": {"asset": [1, 2, 3], "properties": [1]}, "transform2d": {}})",
         R"({"script": {"asset": [0, 0], "moduleName": "", "enabled": true, "properties": {}},
             "transform2d": {"position": [0.0, 0.0], "rotation": 0.0, "scale": [1.0, 1.0]}})"},
        {"an int property holding 2.7 reads 2", R"({"script": {"asset": "x",
             "properties": {"n": {"type": "int", "value": 2.7}, "m": {"type": "int", "value": -2.7}}}})",
         R"({"script": {"asset": [0, 0], "moduleName": "", "enabled": true, "properties": {
             "n": {"type": "int", "value": 2}, "m": {"type": "int", "value": -2}}}})"},
        {"any non-zero mode is resident", R"({"streaming": {"mode": 7}})", R"({"streaming": {"mode": 1}})"},
        {"a mode of 0.7 is auto", R"({"streaming": {"mode": 0.7}})", R"({"streaming": {"mode": 0}})"},
        {"a mode of 2^32 is not auto", R"({"streaming": {"mode": 4294967296}})",
         R"({"streaming": {"mode": 1}})"},
        {"streaming true is resident", R"({"streaming": true})", R"({"streaming": {"mode": 1}})"},
        {"inactive counts by its presence", R"({"inactive": false})", R"({"inactive": {}})"},
        {"inactive null counts as well", R"({"inactive": null})", R"({"inactive": {}})"},
    };
    checkCases(cases);
    // The stored integers are signed.
    const json out = written(read(R"({"script": {"properties": {"n": {"type": "int", "value": 5}}},
                                       "streaming": {}})"));
    EXPECT_TRUE(out["script"]["properties"]["n"]["value"].is_number_integer());
    EXPECT_FALSE(out["script"]["properties"]["n"]["value"].is_number_unsigned());
    EXPECT_FALSE(out["streaming"]["mode"].is_number_unsigned());
}

TEST_F(ScriptCodecs, FloatPropertiesKeepTheirExactValue)
{
    const entt::entity e = reg.create();
    ScriptComponent script;
    ScriptPropValue p;
    p.floatValue = 0.1f;
    script.properties["x"] = p;
    reg.emplace<ScriptComponent>(e, script);
    for (const json& stored : {throughText(written(e)), throughCbor(written(e))}) {
        const entt::entity back = read(stored);
        EXPECT_EQ(reg.get<ScriptComponent>(back).properties.at("x").floatValue, 0.1f);
    }
}

TEST_F(ScriptCodecs, APropertyOfAnUnknownTypeIsDroppedNotFatal)
{
    // The writer stores null for a type it does not know; the scene must
    // still load, with that one property left out.
    const entt::entity e = reg.create();
    ScriptComponent script;
    ScriptPropValue bad;
    bad.type = static_cast<ScriptPropType>(9);
    script.properties["bad"] = bad;
    ScriptPropValue good;
    good.type = ScriptPropType::Bool;
    good.boolValue = true;
    script.properties["good"] = good;
    reg.emplace<ScriptComponent>(e, script);
    const json out = written(e);
    EXPECT_TRUE(out["script"]["properties"]["bad"].is_null());

    const entt::entity back = read(throughCbor(out));
    const auto& props = reg.get<ScriptComponent>(back).properties;
    EXPECT_EQ(props.count("bad"), 0u);
    ASSERT_EQ(props.count("good"), 1u);
    EXPECT_TRUE(props.at("good").boolValue);
}

TEST_F(ScriptCodecs, ReadingReplacesPropertiesWholeAndInactiveOnlyAdds)
{
    const entt::entity e = reg.create();
    ScriptComponent old;
    old.properties["old"] = ScriptPropValue{};
    reg.emplace<ScriptComponent>(e, old);
    reg.emplace<InactiveComponent>(e);
    applyComponents(reg, e, json::parse(R"({"script": {"properties": {"new": {"value": 1}}}})"));
    const auto& props = reg.get<ScriptComponent>(e).properties;
    EXPECT_EQ(props.size(), 1u);
    EXPECT_EQ(props.count("new"), 1u);
    EXPECT_TRUE(reg.all_of<InactiveComponent>(e));
}

TEST_F(ScriptCodecs, WrongValueTypesRaiseTheTypeError)
{
    checkTypeErrors({
        R"({"script": []})",
        R"({"script": {"moduleName": 3}})",
        R"({"script": {"enabled": "yes"}})",
        R"({"script": {"properties": {"p": 3}}})",
        R"({"script": {"properties": {"p": {"type": 1}}}})",
        R"({"script": {"properties": {"p": {"type": "bool", "value": 1}}}})",
        R"({"script": {"properties": {"p": {"type": "other", "value": "x"}}}})",
        R"({"script": {"asset": ["a", "b"]}})",
        R"({"saveState": {"enabled": 1}})",
        R"({"saveState": 0})",
        R"({"streaming": {"mode": "auto"}})",
    });
}
