// Fields and entries found by current or former name, the key stored data
// holds a renamed field under, and the rename bookkeeping.

#include "Project/TypeRegistry.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using Names = std::vector<std::string>;

KE::StructDef fields(std::initializer_list<std::pair<const char*, Names>> rows)
{
    KE::StructDef def;
    for (const auto& [name, former] : rows) {
        def.fields.emplace_back();
        def.fields.back().name = name;
        def.fields.back().formerNames = former;
    }
    return def;
}

TEST(TypeNamesTest, CurrentNamesWinOverFormerNames)
{
    const KE::StructDef def = fields({{"", {}}, {"a", {"b", ""}}, {"b", {}}, {"c", {"old"}}, {"d", {"old"}}});
    EXPECT_EQ(def.findField(""), &def.fields[0]); // a current empty name matches
    EXPECT_EQ(def.findField("b"), &def.fields[2]);
    EXPECT_EQ(def.findField("old"), &def.fields[3]); // the first field listing it
    EXPECT_EQ(def.findField("zzz"), nullptr);
    EXPECT_TRUE(def.isLiveName("b"));
    EXPECT_FALSE(def.isLiveName("old"));

    const KE::StructDef noEmpty = fields({{"x", {""}}});
    EXPECT_EQ(noEmpty.findField(""), nullptr); // never through former names

    KE::EnumDef e;
    e.entries = {{"Red", 1, {"Crimson"}}, {"Blue", 2, {}}, {"Navy", 2, {"Blue"}}};
    EXPECT_EQ(e.findEntry("Crimson"), &e.entries[0]);
    EXPECT_EQ(e.findEntry("Blue"), &e.entries[1]);
    EXPECT_EQ(e.findValue(2), &e.entries[1]);
    EXPECT_EQ(e.findValue(7), nullptr);
    EXPECT_TRUE(e.isLiveName("Navy"));
    EXPECT_FALSE(e.isLiveName("Crimson"));
}

TEST(TypeNamesTest, StoredKeyFollowsFormerNamesThatStillLeadHere)
{
    // A field renamed A -> B -> C; stored data written under A.
    KE::StructDef def = fields({{"C", {"A", "B"}}, {"other", {}}});
    std::set<std::string> stored = {"A"};
    auto has = [&](const std::string& key) { return stored.count(key) != 0; };
    EXPECT_EQ(def.storedKey(def.fields[0], has), "A");
    stored = {"A", "B"};
    EXPECT_EQ(def.storedKey(def.fields[0], has), "B"); // the most recent first
    stored = {"C", "B"};
    EXPECT_EQ(def.storedKey(def.fields[0], has), "C");

    // Another field is now called A: A belongs to it.
    stored = {"A"};
    def.fields[1].name = "A";
    EXPECT_EQ(def.storedKey(def.fields[0], has), "");
    EXPECT_EQ(def.storedKey(def.fields[1], has), "A");
    EXPECT_EQ(def.storedKey(def.fields[0], {}), "");

    // A former name of an earlier field leads there, not here.
    KE::StructDef shared = fields({{"x", {"old"}}, {"y", {"old"}}});
    stored = {"old"};
    EXPECT_EQ(shared.storedKey(shared.fields[1], has), "");
    EXPECT_EQ(shared.storedKey(shared.fields[0], has), "old");
}

TEST(TypeNamesTest, RenameBookkeeping)
{
    Names list = {"x", "cur", "y"};
    KE::noteRename(list, "", "cur");
    KE::noteRename(list, "cur", "cur");
    EXPECT_EQ(list, (Names{"x", "cur", "y"}));
    KE::noteRename(list, "x", "cur");
    EXPECT_EQ(list, (Names{"x", "y"}));
    KE::noteRename(list, "z", "w");
    EXPECT_EQ(list, (Names{"x", "y", "z"}));

    // Field 0 renamed from A to B: A is recorded and leaves the other field.
    KE::StructDef def = fields({{"B", {}}, {"other", {"A", "keep"}}});
    KE::noteFieldRename(def, 0, "A");
    EXPECT_EQ(def.fields[0].formerNames, (Names{"A"}));
    EXPECT_EQ(def.fields[1].formerNames, (Names{"keep"}));
    // And back from B to A: A is current again, B is recorded.
    def.fields[0].name = "A";
    KE::noteFieldRename(def, 0, "B");
    EXPECT_EQ(def.fields[0].formerNames, (Names{"B"}));

    const KE::StructDef before = def;
    KE::noteFieldRename(def, 5, "Q");
    KE::noteFieldRename(def, 0, "");
    KE::noteFieldRename(def, 0, "A");
    EXPECT_EQ(def.fields[0].formerNames, before.fields[0].formerNames);
    EXPECT_EQ(def.fields[1].formerNames, before.fields[1].formerNames);

    KE::EnumDef e;
    e.entries = {{"Scarlet", 1, {}}, {"Blue", 2, {"Red"}}};
    KE::noteEntryRename(e, 0, "Red");
    EXPECT_EQ(e.entries[0].formerNames, (Names{"Red"}));
    EXPECT_TRUE(e.entries[1].formerNames.empty());
    EXPECT_EQ(e.findEntry("Red"), &e.entries[0]);
}

} // namespace
