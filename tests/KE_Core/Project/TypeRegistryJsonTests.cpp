// Struct and enum definition texts: exact written form, round trips of every
// pin type and container kind, the lenient and the failing readings.

#include "LogCapture.h"
#include "Project/TypeRegistry.h"

#include <gtest/gtest.h>

#include <string>

using KestrixCode::ContainerKind;
using KestrixCode::PinType;
using KestrixCode::Value;

namespace {

Value scalar(PinType type)
{
    Value v;
    v.type = type;
    return v;
}

Value intValue(int32_t i)
{
    Value v = scalar(PinType::Int);
    v.i = i;
    return v;
}

Value stringValue(PinType type, const std::string& s)
{
    Value v = scalar(type);
    v.s = s;
    return v;
}

KE::StructField field(const std::string& name, PinType type)
{
    KE::StructField f;
    f.name = name;
    f.type = type;
    f.defaultValue.type = type;
    return f;
}

KE::StructDef parseStruct(const std::string& text)
{
    KE::StructDef def;
    EXPECT_TRUE(KE::TypeRegistry::structFromJson(text, def)) << text;
    return def;
}

// One struct field holding every pin type and container kind with defaults.
KE::StructDef everyKindOfField()
{
    KE::StructDef def;
    def.fields.push_back(field("f", PinType::Float));
    def.fields.back().defaultValue.f = 0.1f;
    def.fields.push_back(field("b", PinType::Bool));
    def.fields.back().defaultValue.b = true;
    def.fields.push_back(field("i", PinType::Int));
    def.fields.back().defaultValue.i = -7;
    def.fields.push_back(field("s", PinType::String));
    def.fields.back().defaultValue.s = "h\xc3\xa9llo";
    def.fields.push_back(field("v2", PinType::Vec2));
    def.fields.back().defaultValue.vec2 = {1.0f, 2.0f};
    def.fields.push_back(field("c", PinType::Color));
    def.fields.back().defaultValue.color = {0.25f, 0.5f, 0.75f, 0.0f};
    def.fields.push_back(field("o", PinType::Object));
    def.fields.push_back(field("t", PinType::Transform));
    def.fields.back().defaultValue.xform = {1, 2, 3, 0, 90, 0, 2, 2, 2};
    def.fields.push_back(field("e", PinType::Enum));
    def.fields.back().typeName = "Types/Colour.kasset";
    def.fields.back().defaultValue.s = "Red";
    def.fields.push_back(field("st", PinType::Struct));
    def.fields.back().typeName = "Types/Inner.kasset";
    def.fields.push_back(field("v3", PinType::Vec3));
    def.fields.back().defaultValue.vec3 = {1.0f, -2.0f, 3.5f};
    def.fields.push_back(field("v4", PinType::Vec4));
    def.fields.back().defaultValue.vec4 = {1.0f, 2.0f, 3.0f, 4.0f};
    def.fields.push_back(field("d", PinType::Double));
    def.fields.back().defaultValue.d = 0.1;

    KE::StructField arr = field("arr", PinType::Int);
    arr.isArray = true;
    arr.defaultValue.arr = true;
    arr.defaultValue.items = {intValue(1), intValue(2), intValue(3)};
    arr.formerNames = {"list", "arr", "", "list", "f", "older"};
    def.fields.push_back(arr);

    KE::StructField set = field("set", PinType::String);
    set.isArray = true;
    set.container = ContainerKind::Set;
    set.defaultValue.items = {stringValue(PinType::String, "a"), stringValue(PinType::String, "b")};
    def.fields.push_back(set);

    KE::StructField map = field("map", PinType::Float);
    map.isArray = true;
    map.container = ContainerKind::Map;
    map.keyType = PinType::Enum;
    map.keyTypeName = "Types/Colour.kasset";
    Value one = scalar(PinType::Float);
    one.f = 1.5f;
    Value two = scalar(PinType::Float);
    two.f = 2.5f;
    map.defaultValue.items = {one, two};
    map.defaultValue.keys = {stringValue(PinType::Enum, "Red"), stringValue(PinType::Enum, "Blue")};
    def.fields.push_back(map);

    KE::StructField structs = field("structs", PinType::Struct);
    structs.isArray = true;
    structs.typeName = "Types/Inner.kasset";
    structs.defaultValue.items = {scalar(PinType::Struct), scalar(PinType::Struct), scalar(PinType::Struct)};
    def.fields.push_back(structs);
    return def;
}

} // namespace

TEST(TypeRegistryJsonTest, StructTextHasSortedKeysTwoSpaceIndentAndWidenedFloats)
{
    KE::StructDef def;
    def.fields.push_back(field("speed", PinType::Float));
    def.fields.back().defaultValue.f = 0.1f;
    EXPECT_EQ(KE::TypeRegistry::structToJson(def), "{\n"
                                                   "  \"fields\": [\n"
                                                   "    {\n"
                                                   "      \"default\": 0.10000000149011612,\n"
                                                   "      \"isArray\": false,\n"
                                                   "      \"name\": \"speed\",\n"
                                                   "      \"type\": 1,\n"
                                                   "      \"typeName\": \"\"\n"
                                                   "    }\n"
                                                   "  ]\n"
                                                   "}");
}

TEST(TypeRegistryJsonTest, StructRoundTripKeepsEveryKindOfField)
{
    const KE::StructDef def = everyKindOfField();
    const std::string text = KE::TypeRegistry::structToJson(def);
    KE::StructDef back = parseStruct(text);
    EXPECT_EQ(KE::TypeRegistry::structToJson(back), text);
    ASSERT_EQ(back.fields.size(), def.fields.size());

    const auto& f = back.fields;
    EXPECT_EQ(f[0].defaultValue.f, 0.1f);
    EXPECT_TRUE(f[1].defaultValue.b);
    EXPECT_EQ(f[2].defaultValue.i, -7);
    EXPECT_EQ(f[3].defaultValue.s, "h\xc3\xa9llo");
    EXPECT_EQ(f[5].defaultValue.color.a, 0.0f); // a stored zero alpha stays zero
    EXPECT_EQ(f[7].defaultValue.xform[4], 90.0f);
    EXPECT_EQ(f[7].defaultValue.xform[8], 2.0f);
    EXPECT_EQ(f[8].typeName, "Types/Colour.kasset");
    EXPECT_EQ(f[8].defaultValue.s, "Red");
    EXPECT_EQ(f[8].defaultValue.type, PinType::Enum);
    EXPECT_EQ(f[12].defaultValue.d, 0.1);

    // Former names: own name, empty, repeats and other fields' names are not written.
    EXPECT_EQ(f[13].formerNames, (std::vector<std::string>{"list", "older"}));
    ASSERT_EQ(f[13].defaultValue.items.size(), 3u);
    EXPECT_EQ(f[13].defaultValue.items[2].i, 3);
    EXPECT_EQ(f[13].defaultValue.ctr, ContainerKind::Array);

    EXPECT_TRUE(f[14].isArray);
    EXPECT_EQ(f[14].container, ContainerKind::Set);
    EXPECT_NE(text.find("\"container\": 2"), std::string::npos);

    const KE::StructField& map = f[15];
    EXPECT_EQ(map.keyType, PinType::Enum);
    ASSERT_EQ(map.defaultValue.keys.size(), 2u);
    EXPECT_EQ(map.defaultValue.keys[1].s, "Blue");
    EXPECT_EQ(map.defaultValue.keys[1].type, PinType::Enum);
    EXPECT_EQ(map.defaultValue.keys[1].typeName, "Types/Colour.kasset");
    ASSERT_EQ(map.defaultValue.items.size(), 2u);
    EXPECT_EQ(map.defaultValue.items[1].f, 2.5f);

    // Struct fields and struct containers never carry "default" in the text.
    EXPECT_TRUE(f[16].defaultValue.items.empty());
    EXPECT_EQ(text.find("\"keyType\""), text.rfind("\"keyType\"")); // maps only
}

TEST(TypeRegistryJsonTest, StructReadingFillsDefaultsAndToleratesOddValues)
{
    struct Case {
        const char* text;
        void (*check)(const KE::StructDef&);
    };
    const Case cases[] = {
        {R"({"fields":[{"name":"x"}]})",
         [](const KE::StructDef& d) {
             ASSERT_EQ(d.fields.size(), 1u);
             EXPECT_EQ(d.fields[0].type, PinType::Float);
             EXPECT_FALSE(d.fields[0].isArray);
             EXPECT_EQ(d.fields[0].keyType, PinType::String);
         }},
        {R"({"fields":[{"name":"v","type":11,"default":[1,2]}]})",
         [](const KE::StructDef& d) { EXPECT_EQ(d.fields[0].defaultValue.vec3, glm::vec3(0.0f)); }},
        {R"({"fields":[{"name":"v","type":11,"default":[1,2,3,4]}]})",
         [](const KE::StructDef& d) { EXPECT_EQ(d.fields[0].defaultValue.vec3, glm::vec3(1, 2, 3)); }},
        {R"({"fields":[{"name":"v","type":11,"default":[1,"2",3]}]})",
         [](const KE::StructDef& d) { EXPECT_EQ(d.fields[0].defaultValue.vec3, glm::vec3(0.0f)); }},
        {R"({"fields":[{"name":"t","type":8,"default":{"pos":[1,2,3]}}]})",
         [](const KE::StructDef& d) {
             const auto& x = d.fields[0].defaultValue.xform;
             EXPECT_EQ((std::array<float, 9>{1, 2, 3, 0, 0, 0, 1, 1, 1}), x);
         }},
        {R"({"fields":[{"name":"c","type":6,"default":"red"}]})",
         [](const KE::StructDef& d) { EXPECT_EQ(d.fields[0].defaultValue.color, glm::vec4(0, 0, 0, 1)); }},
        {R"({"fields":[{"name":"i","type":3,"default":-2.9}, {"name":"b","type":2,"default":1}]})",
         [](const KE::StructDef& d) {
             EXPECT_EQ(d.fields[0].defaultValue.i, -2);
             EXPECT_FALSE(d.fields[1].defaultValue.b); // a number is no boolean
             EXPECT_EQ(d.fields[1].defaultValue.type, PinType::Bool);
         }},
        {R"({"fields":[{"name":"s","type":4,"container":2,"isArray":false}]})",
         [](const KE::StructDef& d) {
             EXPECT_TRUE(d.fields[0].isArray);
             EXPECT_EQ(d.fields[0].container, ContainerKind::Set);
             EXPECT_TRUE(d.fields[0].defaultValue.arr);
             EXPECT_EQ(d.fields[0].defaultValue.ctr, ContainerKind::Set);
         }},
        {R"({"fields":[1,"a",null,{"name":""},{"type":2},{"name":"kept","type":2.7}]})",
         [](const KE::StructDef& d) {
             ASSERT_EQ(d.fields.size(), 1u);
             EXPECT_EQ(d.fields[0].name, "kept");
             EXPECT_EQ(d.fields[0].type, PinType::Bool);
         }},
        {R"({"fields":[{"name":"m","type":3,"container":3,"keyType":9,"keyTypeName":"E.kasset",
             "keys":["A","B",7],"default":[1,2]}]})",
         [](const KE::StructDef& d) {
             const Value& v = d.fields[0].defaultValue;
             ASSERT_EQ(v.keys.size(), 3u);
             EXPECT_EQ(v.keys[0].s, "A");
             EXPECT_EQ(v.keys[0].typeName, "E.kasset");
             EXPECT_EQ(v.keys[2].s, ""); // a number is no entry name
             ASSERT_EQ(v.items.size(), 2u);
             EXPECT_EQ(v.items[1].i, 2);
         }},
        {R"({"fields":[{"name":"m","type":3,"container":3,"keys":["A"]}]})",
         [](const KE::StructDef& d) { EXPECT_TRUE(d.fields[0].defaultValue.keys.empty()); }},
        {R"({"fields":[{"name":"a","type":3,"isArray":true,"default":5}]})",
         [](const KE::StructDef& d) { EXPECT_TRUE(d.fields[0].defaultValue.items.empty()); }},
        {R"({"fields":[{"name":"old","formerNames":["old","",3,"older"]}]})",
         [](const KE::StructDef& d) {
             EXPECT_EQ(d.fields[0].formerNames, (std::vector<std::string>{"old", "older"}));
         }},
        {R"({"other":1})", [](const KE::StructDef& d) { EXPECT_TRUE(d.fields.empty()); }},
        {R"({"fields":{"name":"x"}})", [](const KE::StructDef& d) { EXPECT_TRUE(d.fields.empty()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        KE::StructDef def;
        def.fields.push_back(field("previous", PinType::Int));
        ASSERT_TRUE(KE::TypeRegistry::structFromJson(c.text, def));
        c.check(def);
    }
}

TEST(TypeRegistryJsonTest, UnknownPinTypeIsKeptAndWrittenWithoutDefault)
{
    KE::StructDef def = parseStruct(R"({"fields":[{"name":"x","type":200,"default":3}]})");
    ASSERT_EQ(def.fields.size(), 1u);
    EXPECT_EQ(static_cast<int>(def.fields[0].type), 200);
    const std::string text = KE::TypeRegistry::structToJson(def);
    EXPECT_NE(text.find("\"type\": 200"), std::string::npos);
    EXPECT_EQ(text.find("default"), std::string::npos);
}

TEST(TypeRegistryJsonTest, MalformedStructTextFailsAndLeavesTheDefinition)
{
    const char* const texts[] = {
        "",
        "{",
        "not json",
        "[]",
        "\"fields\"",
        "/* note */ {\"fields\": []}",
        R"({"fields":[{"name":5}]})",
        R"({"fields":[{"name":"x","type":"1"}]})",
        R"({"fields":[{"name":"x","isArray":1}]})",
        R"({"fields":[{"name":"x","typeName":3}]})",
        R"({"fields":[{"name":"x","container":"2"}]})",
        R"({"fields":[{"name":"x","keyType":true}]})",
        R"({"fields":[{"name":"x","keyTypeName":1}]})",
        // A bad field after a good one still fails the whole text.
        R"({"fields":[{"name":"good"},{"name":"x","type":null}]})",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        KE::StructDef def;
        def.name = "N";
        def.source = "S.kasset";
        def.fields.push_back(field("keep", PinType::Int));
        EXPECT_FALSE(KE::TypeRegistry::structFromJson(text, def));
        ASSERT_EQ(def.fields.size(), 1u);
        EXPECT_EQ(def.fields[0].name, "keep");
        EXPECT_EQ(def.name, "N");
    }
}

TEST(TypeRegistryJsonTest, EnumTextDropsFormerNamesThatAreCurrentNames)
{
    KE::EnumDef def;
    def.name = "Colour";
    def.source = "Types/Colour.kasset";
    def.entries.push_back({"Red", 1, {"Blue", "", "Red", "Crimson", "Crimson"}});
    def.entries.push_back({"Blue", -2, {}});
    const std::string text = KE::TypeRegistry::enumToJson(def);
    EXPECT_EQ(text, "{\n"
                    "  \"entries\": [\n"
                    "    {\n"
                    "      \"formerNames\": [\n"
                    "        \"Crimson\"\n"
                    "      ],\n"
                    "      \"name\": \"Red\",\n"
                    "      \"value\": 1\n"
                    "    },\n"
                    "    {\n"
                    "      \"name\": \"Blue\",\n"
                    "      \"value\": -2\n"
                    "    }\n"
                    "  ]\n"
                    "}");

    KE::EnumDef back;
    back.name = "Prefilled";
    ASSERT_TRUE(KE::TypeRegistry::enumFromJson(text, back));
    EXPECT_EQ(back.name, "Prefilled"); // the text carries no name or source
    ASSERT_EQ(back.entries.size(), 2u);
    EXPECT_EQ(back.entries[0].formerNames, (std::vector<std::string>{"Crimson"}));
    EXPECT_EQ(back.entries[1].value, -2);
}

TEST(TypeRegistryJsonTest, EnumValuesAndEntriesAreReadLeniently)
{
    KE::EnumDef def;
    ASSERT_TRUE(KE::TypeRegistry::enumFromJson(
        R"({"entries":[{"name":"A"},{"name":"B","value":2.9},{"name":"C","value":-2.9},
            {"name":"D","value":1e12},{"value":5},7,{"name":"","value":1},
            {"name":"E","value":3,"formerNames":["E","",4,"F"]}]})",
        def));
    ASSERT_EQ(def.entries.size(), 6u);
    EXPECT_EQ(def.entries[0].value, 0);
    EXPECT_EQ(def.entries[1].value, 2);
    EXPECT_EQ(def.entries[2].value, -2);
    EXPECT_EQ(def.entries[3].value, INT32_MAX);
    EXPECT_EQ(def.entries[4].name, ""); // present, so kept; only a missing name drops the entry
    EXPECT_EQ(def.entries[5].formerNames, (std::vector<std::string>{"E", "F"}));

    // Invalid UTF-8 in a name is written, not thrown on.
    KE::EnumDef odd;
    odd.entries.push_back({"\xff", 1, {}});
    EXPECT_NO_THROW(KE::TypeRegistry::enumToJson(odd));
}

TEST(TypeRegistryJsonTest, MalformedEnumTextFailsAndLeavesTheDefinition)
{
    const char* const texts[] = {
        "",
        "{",
        "[1]",
        R"({"entries":[{"name":"A","value":"3"}]})",
        R"({"entries":[{"name":4}]})",
        R"({"entries":[{"name":"A","value":[1]}]})",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        KE::EnumDef def;
        def.entries.push_back({"Keep", 9, {}});
        EXPECT_FALSE(KE::TypeRegistry::enumFromJson(text, def));
        ASSERT_EQ(def.entries.size(), 1u);
        EXPECT_EQ(def.entries[0].name, "Keep");
    }
    KE::EnumDef def;
    def.entries.push_back({"Gone", 1, {}});
    EXPECT_TRUE(KE::TypeRegistry::enumFromJson(R"({"entries":5})", def));
    EXPECT_TRUE(def.entries.empty());
}

TEST(TypeRegistryJsonTest, DefaultsOfTheWrongKindAreReportedOncePerValue)
{
    KE::Log::setConsoleEnabled(false);
    ke::test::CaptureSink sink;
    KE::StructDef def = parseStruct(R"({"fields":[{"name":"v","type":11,"default":[1,2]},
        {"name":"list","type":3,"isArray":true,"default":[1,"x",2]},
        {"name":"set","type":3,"container":2,"default":7},
        {"name":"ok","type":3,"default":4}]})");
    ASSERT_EQ(def.fields.size(), 4u);
    EXPECT_EQ(def.fields[1].defaultValue.items.size(), 3u);
    EXPECT_TRUE(
        sink.has(KE::Log::Cat::Asset, KE::LogLevel::Warning,
                 "Struct type: 'fields.v.default' does not fit the field's type — the type's empty value is "
                 "used"));
    EXPECT_EQ(sink.count("'fields.list.default[]'"), 1);
    EXPECT_EQ(sink.count("'fields.set.default' is not an array for a container field"), 1);
    EXPECT_EQ(sink.count("fields.ok"), 0);
}
