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
