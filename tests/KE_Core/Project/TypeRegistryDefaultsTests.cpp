// Default values built from registered struct and enum definitions.

#include "Project/TypeRegistry.h"

#include <gtest/gtest.h>

namespace {

using KestrixCode::ContainerKind;
using KestrixCode::PinType;
using KestrixCode::Value;

KE::StructField field(const std::string& name, PinType type, const std::string& typeName = "")
{
    KE::StructField f;
    f.name = name;
    f.type = type;
    f.typeName = typeName;
    f.defaultValue.type = type;
    return f;
}

KE::StructField container(KE::StructField f, ContainerKind kind)
{
    f.isArray = true;
    f.container = kind;
    return f;
}

Value named(PinType type, const std::string& s)
{
    Value v;
    v.type = type;
    v.s = s;
    return v;
}

Value integer(int32_t i)
{
    Value v;
    v.type = PinType::Int;
    v.i = i;
    return v;
}

void registerColour()
{
    KE::EnumDef colour;
    colour.name = "Colour";
    colour.source = "Types/Colour.kasset";
    colour.entries = {{"Red", 10, {}}, {"Green", 20, {"Lime"}}, {"Blue", 30, {}}};
    KE::TypeRegistry::instance().registerEnum(colour);
}

class TypeDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KE::TypeRegistry::instance().clear();
        registerColour();
    }
    const KE::TypeRegistry& reg = KE::TypeRegistry::instance();
};

TEST_F(TypeDefaultsTest, ScalarEnumAndNestedStructFields)
{
    KE::StructDef inner;
    inner.name = "Inner";
    inner.source = "Types/Inner.kasset";
    inner.fields.push_back(field("hp", PinType::Int));
    inner.fields.back().defaultValue.i = 100;
    inner.fields.push_back(field("tint", PinType::Enum, "Types/Colour.kasset"));
    inner.fields.back().defaultValue.s = "Lime"; // a former name still resolves
    KE::TypeRegistry::instance().registerStruct(inner);

    KE::StructDef outer;
    outer.source = "Types/Outer.kasset";
    outer.fields.push_back(field("speed", PinType::Float));
    outer.fields.back().defaultValue.f = 2.5f;
    outer.fields.back().defaultValue.typeName = "junk";
    outer.fields.push_back(field("a", PinType::Struct, "Types/Inner.kasset"));
    outer.fields.push_back(field("b", PinType::Struct, "Types/Inner.kasset")); // siblings both expand
    outer.fields.push_back(field("gone", PinType::Enum, "Types/Colour.kasset"));
    outer.fields.back().defaultValue.s = "Purple";
    outer.fields.push_back(field("unknown", PinType::Enum, "Types/Nope.kasset"));
    outer.fields.back().defaultValue.s = "Red";
    KE::TypeRegistry::instance().registerStruct(outer);

    const Value v = reg.makeDefaultValue("Types/Outer.kasset");
    EXPECT_EQ(v.type, PinType::Struct);
    EXPECT_EQ(v.typeName, "Types/Outer.kasset");
    ASSERT_EQ(v.items.size(), 5u);
    EXPECT_EQ(v.items[0].f, 2.5f);
    EXPECT_EQ(v.items[0].typeName, "");
    for (int k : {1, 2}) {
        ASSERT_EQ(v.items[k].items.size(), 2u);
        EXPECT_EQ(v.items[k].typeName, "Types/Inner.kasset");
        EXPECT_EQ(v.items[k].items[0].i, 100);
        EXPECT_EQ(v.items[k].items[1].i, 20);
        EXPECT_EQ(v.items[k].items[1].s, "");
    }
    EXPECT_EQ(v.items[3].i, 10); // no such entry: the first entry's value
    EXPECT_EQ(v.items[4].i, 0);  // no such enum

    const Value unknown = reg.makeDefaultValue("Types/Missing.kasset");
    EXPECT_EQ(unknown.type, PinType::Struct);
    EXPECT_EQ(unknown.typeName, "Types/Missing.kasset");
    EXPECT_TRUE(unknown.items.empty());
}

TEST_F(TypeDefaultsTest, SelfContainingStructsStop)
{
    // Only a hand-edited file can hold this; building must still end.
    KE::StructDef loop;
    loop.source = "Types/Loop.kasset";
    loop.fields.push_back(field("n", PinType::Int));
    loop.fields.push_back(field("self", PinType::Struct, "Types/Loop.kasset"));
    loop.fields.push_back(
        container(field("many", PinType::Struct, "Types/Loop.kasset"), ContainerKind::Array));
    loop.fields.back().defaultValue.items.resize(2);
    KE::TypeRegistry::instance().registerStruct(loop);

    const Value v = reg.makeDefaultValue("Types/Loop.kasset");
    ASSERT_EQ(v.items.size(), 3u);
    EXPECT_EQ(v.items[1].typeName, "Types/Loop.kasset");
    EXPECT_TRUE(v.items[1].items.empty());
    ASSERT_EQ(v.items[2].items.size(), 2u);
    EXPECT_TRUE(v.items[2].items[0].items.empty());
}

TEST_F(TypeDefaultsTest, ContainerFields)
{
    KE::StructDef point;
    point.source = "Types/Point.kasset";
    point.fields.push_back(field("x", PinType::Float));
    point.fields.back().defaultValue.f = 1.0f;
    KE::TypeRegistry::instance().registerStruct(point);

    KE::StructField points =
        container(field("points", PinType::Struct, "Types/Point.kasset"), ContainerKind::None);
    points.defaultValue.items.resize(3);
    const Value structs = reg.makeFieldDefault(points);
    EXPECT_TRUE(structs.arr);
    EXPECT_EQ(structs.ctr, ContainerKind::Array);
    ASSERT_EQ(structs.items.size(), 3u);
    EXPECT_EQ(structs.items[2].items.at(0).f, 1.0f);

    KE::StructField colours =
        container(field("colours", PinType::Enum, "Types/Colour.kasset"), ContainerKind::Set);
    colours.defaultValue.items = {named(PinType::Enum, "Blue"), named(PinType::Enum, "Lime")};
    colours.defaultValue.items[0].arr = true; // stale flags are cleared
    const Value set = reg.makeFieldDefault(colours);
    EXPECT_EQ(set.ctr, ContainerKind::Set);
    EXPECT_EQ(set.keyType, PinType::String);
    ASSERT_EQ(set.items.size(), 2u);
    EXPECT_EQ(set.items[0].i, 30);
    EXPECT_EQ(set.items[0].s, "Blue");
    EXPECT_FALSE(set.items[0].arr);
    EXPECT_EQ(set.items[1].i, 20);
    EXPECT_EQ(set.items[1].typeName, "Types/Colour.kasset");

    // Enum keys to ints: a key naming no entry drops its pair; extra values go.
    KE::StructField map = container(field("scores", PinType::Int), ContainerKind::Map);
    map.keyType = PinType::Enum;
    map.keyTypeName = "Types/Colour.kasset";
    map.defaultValue.keys = {named(PinType::Enum, "Red"), named(PinType::Enum, "Gone"),
                             named(PinType::Enum, "Blue")};
    map.defaultValue.items = {integer(1), integer(2), integer(3), integer(4)};
    const Value m = reg.makeFieldDefault(map);
    EXPECT_EQ(m.ctr, ContainerKind::Map);
    EXPECT_EQ(m.keyType, PinType::Enum);
    EXPECT_EQ(m.keyTypeName, "Types/Colour.kasset");
    ASSERT_EQ(m.keys.size(), 2u);
    ASSERT_EQ(m.items.size(), 2u);
    EXPECT_EQ(m.keys[0].i, 10);
    EXPECT_EQ(m.keys[1].i, 30);
    EXPECT_EQ(m.items[0].i, 1);
    EXPECT_EQ(m.items[1].i, 3);

    // String keys: three keys, two values give two pairs.
    KE::StructField byName = container(field("byName", PinType::Int), ContainerKind::Map);
    byName.defaultValue.keys = {named(PinType::String, "a"), named(PinType::String, "b"),
                                named(PinType::String, "c")};
    byName.defaultValue.items = {integer(1), integer(2)};
    const Value pairs = reg.makeFieldDefault(byName);
    ASSERT_EQ(pairs.keys.size(), 2u);
    EXPECT_EQ(pairs.keys[1].s, "b");
    EXPECT_EQ(pairs.items.size(), 2u);
}

} // namespace
