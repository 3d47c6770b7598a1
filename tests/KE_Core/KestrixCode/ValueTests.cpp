#include "KestrixCode/KestrixCode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace KestrixCode;

namespace {

Value ofFloat(float f)
{
    Value v;
    v.f = f;
    return v;
}

Value ofDouble(double d)
{
    Value v;
    v.type = PinType::Double;
    v.d = d;
    return v;
}

Value ofEnum(int32_t i, const std::string& typeName)
{
    Value v;
    v.type = PinType::Enum;
    v.i = i;
    v.typeName = typeName;
    return v;
}

Value container(PinType type, ContainerKind kind, std::vector<Value> items)
{
    Value v;
    v.type = type;
    v.arr = true;
    v.ctr = kind == ContainerKind::Array ? ContainerKind::None : kind;
    v.items = std::move(items);
    return v;
}

Value ints(ContainerKind kind, std::initializer_list<int32_t> values)
{
    std::vector<Value> items;
    for (int32_t i : values)
        items.push_back(Value::ofInt(i));
    return container(PinType::Int, kind, std::move(items));
}

Value structOf(const std::string& typeName, std::vector<Value> fields)
{
    Value v;
    v.type = PinType::Struct;
    v.typeName = typeName;
    v.items = std::move(fields);
    return v;
}

} // namespace

TEST(KestrixCodeValue, DefaultIsAFloatZeroWithOpaqueBlackAndUnitScale)
{
    const Value v;
    EXPECT_EQ(v.type, PinType::Float);
    EXPECT_EQ(v.f, 0.0f);
    EXPECT_EQ(v.color, glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(v.xform[6], 1.0f);
    EXPECT_EQ(v.xform[8], 1.0f);
    EXPECT_EQ(v.keyType, PinType::String);
    EXPECT_EQ(effectiveContainer(v), ContainerKind::None);
    EXPECT_EQ(Value::ofRef(9).type, PinType::Object);
    EXPECT_EQ(Value::ofVec3({1, 2, 3}).vec3.z, 3.0f);
}

TEST(KestrixCodeValue, CopiesAreDeepAndMovesEmptyTheSource)
{
    Value a = ints(ContainerKind::Map, {1, 2});
    a.keys = {Value::ofString("x"), Value::ofString("y")};
    Value copy = a;
    copy.items[0].i = 99;
    copy.keys[0].s = "changed";
    EXPECT_EQ(a.items[0].i, 1);
    EXPECT_EQ(a.keys[0].s, "x");
    Value moved = std::move(copy);
    EXPECT_TRUE(copy.items.empty()); // NOLINT(bugprone-use-after-move): the move's contract
    EXPECT_TRUE(copy.keys.empty());  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(moved.items[0].i, 99);
    Value& self = a;
    a = self;
    EXPECT_EQ(a.items.size(), 2u);
}

TEST(KestrixCodeValue, ScalarEqualityLooksOnlyAtTheNamedSlot)
{
    Value a = Value::ofInt(3);
    Value b = Value::ofString("different");
    b.i = 3;
    EXPECT_TRUE(scalarValueEquals(a, b, PinType::Int)); // the type tag is not compared
    EXPECT_TRUE(scalarValueEquals(a, b, PinType::Enum));
    EXPECT_FALSE(scalarValueEquals(a, b, PinType::String));
    const Value nan = ofFloat(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FALSE(scalarValueEquals(nan, nan, PinType::Float));
    const Value s = structOf("S", {Value::ofInt(1)});
    EXPECT_FALSE(scalarValueEquals(s, s, PinType::Struct));
    EXPECT_FALSE(scalarValueEquals(a, a, PinType::Exec));
    Value t1, t2;
    t2.xform[8] = 2.0f;
    EXPECT_FALSE(scalarValueEquals(t1, t2, PinType::Transform));
    EXPECT_TRUE(scalarValueEquals(t1, t1, PinType::Color));
}

TEST(KestrixCodeValue, DeepEqualityRules)
{
    struct Case {
        const char* what;
        Value a;
        Value b;
        bool equal;
    };
    Value mapA = ints(ContainerKind::Map, {1, 2});
    mapA.keys = {Value::ofString("a"), Value::ofString("b")};
    Value mapB = mapA;
    mapB.keys[1].s = "c";
    Value mapKeyType = mapA;
    mapKeyType.keyType = PinType::Int;
    Value arrFlagOnly = ints(ContainerKind::Array, {1});
    Value explicitArray = arrFlagOnly;
    explicitArray.ctr = ContainerKind::Array;
    Value namedArrayA = ints(ContainerKind::Array, {});
    namedArrayA.typeName = "A";
    const Case cases[] = {
        {"arrays in another order", ints(ContainerKind::Array, {1, 2}), ints(ContainerKind::Array, {2, 1}),
         false},
        {"sets in another order", ints(ContainerKind::Set, {1, 2}), ints(ContainerKind::Set, {2, 1}), false},
        {"equal sets", ints(ContainerKind::Set, {1, 2}), ints(ContainerKind::Set, {1, 2}), true},
        {"array vs set", ints(ContainerKind::Array, {1}), ints(ContainerKind::Set, {1}), false},
        {"arr flag vs explicit Array kind", arrFlagOnly, explicitArray, true},
        {"empty containers, type names ignored", namedArrayA, ints(ContainerKind::Array, {}), true},
        {"maps with another key", mapA, mapB, false},
        {"maps with another key type", mapA, mapKeyType, false},
        {"NaN floats", ofFloat(NAN), ofFloat(NAN), false},
        {"Int vs Float", Value::ofInt(1), ofFloat(1.0f), false},
        {"structs of one type with equal fields", structOf("S", {Value::ofInt(1)}),
         structOf("S", {Value::ofInt(1)}), true},
        {"structs of another type", structOf("S", {}), structOf("T", {}), false},
        {"structs with another field count", structOf("S", {Value::ofInt(1)}), structOf("S", {}), false},
        {"enums of one type", ofEnum(2, "E"), ofEnum(2, "E"), true},
        {"enum type names are compared", ofEnum(2, "E"), ofEnum(2, ""), false},
        {"strings", Value::ofString("a"), Value::ofString("a"), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(valuesEqual(c.a, c.b), c.equal) << c.what;
}

TEST(KestrixCodeValue, TypesMatchOnShapeAndTypeNames)
{
    EXPECT_TRUE(valueTypesMatch(ofEnum(0, "A"), ofEnum(5, "")));
    EXPECT_FALSE(valueTypesMatch(ofEnum(0, "A"), ofEnum(0, "B")));
    EXPECT_TRUE(valueTypesMatch(structOf("S", {Value::ofInt(1)}), structOf("S", {})));
    EXPECT_FALSE(valueTypesMatch(ints(ContainerKind::Set, {}), ints(ContainerKind::Array, {})));
    Value intKeys = ints(ContainerKind::Map, {});
    intKeys.keyType = PinType::Int;
    EXPECT_FALSE(valueTypesMatch(intKeys, ints(ContainerKind::Map, {})));
    EXPECT_FALSE(valueTypesMatch(Value::ofInt(1), ofFloat(1.0f)));
}

TEST(KestrixCodeValue, SetDedupeKeepsFirstOccurrencesAndEveryStruct)
{
    Value set = ints(ContainerKind::Set, {3, 1, 3, 2});
    dedupeSetItems(set);
    ASSERT_EQ(set.items.size(), 3u);
    EXPECT_EQ(set.items[0].i, 3);
    EXPECT_EQ(set.items[1].i, 1);
    EXPECT_EQ(set.items[2].i, 2);

    Value structs = container(PinType::Struct, ContainerKind::Set, {structOf("S", {}), structOf("S", {})});
    dedupeSetItems(structs);
    EXPECT_EQ(structs.items.size(), 2u);
}

TEST(KestrixCodeValue, MapDedupeKeepsFirstPositionAndLastValueAndNeverReadsPastEitherList)
{
    Value map = ints(ContainerKind::Map, {1, 2, 3});
    map.keys = {Value::ofString("a"), Value::ofString("b"), Value::ofString("a")};
    dedupeMapKeys(map);
    ASSERT_EQ(map.keys.size(), 2u);
    ASSERT_EQ(map.items.size(), 2u);
    EXPECT_EQ(map.keys[0].s, "a");
    EXPECT_EQ(map.items[0].i, 3);
    EXPECT_EQ(map.items[1].i, 2);

    // A damaged map with more keys than values (or the reverse) ends up paired.
    Value moreKeys = ints(ContainerKind::Map, {1});
    moreKeys.keys = {Value::ofString("a"), Value::ofString("a"), Value::ofString("b")};
    dedupeMapKeys(moreKeys);
    ASSERT_EQ(moreKeys.keys.size(), 1u);
    ASSERT_EQ(moreKeys.items.size(), 1u);
    EXPECT_EQ(moreKeys.items[0].i, 1);
    Value moreValues = ints(ContainerKind::Map, {1, 2, 3});
    moreValues.keys = {Value::ofString("a")};
    dedupeMapKeys(moreValues);
    EXPECT_EQ(moreValues.keys.size(), 1u);
    EXPECT_EQ(moreValues.items.size(), 1u);
}

TEST(KestrixCodeValue, CoerceFollowsTheConversionTable)
{
    Value bTrue = Value::ofBool(true);
    Value vec4 = Value::ofVec4({1, 2, 3, 4});
    Value colour;
    colour.type = PinType::Color;
    colour.color = {0.5f, 0.25f, 0.125f, 0.75f};
    EXPECT_EQ(coerce(ofFloat(2.9f), PinType::Int).i, 2);
    EXPECT_EQ(coerce(ofFloat(-2.9f), PinType::Int).i, -2);
    EXPECT_EQ(coerce(ofFloat(NAN), PinType::Int).i, 0);
    EXPECT_EQ(coerce(ofFloat(1e20f), PinType::Int).i, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(coerce(ofDouble(-1e20), PinType::Enum).i, std::numeric_limits<int32_t>::min());
    EXPECT_EQ(coerce(ofDouble(1e300), PinType::Float).f, std::numeric_limits<float>::infinity());
    EXPECT_EQ(coerce(bTrue, PinType::Enum).i, 0);
    EXPECT_EQ(coerce(bTrue, PinType::Int).i, 1);
    EXPECT_EQ(coerce(bTrue, PinType::Double).d, 1.0);
    EXPECT_FALSE(coerce(ofEnum(3, "E"), PinType::Bool).b);
    EXPECT_EQ(coerce(ofEnum(3, "E"), PinType::Float).f, 3.0f);
    EXPECT_EQ(coerce(Value::ofInt(7), PinType::Enum).i, 7);
    EXPECT_TRUE(coerce(ofDouble(0.5), PinType::Bool).b);
    EXPECT_TRUE(coerce(Value::ofInt(-1), PinType::Bool).b);
    EXPECT_EQ(coerce(Value::ofVec3({1, 2, 3}), PinType::Color).color, glm::vec4(1, 2, 3, 1));
    EXPECT_EQ(coerce(Value::ofVec3({1, 2, 3}), PinType::Vec4).vec4, glm::vec4(1, 2, 3, 0));
    EXPECT_EQ(coerce(vec4, PinType::Vec3).vec3, glm::vec3(1, 2, 3));
    EXPECT_EQ(coerce(vec4, PinType::Color).color, vec4.vec4);
    EXPECT_EQ(coerce(colour, PinType::Vec3).vec3, glm::vec3(0.5f, 0.25f, 0.125f));
    EXPECT_EQ(coerce(colour, PinType::Vec4).vec4, colour.color);
    EXPECT_EQ(coerce(ofFloat(5.0f), PinType::Color).color, glm::vec4(0, 0, 0, 1));
    EXPECT_EQ(coerce(Value::ofVec2({1, 2}), PinType::Vec3).vec3, glm::vec3(0));

    const Value text = coerce(Value::ofInt(5), PinType::String);
    EXPECT_EQ(text.type, PinType::String);
    EXPECT_TRUE(text.s.empty());
    const Value enumFromInt = coerce(Value::ofInt(5), PinType::Enum);
    EXPECT_TRUE(enumFromInt.typeName.empty());

    const Value array = ints(ContainerKind::Array, {4, 5});
    EXPECT_TRUE(valuesEqual(coerce(array, PinType::Int), array));
    Value moved = coerce(Value(array), PinType::Float);
    EXPECT_TRUE(valuesEqual(moved, array));
    EXPECT_EQ(coerce(Value::ofInt(2), PinType::Float).f, 2.0f);
}
