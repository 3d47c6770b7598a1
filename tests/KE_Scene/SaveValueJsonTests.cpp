// Save values as JSON: the written form of every kind and reading back
// against an expected type, with defaults wherever the JSON does not fit.

#include "KestrixScene/EngineApi/SaveValueJson.h"

#include "Project/TypeRegistry.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using KestrixCode::ContainerKind;
using KestrixCode::PinType;
using KestrixCode::Value;
using nlohmann::json;
namespace save = KE::api::save;

const char* const kStats = "Types/Stats";

Value ofType(PinType type)
{
    Value v;
    v.type = type;
    return v;
}

Value ofFloat(float f)
{
    Value v = ofType(PinType::Float);
    v.f = f;
    return v;
}

Value ofDouble(double d)
{
    Value v = ofType(PinType::Double);
    v.d = d;
    return v;
}

Value container(PinType type, ContainerKind kind, std::vector<Value> items, std::vector<Value> keys = {})
{
    Value v = ofType(type);
    v.arr = true;
    v.ctr = kind;
    v.items = std::move(items);
    v.keys = std::move(keys);
    v.keyType = PinType::Int;
    return v;
}

KE::StructField field(PinType type, ContainerKind kind = ContainerKind::None, std::string typeName = "")
{
    KE::StructField f;
    f.type = type;
    f.isArray = kind != ContainerKind::None;
    f.container = kind;
    f.keyType = PinType::Int;
    f.typeName = std::move(typeName);
    return f;
}

// "Types/Stats": Health (Int, once called "HP" and before that "Life"),
// Tags (array of String), Pos (Vec3).
class SaveValueJsonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KE::TypeRegistry::instance().clear();
        KE::StructDef def;
        def.name = "Stats";
        def.source = kStats;
        KE::StructField health = field(PinType::Int);
        health.name = "Health";
        health.defaultValue = Value::ofInt(100);
        health.formerNames = {"Life", "HP"};
        KE::StructField tags = field(PinType::String, ContainerKind::Array);
        tags.name = "Tags";
        tags.defaultValue = container(PinType::String, ContainerKind::Array, {});
        KE::StructField pos = field(PinType::Vec3);
        pos.name = "Pos";
        pos.defaultValue = Value::ofVec3({0, 0, 0});
        def.fields = {health, tags, pos};
        KE::TypeRegistry::instance().registerStruct(def);
    }
    void TearDown() override { KE::TypeRegistry::instance().clear(); }

    static Value stats(int32_t health, std::vector<std::string> tags, glm::vec3 pos)
    {
        std::vector<Value> items;
        for (auto& t : tags)
            items.push_back(Value::ofString(t));
        Value v = KE::TypeRegistry::instance().makeDefaultValue(kStats);
        v.items[0] = Value::ofInt(health);
        v.items[1].items = std::move(items);
        v.items[2] = Value::ofVec3(pos);
        return v;
    }
};

TEST_F(SaveValueJsonTest, WrittenForms)
{
    Value enumValue = ofType(PinType::Enum);
    enumValue.i = 3;
    enumValue.s = "Third";
    enumValue.typeName = "Enums/Order";
    Value short_ = stats(5, {"a"}, {1, 2, 3});
    short_.items.resize(1); // fewer elements than fields: only the first are written
    Value unknown = ofType(PinType::Struct);
    unknown.typeName = "Types/Gone";
    unknown.items = {Value::ofInt(1)};
    const struct {
        const char* name;
        Value value;
        const char* text;
    } cases[] = {
        {"float widened", ofFloat(0.1f), "0.10000000149011612"},
        {"float nan", ofFloat(std::numeric_limits<float>::quiet_NaN()), "null"},
        {"double infinity", ofDouble(-std::numeric_limits<double>::infinity()), "null"},
        {"int", Value::ofInt(-7), "-7"},
        {"enum by number", enumValue, "3"},
        {"vec2", Value::ofVec2({1, 2.5f}), "[1.0,2.5]"},
        {"colour", ofType(PinType::Color), "[0.0,0.0,0.0,1.0]"},
        {"transform", ofType(PinType::Transform),
         R"({"pos":[0.0,0.0,0.0],"rot":[0.0,0.0,0.0],"scl":[1.0,1.0,1.0]})"},
        {"object never persisted", Value::ofRef(9), "null"},
        {"exec", ofType(PinType::Exec), "null"},
        {"array", container(PinType::Int, ContainerKind::Array, {Value::ofInt(1), Value::ofInt(2)}), "[1,2]"},
        {"map cut to pairs",
         container(PinType::Int, ContainerKind::Map, {Value::ofInt(10), Value::ofInt(20)},
                   {Value::ofInt(1), Value::ofInt(2), Value::ofInt(3)}),
         R"({"keys":[1,2],"values":[10,20]})"},
        {"struct by current names", stats(5, {"a"}, {1, 2, 3}),
         R"({"Health":5,"Pos":[1.0,2.0,3.0],"Tags":["a"],"__type":"Types/Stats"})"},
        {"struct short", short_, R"({"Health":5,"__type":"Types/Stats"})"},
        {"struct unregistered", unknown, R"({"__type":"Types/Gone"})"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(save::valueToJson(c.value).dump(), c.text) << c.name;
}

TEST_F(SaveValueJsonTest, ReadingFallsBackToDefaultsWhereTheJsonDoesNotFit)
{
    Value transform = ofType(PinType::Transform);
    transform.xform[0] = 1;
    transform.xform[1] = 2;
    transform.xform[2] = 3;
    Value enumValue = ofType(PinType::Enum);
    enumValue.i = 2;
    enumValue.typeName = "Enums/Order";
    const auto ints = [](std::initializer_list<int32_t> list) {
        std::vector<Value> out;
        for (int32_t i : list)
            out.push_back(Value::ofInt(i));
        return out;
    };
    Value intDefault = Value::ofInt(0);
    const struct {
        const char* name;
        KE::StructField field;
        const char* text;
        Value expected;
    } cases[] = {
        {"float nearest", field(PinType::Float), "0.10000000149011612", ofFloat(0.1f)},
        {"float from null", field(PinType::Float), "null", ofFloat(0)},
        {"int truncates", field(PinType::Int), "2.9", Value::ofInt(2)},
        {"int truncates toward zero", field(PinType::Int), "-2.9", Value::ofInt(-2)},
        {"int not from bool", field(PinType::Int), "true", intDefault},
        {"int saturates", field(PinType::Int), "1e20", Value::ofInt(std::numeric_limits<int32_t>::max())},
        {"int beyond 32 bits saturates", field(PinType::Int), "4294967301",
         Value::ofInt(std::numeric_limits<int32_t>::max())},
        {"bool not from number", field(PinType::Bool), "1", Value::ofBool(false)},
        {"string not from number", field(PinType::String), "5", Value::ofString("")},
        {"double", field(PinType::Double), "-1.5", ofDouble(-1.5)},
        {"enum by number", field(PinType::Enum, ContainerKind::None, "Enums/Order"), "2", enumValue},
        {"vec2 too short", field(PinType::Vec2), "[1]", Value::ofVec2({0, 0})},
        {"vec2 extra ignored", field(PinType::Vec2), "[1,2,3]", Value::ofVec2({1, 2})},
        {"vec3 bool and text components", field(PinType::Vec3), R"([true,2,"x"])", Value::ofVec3({1, 2, 0})},
        {"vec4 not an array", field(PinType::Vec4), R"({"x":1})", Value::ofVec4({0, 0, 0, 0})},
        {"colour default alpha", field(PinType::Color), "[1,2,3]", ofType(PinType::Color)},
        {"transform parts", field(PinType::Transform), R"({"pos":[1,2,3],"scl":[2,2]})", transform},
        {"transform not an object", field(PinType::Transform), "[1,2,3]", ofType(PinType::Transform)},
        {"object reads as none", field(PinType::Object), "5", Value::ofRef(0)},
        {"array from object", field(PinType::Int, ContainerKind::Array), R"({"a":1})",
         container(PinType::Int, ContainerKind::Array, {})},
        {"array elements", field(PinType::Int, ContainerKind::Array), R"([1,"x",3])",
         container(PinType::Int, ContainerKind::Array, ints({1, 0, 3}))},
        {"set keeps first", field(PinType::Int, ContainerKind::Set), "[3,1,3]",
         container(PinType::Int, ContainerKind::Set, ints({3, 1}))},
        {"map last duplicate wins", field(PinType::Int, ContainerKind::Map),
         R"({"keys":[1,2,1],"values":[10,20,30]})",
         container(PinType::Int, ContainerKind::Map, ints({30, 20}), ints({1, 2}))},
        {"map extra keys dropped", field(PinType::Int, ContainerKind::Map),
         R"({"keys":[1,2,3],"values":[10]})",
         container(PinType::Int, ContainerKind::Map, ints({10}), ints({1}))},
        {"map from array", field(PinType::Int, ContainerKind::Map), "[1,2]",
         container(PinType::Int, ContainerKind::Map, {})},
        {"map keys not an array", field(PinType::Int, ContainerKind::Map), R"({"keys":"x","values":[1]})",
         container(PinType::Int, ContainerKind::Map, {})},
        {"struct by current name", field(PinType::Struct, ContainerKind::None, kStats),
         R"({"Health":7,"Tags":["a","b"],"Pos":[1,2,3],"Extra":1})", stats(7, {"a", "b"}, {1, 2, 3})},
        {"struct by newest former name", field(PinType::Struct, ContainerKind::None, kStats),
         R"({"Life":5,"HP":6})", stats(6, {}, {0, 0, 0})},
        {"struct current name first", field(PinType::Struct, ContainerKind::None, kStats),
         R"({"HP":6,"Health":4})", stats(4, {}, {0, 0, 0})},
        {"struct damaged", field(PinType::Struct, ContainerKind::None, kStats), R"("garbage")",
         stats(100, {}, {0, 0, 0})},
    };
    for (const auto& c : cases) {
        const Value got = save::valueFromJson(json::parse(c.text), c.field);
        EXPECT_TRUE(KestrixCode::valuesEqual(got, c.expected))
            << c.name << ": " << save::valueToJson(got).dump();
        EXPECT_EQ(got.type, c.expected.type) << c.name;
        EXPECT_EQ(got.arr, c.expected.arr) << c.name;
        EXPECT_EQ(got.typeName, c.expected.typeName) << c.name;
    }
}

TEST_F(SaveValueJsonTest, NestedValuesSurviveATextRoundTrip)
{
    Value transform = ofType(PinType::Transform);
    transform.xform = {1.5f, -2, 3, 90, 0, 45, 2, 2, 0.5f};
    Value structs = container(PinType::Struct, ContainerKind::Array,
                              {stats(1, {"x"}, {1, 2, 3}), stats(-4, {}, {0.25f, 0, 0})});
    structs.typeName = kStats;
    const struct {
        Value value;
        KE::StructField field;
    } cases[] = {
        {transform, field(PinType::Transform)},
        {ofDouble(0.1), field(PinType::Double)},
        {structs, field(PinType::Struct, ContainerKind::Array, kStats)},
        {container(PinType::String, ContainerKind::Map, {Value::ofString("v")}, {Value::ofInt(4)}),
         field(PinType::String, ContainerKind::Map)},
    };
    for (const auto& c : cases) {
        const std::string text = save::valueToJson(c.value).dump();
        EXPECT_TRUE(KestrixCode::valuesEqual(save::valueFromJson(json::parse(text), c.field), c.value))
            << text;
    }
}

} // namespace
