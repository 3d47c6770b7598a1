// The logic and channel emitter: comparison, boolean and channel statements,
// and the If node in its plain and guarded forms.

#include "MatEmitTestSupport.h"

using namespace KE;
using KE::test::EmitFixture;
using T = MatNodeType;

TEST(MatEmitLogicTests, EachKindWithNothingLinked)
{
    const struct {
        T type;
        const char* code;
    } cases[] = {
        {T::SplitRGBA, "vec4 n7 = vec4(vec3(0.000000), 1.0);"},
        {T::CombineRGBA, "vec4 n7 = vec4(0.000000, 0.000000, 0.000000, 1.000000);"},
        {T::If, "vec3 n7 = mix(vec3(0.000000), vec3(1.000000), step(0.5, 0.000000));"},
        {T::Greater, "float n7 = float(0.000000 > 0.000000);"},
        {T::Less, "float n7 = float(0.000000 < 0.000000);"},
        {T::GreaterEqual, "float n7 = float(0.000000 >= 0.000000);"},
        {T::LessEqual, "float n7 = float(0.000000 <= 0.000000);"},
        {T::Equal, "float n7 = float(abs(0.000000 - 0.000000) < 1e-4);"},
        {T::NotEqual, "float n7 = float(abs(0.000000 - 0.000000) >= 1e-4);"},
        {T::And, "float n7 = float(0.000000 > 0.5 && 0.000000 > 0.5);"},
        {T::Or, "float n7 = float(0.000000 > 0.5 || 0.000000 > 0.5);"},
        {T::Not, "float n7 = float(0.000000 <= 0.5);"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(matNodeDesc(c.type).name);
        EmitFixture f;
        const auto r = f.run(emitLogicNode, f.add(c.type));
        EXPECT_TRUE(r.handled);
        EXPECT_EQ(r.code, c.code);
        if (c.type == T::SplitRGBA)
            EXPECT_EQ(r.outs, (std::vector<std::string>{"n7.x", "n7.y", "n7.z", "n7.w"}));
        else
            EXPECT_TRUE(r.outs.empty());
    }
}

TEST(MatEmitLogicTests, OtherKindsAreDeclinedUntouched)
{
    for (T type : {T::StaticSwitch, T::FnInput, T::ParamBool, T::Add, T::Reroute}) {
        EmitFixture f;
        std::string code = "kept";
        std::vector<std::string> outs;
        EXPECT_FALSE(emitLogicNode(f.ctx, f.scope, f.node(f.add(type)), "n7", code, outs));
        EXPECT_EQ(code, "kept");
        EXPECT_TRUE(outs.empty());
    }
}

TEST(MatEmitLogicTests, CombineRequestsAlphaFirst)
{
    EmitFixture f;
    const int combine = f.add(T::CombineRGBA);
    for (int pin = 0; pin < 4; ++pin)
        f.link(f.add(T::ConstFloat, {static_cast<float>(pin)}), 0, combine, pin);
    EXPECT_EQ(f.run(emitLogicNode, combine).code, "vec4 n7 = vec4(n4, n3, n2, n1);");
    EXPECT_EQ(f.ctx.body.rfind("    float n1 = 3.000000;\n", 0), 0u); // the A input came first
}

// An If whose condition comes from node `cond` pin 0, with True and False fed
// by Multiply nodes (so each branch has a statement of its own).
struct GuardedIf : EmitFixture {
    int cond = add(T::ConstFloat, {0.5f});
    int iff = add(T::If);
    int yes = add(T::Multiply);
    int no = add(T::Add);
    std::string key = std::to_string(cond) + ":0";

    GuardedIf()
    {
        link(cond, 0, iff, 0);
        link(yes, 0, iff, 1);
        link(no, 0, iff, 2);
        ctx.guardConditions.insert(key);
    }
};

TEST(MatEmitLogicTests, GuardedIfFillsTheBlockOfItsCondition)
{
    GuardedIf f;
    const int again = f.add(T::If);
    f.link(f.cond, 0, again, 0);
    const auto r = f.run(emitLogicNode, f.iff);
    ASSERT_TRUE(r.handled);
    EXPECT_TRUE(r.code.empty());
    ASSERT_EQ(f.ctx.guardOrder, std::vector<std::string>{f.key});
    const EmitCtx::GuardBlock& block = f.ctx.guardBlocks.at(f.key);
    EXPECT_EQ(block.condition, "n1");
    EXPECT_EQ(block.declarations, "    vec3 n7 = vec3(0.0);\n");
    EXPECT_EQ(block.whenTrue, "        n7 = n2;\n");
    EXPECT_EQ(block.whenFalse, "        n7 = n3;\n");
    EXPECT_EQ(f.ctx.conditionExprs.at(f.key), "n1");
    EXPECT_TRUE(f.ctx.pendingNames.count("n7"));

    // A second If of the same key before any flush adds to the same block.
    f.run(emitLogicNode, again, "n9");
    EXPECT_EQ(f.ctx.guardOrder.size(), 1u);
    EXPECT_EQ(block.declarations, "    vec3 n7 = vec3(0.0);\n    vec3 n9 = vec3(0.0);\n");
    EXPECT_EQ(block.whenTrue, "        n7 = n2;\n        n9 = vec3(1.000000);\n");
}

TEST(MatEmitLogicTests, IfStaysPlainWhereNoBlockMayForm)
{
    const std::string plain = "vec3 n7 = mix(n3, n2, step(0.5, n1));";
    {
        GuardedIf notGuardable;
        notGuardable.ctx.guardConditions.clear();
        EXPECT_EQ(notGuardable.run(emitLogicNode, notGuardable.iff).code, plain);
    }
    {
        GuardedIf insideAnotherBranch;
        insideAnotherBranch.ctx.nodeGuards[insideAnotherBranch.iff] = "99:0+";
        EXPECT_EQ(insideAnotherBranch.run(emitLogicNode, insideAnotherBranch.iff).code, plain);
    }
    for (const char* key : {"ds", "vs", "/12"}) {
        GuardedIf inOtherScope;
        inOtherScope.scope.key = key;
        EXPECT_EQ(inOtherScope.run(emitLogicNode, inOtherScope.iff).code, plain);
        EXPECT_TRUE(inOtherScope.ctx.guardBlocks.empty());
    }
}

// A True input naming a pending temporary must not read it before its block
// ran: the open blocks are flushed first and the If opens a new block.
TEST(MatEmitLogicTests, BranchNamingAPendingVariableFlushesFirst)
{
    GuardedIf f;
    const int second = f.add(T::If);
    f.link(f.cond, 0, second, 0);
    f.link(f.iff, 0, second, 1); // True reads n7 (cached by hand below)
    f.run(emitLogicNode, f.iff); // n7 pending in the first block
    f.ctx.exprCache[":" + std::to_string(f.iff) + ":0"] = "n7";
    f.run(emitLogicNode, second, "n9");
    EXPECT_NE(
        f.ctx.body.find("    if (n1 >= 0.5) {\n        n7 = n2;\n    } else {\n        n7 = n3;\n    }\n"),
        std::string::npos)
        << f.ctx.body;
    const EmitCtx::GuardBlock& block = f.ctx.guardBlocks.at(f.key);
    EXPECT_EQ(block.condition, "n1");
    EXPECT_EQ(block.declarations, "    vec3 n9 = vec3(0.0);\n");
    EXPECT_EQ(block.whenTrue, "        n9 = n7;\n");
    EXPECT_EQ(f.ctx.pendingNames, (std::unordered_set<std::string>{"n9"}));
}
