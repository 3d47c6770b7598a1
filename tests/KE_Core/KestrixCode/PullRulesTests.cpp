#include "KestrixCode/Graph.h"
#include "KestrixCode/PullRules.h"

#include <gtest/gtest.h>

using namespace KestrixCode;

TEST(KestrixCodePullRules, SourcesAndLabels)
{
    EXPECT_TRUE(isKnownPullSource("GameInstance"));
    EXPECT_TRUE(isKnownPullSource("Creator"));
    EXPECT_TRUE(isKnownPullSource("Ref"));
    EXPECT_FALSE(isKnownPullSource("ref"));
    EXPECT_FALSE(isKnownPullSource("gameinstance"));
    EXPECT_EQ(pullSourceLabel("GameInstance", ""), "Game Instance");
    EXPECT_EQ(pullSourceLabel("Creator", "x"), "Creator");
    EXPECT_EQ(pullSourceLabel("Ref", "Boss"), "Reference 'Boss'");
    EXPECT_EQ(pullSourceLabel("Ref", ""), "Reference");
    EXPECT_EQ(pullSourceLabel("", ""), "(none)");
    EXPECT_EQ(pullSourceLabel("Owner", ""), "'Owner'");
}

TEST(KestrixCodePullRules, ShapesFitTable)
{
    using CK = ContainerKind;
    struct Case {
        PinType st;
        CK sc;
        PinType sk;
        const char* sn;
        PinType dt;
        CK dc;
        PinType dk;
        const char* dn;
        bool fits;
        const char* reason;
    };
    const PinType S = PinType::String;
    const Case cases[] = {
        {PinType::Int, CK::None, S, "", PinType::Double, CK::None, S, "", true, ""},
        {PinType::Int, CK::None, S, "", PinType::Double, CK::Array, S, "", false, "Int, needs Double[]"},
        {PinType::Int, CK::Array, S, "", PinType::Float, CK::Array, S, "", false, "Int[], needs Float[]"},
        {PinType::Bool, CK::None, S, "", PinType::Int, CK::None, S, "", false, "Bool, needs Int"},
        {PinType::Enum, CK::None, S, "Weapon", PinType::Enum, CK::None, S, "", true, ""},
        {PinType::Enum, CK::None, S, "Weapon", PinType::Enum, CK::None, S, "Armor", false,
         "Enum Weapon, needs Enum Armor"},
        {PinType::Float, CK::Map, S, "", PinType::Float, CK::Map, PinType::Int, "", false,
         "Map of Float, needs Map of Float"},
        {PinType::Struct, CK::Set, S, "Types/P.data", PinType::Struct, CK::Set, S, "Types/P.data", true, ""},
        {PinType::String, CK::None, S, "", PinType::String, CK::None, S, "", true, ""},
    };
    for (const Case& c : cases) {
        std::string reason = "untouched";
        const bool fits = pullShapesCompatible(c.st, c.sc, c.sk, c.sn, c.dt, c.dc, c.dk, c.dn, &reason);
        EXPECT_EQ(fits, c.fits) << c.reason;
        if (!c.fits)
            EXPECT_EQ(reason, c.reason);
        else
            EXPECT_EQ(reason, "untouched");
    }
    Value set;
    set.arr = true;
    set.ctr = ContainerKind::Set;
    Value array;
    array.arr = true;
    EXPECT_FALSE(pullValuesCompatible(set, array));
    EXPECT_TRUE(pullValuesCompatible(Value::ofInt(1), Value()));
}

TEST(KestrixCodePullRules, ConvertAndTypeWords)
{
    const Value f = pullConvert(Value::ofInt(3), Value());
    EXPECT_EQ(f.type, PinType::Float);
    EXPECT_EQ(f.f, 3.0f);
    Value array;
    array.type = PinType::Int;
    array.arr = true;
    array.items = {Value::ofInt(1)};
    const Value copied = pullConvert(array, Value::ofString(""));
    EXPECT_TRUE(valuesEqual(copied, array));

    EXPECT_EQ(pullTypeWord(PinType::Struct, ContainerKind::Set, "Types/Player.data"), "Set of Struct Player");
    EXPECT_EQ(pullTypeWord(PinType::Enum, ContainerKind::Map, "A\\B\\Dir"), "Map of Enum Dir");
    EXPECT_EQ(pullTypeWord(PinType::Struct, ContainerKind::None, "Types/.hidden"), "Struct ");
    EXPECT_EQ(pullTypeWord(PinType::Int, ContainerKind::Array, "ignored"), "Int[]");
    EXPECT_EQ(pullTypeWord(static_cast<PinType>(20), ContainerKind::None, ""), "?");
    EXPECT_EQ(pullTypeWord(PinType::Double, static_cast<ContainerKind>(9), ""), "Double");
}

TEST(KestrixCodePullRules, FailureTexts)
{
    struct Case {
        PullFailure code;
        const char* source;
        const char* detail;
        const char* expected;
    };
    const Case cases[] = {
        {PullFailure::None, "Creator", "", ""},
        {PullFailure::NoGameInstance, "GameInstance", "", "there is no Game Instance"},
        {PullFailure::NoCreator, "Creator", "",
         "no creator (placed in the level, or spawned from outside KestrixCode)"},
        {PullFailure::CreatorDestroyed, "Creator", "", "the creator was already destroyed"},
        {PullFailure::CreatorWrongClass, "Creator", "Boss", "the creator is not a Boss"},
        {PullFailure::CreatorWrongClass, "Creator", "", "the creator is not a matching class"},
        {PullFailure::NoPublicVariable, "GameInstance", "", "Game Instance has no public variable 'stats'"},
        {PullFailure::NotAStruct, "Creator", "",
         "Creator variable 'stats' is not a struct, it has no member 'hp'"},
        {PullFailure::NoMember, "Ref", "", "Reference 'Target' variable 'stats' has no member 'hp'"},
        {PullFailure::DoesNotFit, "Creator", "Float, needs Int",
         "Creator 'stats.hp' does not fit (Float, needs Int)"},
        {PullFailure::UnknownSource, "Owner", "", "unknown source 'Owner'"},
        {PullFailure::NoRefVariable, "Ref", "",
         "the class has no object reference variable 'Target' (renamed, deleted or not a Ref?)"},
        {PullFailure::RefDestroyed, "Ref", "", "Reference 'Target' holds an object that was destroyed"},
        {static_cast<PullFailure>(42), "Ref", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pullFailureText(c.code, c.source, "stats", "hp", c.detail, "Target"), c.expected);
    EXPECT_EQ(pullFailureText(PullFailure::DoesNotFit, "Creator", "stats", "", "", ""),
              "Creator 'stats' does not fit");

    EXPECT_EQ(extractFailureText(ExtractFailure::None, "who", "hp", ""), "");
    EXPECT_EQ(extractFailureText(ExtractFailure::NoStructMember, "who", "hp", ""),
              "the struct has no member 'who' (removed from struct?)");
    EXPECT_EQ(extractFailureText(ExtractFailure::NoVariable, "who", "hp", ""),
              "member 'who': the class has no variable 'hp' (renamed or deleted?)");
    EXPECT_EQ(extractFailureText(ExtractFailure::DoesNotFit, "who", "@Self", ""),
              "member 'who': Self does not fit");
    EXPECT_EQ(extractFailureText(ExtractFailure::DoesNotFit, "who", "hp", "Int, needs String"),
              "member 'who': 'hp' does not fit (Int, needs String)");
    EXPECT_EQ(extractFailureText(ExtractFailure::SelfNotObject, "who", "@Self", ""),
              "member 'who': Self is an object reference, the member is not");
    EXPECT_EQ(extractFailureText(static_cast<ExtractFailure>(9), "who", "hp", ""), "");

    ExtractSpec spec{"S", {{"a", "x"}, {"b", "y"}}};
    ASSERT_NE(spec.entryFor("b"), nullptr);
    EXPECT_EQ(spec.entryFor("b")->var, "y");
    EXPECT_EQ(spec.entryFor("B"), nullptr);
}
