// The process-wide type table: replacement by source, the generation counter
// and copies out. Each test runs in its own process, so the registry starts empty.

#include "Project/TypeRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

KE::StructDef makeStruct(const std::string& source, const std::string& field)
{
    KE::StructDef def;
    def.name = "Name";
    def.source = source;
    def.fields.push_back(KE::StructField{});
    def.fields.back().name = field;
    return def;
}

} // namespace

TEST(TypeRegistryTest, RegisteringReplacesBySourceAndRaisesTheGeneration)
{
    KE::TypeRegistry& reg = KE::TypeRegistry::instance();
    EXPECT_EQ(&reg, &KE::TypeRegistry::instance());
    const uint64_t start = reg.generation();

    reg.registerStruct(makeStruct("Types/A.kasset", "first"));
    reg.registerStruct(makeStruct("Types/A.kasset", "second"));
    EXPECT_EQ(reg.generation(), start + 2);

    KE::StructDef out;
    ASSERT_TRUE(reg.getStruct("Types/A.kasset", out));
    ASSERT_EQ(out.fields.size(), 1u);
    EXPECT_EQ(out.fields[0].name, "second");

    // Enums and structs are separate tables, even under one source.
    EXPECT_FALSE(reg.hasEnum("Types/A.kasset"));
    KE::EnumDef e;
    e.source = "Types/A.kasset";
    e.entries.push_back({"Red", 3, {}});
    reg.registerEnum(e);
    EXPECT_EQ(reg.generation(), start + 3);
    EXPECT_TRUE(reg.hasEnum("Types/A.kasset"));
    EXPECT_TRUE(reg.hasStruct("Types/A.kasset"));
}

TEST(TypeRegistryTest, MissLeavesTheOutputUntouchedAndHitsAreCopies)
{
    KE::TypeRegistry& reg = KE::TypeRegistry::instance();
    reg.registerStruct(makeStruct("S.kasset", "x"));

    KE::StructDef out = makeStruct("Keep.kasset", "keep");
    EXPECT_FALSE(reg.getStruct("Missing.kasset", out));
    EXPECT_EQ(out.source, "Keep.kasset");
    KE::EnumDef enumOut;
    enumOut.name = "Keep";
    EXPECT_FALSE(reg.getEnum("S.kasset", enumOut));
    EXPECT_EQ(enumOut.name, "Keep");

    ASSERT_TRUE(reg.getStruct("S.kasset", out));
    out.fields[0].name = "changed";
    KE::StructDef again;
    ASSERT_TRUE(reg.getStruct("S.kasset", again));
    EXPECT_EQ(again.fields[0].name, "x");
}

TEST(TypeRegistryTest, ConcurrentRegistrationsAreEachCounted)
{
    KE::TypeRegistry& reg = KE::TypeRegistry::instance();
    const uint64_t start = reg.generation();
    constexpr int kThreads = 8;
    constexpr int kEach = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&reg, t] {
            for (int k = 0; k < kEach; ++k) {
                const std::string source = "T" + std::to_string(t) + "/" + std::to_string(k % 10) + ".kasset";
                reg.registerStruct(makeStruct(source, "f"));
                KE::StructDef out;
                reg.getStruct(source, out);
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(reg.generation(), start + kThreads * kEach);
    EXPECT_TRUE(reg.hasStruct("T7/9.kasset"));
}

TEST(TypeRegistryTest, RemovalAndClearingAlwaysRaiseTheGeneration)
{
    KE::TypeRegistry& reg = KE::TypeRegistry::instance();
    reg.registerStruct(makeStruct("Both.kasset", "f"));
    KE::EnumDef e;
    e.source = "Both.kasset";
    reg.registerEnum(e);
    const uint64_t start = reg.generation();

    reg.removeType("Unknown.kasset");
    EXPECT_EQ(reg.generation(), start + 1);
    reg.removeType("Both.kasset"); // the enum and the struct go together
    EXPECT_FALSE(reg.hasEnum("Both.kasset"));
    EXPECT_FALSE(reg.hasStruct("Both.kasset"));
    EXPECT_EQ(reg.generation(), start + 2);

    reg.registerStruct(makeStruct("S.kasset", "f"));
    reg.clear();
    EXPECT_TRUE(reg.structs().empty());
    EXPECT_TRUE(reg.enums().empty());
    EXPECT_EQ(reg.generation(), start + 4);
}

TEST(TypeRegistryTest, ListsAreSortedByNameInByteOrder)
{
    KE::TypeRegistry& reg = KE::TypeRegistry::instance();
    for (const char* name : {"apple", "Zebra", "Apple"}) {
        KE::EnumDef e;
        e.name = name;
        e.source = std::string("Types/") + name + ".kasset";
        reg.registerEnum(e);
        KE::StructDef s = makeStruct(std::string("S/") + name + ".kasset", "f");
        s.name = name;
        reg.registerStruct(s);
    }
    std::vector<std::string> enumNames;
    for (const KE::EnumDef& e : reg.enums())
        enumNames.push_back(e.name);
    EXPECT_EQ(enumNames, (std::vector<std::string>{"Apple", "Zebra", "apple"}));
    std::vector<std::string> structNames;
    for (const KE::StructDef& s : reg.structs())
        structNames.push_back(s.name);
    EXPECT_EQ(structNames, (std::vector<std::string>{"Apple", "Zebra", "apple"}));
}

TEST(TypeRegistryTest, NameCollidesOnlyAcrossSources)
{
    KE::TypeRegistry& reg = KE::TypeRegistry::instance();
    KE::StructDef foo = makeStruct("A/Foo.kasset", "f");
    foo.name = "Foo";
    reg.registerStruct(foo);
    EXPECT_FALSE(reg.nameCollides("Foo", "A/Foo.kasset"));
    EXPECT_TRUE(reg.nameCollides("Foo", "B/Foo.kasset"));
    EXPECT_FALSE(reg.nameCollides("foo", "B/Foo.kasset"));

    KE::EnumDef other;
    other.name = "Foo";
    other.source = "B/Foo.kasset";
    reg.registerEnum(other);
    EXPECT_TRUE(reg.nameCollides("Foo", "A/Foo.kasset"));
    EXPECT_TRUE(reg.nameCollides("Foo", "B/Foo.kasset"));
}

namespace {

KE::StructField structField(const std::string& name, const std::string& typeName,
                            KestrixCode::ContainerKind container = KestrixCode::ContainerKind::None)
{
    KE::StructField f;
    f.name = name;
    f.type = KestrixCode::PinType::Struct;
    f.typeName = typeName;
    f.container = container;
    f.isArray = container != KestrixCode::ContainerKind::None;
    return f;
}

} // namespace

TEST(TypeRegistryTest, CyclesAreFoundThroughRegisteredStructsAndContainers)
{
    KE::TypeRegistry& reg = KE::TypeRegistry::instance();
    KE::StructDef self = makeStruct("S.kasset", "x");
    self.fields.push_back(structField("me", "S.kasset"));
    EXPECT_TRUE(reg.structWouldCycle(self));

    // S contains T, T holds a map of S: registered T closes the loop.
    KE::StructDef t = makeStruct("T.kasset", "y");
    t.fields.push_back(structField("back", "S.kasset", KestrixCode::ContainerKind::Map));
    reg.registerStruct(t);
    KE::StructDef s = makeStruct("S.kasset", "x");
    s.fields.push_back(structField("t", "T.kasset"));
    EXPECT_TRUE(reg.structWouldCycle(s));

    // The candidate stands for its own source: a registered S with the cycle
    // is not consulted for an edited S without it.
    reg.registerStruct(s);
    KE::StructDef edited = makeStruct("S.kasset", "x");
    edited.fields.push_back(structField("u", "U.kasset")); // not registered: skipped
    edited.fields.push_back(structField("anon", ""));
    EXPECT_FALSE(reg.structWouldCycle(edited));

    // A diamond is no cycle; a non-struct field naming a struct is ignored.
    KE::StructDef leaf = makeStruct("Leaf.kasset", "v");
    reg.registerStruct(leaf);
    KE::StructDef mid = makeStruct("Mid.kasset", "m");
    mid.fields.push_back(structField("l", "Leaf.kasset"));
    reg.registerStruct(mid);
    KE::StructDef top = makeStruct("Top.kasset", "a");
    top.fields.push_back(structField("m1", "Mid.kasset"));
    top.fields.push_back(structField("m2", "Mid.kasset", KestrixCode::ContainerKind::Array));
    top.fields.push_back(structField("l", "Leaf.kasset"));
    KE::StructField notStruct = structField("n", "Top.kasset");
    notStruct.type = KestrixCode::PinType::Enum;
    top.fields.push_back(notStruct);
    EXPECT_FALSE(reg.structWouldCycle(top));
}

TEST(TypeRegistryTest, LongChainsAreWalkedWithoutRecursion)
{
    KE::TypeRegistry& reg = KE::TypeRegistry::instance();
    constexpr int kDepth = 20000;
    for (int i = 1; i < kDepth; ++i) {
        KE::StructDef link = makeStruct("C" + std::to_string(i) + ".kasset", "x");
        link.fields.push_back(structField("next", "C" + std::to_string(i + 1) + ".kasset"));
        reg.registerStruct(link);
    }
    KE::StructDef head = makeStruct("C0.kasset", "x");
    head.fields.push_back(structField("next", "C1.kasset"));
    EXPECT_FALSE(reg.structWouldCycle(head));

    KE::StructDef last = makeStruct("C" + std::to_string(kDepth) + ".kasset", "x");
    last.fields.push_back(structField("loop", "C0.kasset"));
    reg.registerStruct(last);
    EXPECT_TRUE(reg.structWouldCycle(head));
}
