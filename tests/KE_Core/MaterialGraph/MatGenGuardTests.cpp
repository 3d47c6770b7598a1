// Branch guards: which nodes are guarded, guard blocks and their flushing.

#include "GlslCompile.h"
#include "MatGenTestGraph.h"

namespace KE {
namespace {

using test::MatGraphBuilder;
using T = MatNodeType;

TEST(MatGenGuards, RefsPendingMatchesWholeTemporaryTokens)
{
    EmitCtx ctx;
    EXPECT_FALSE(refsPending(ctx, "n5"));
    ctx.pendingNames = {"n5", "n12"};
    for (const char* yes : {"2*n5", "kn12;n5", "n12.x", "(n12)", "n5"})
        EXPECT_TRUE(refsPending(ctx, yes)) << yes;
    for (const char* no : {"n50", "an5", "n5n12", "_n5", "n5_", "n12a", "n", ""})
        EXPECT_FALSE(refsPending(ctx, no)) << no;
}

TEST(MatGenGuards, GuardBlockKeepsItsFirstConditionAndFlushWritesBlocksInOrder)
{
    EmitCtx ctx;
    EmitCtx::GuardBlock& first = guardBlock(ctx, "3:0", "n2");
    first.declarations = "    vec3 n4 = vec3(0.0);\n";
    first.whenTrue = "        n4 = vec3(1.0);\n";
    EXPECT_EQ(&guardBlock(ctx, "3:0", "n9"), &first);
    EXPECT_EQ(first.condition, "n2");
    guardBlock(ctx, "8:1", "n8").whenFalse = "        n9 = n4;\n";
    EXPECT_EQ(ctx.guardOrder, (std::vector<std::string>{"3:0", "8:1"}));
    ctx.pendingNames = {"n4"};
    ctx.conditionExprs["3:0"] = "n2";
    ctx.body = "    float n2 = 1.0;\n";
    flushGuards(ctx);
    EXPECT_EQ(ctx.body, "    float n2 = 1.0;\n"
                        "    vec3 n4 = vec3(0.0);\n"
                        "    if (n2 >= 0.5) {\n"
                        "        n4 = vec3(1.0);\n"
                        "    } else {\n"
                        "    }\n"
                        "    if (n8 >= 0.5) {\n"
                        "    } else {\n"
                        "        n9 = n4;\n"
                        "    }\n");
    EXPECT_TRUE(ctx.guardOrder.empty());
    EXPECT_TRUE(ctx.guardBlocks.empty());
    EXPECT_TRUE(ctx.pendingNames.empty());
    EXPECT_EQ(ctx.conditionExprs.size(), 1u); // registered conditions stay
    const std::string flushed = ctx.body;
    flushGuards(ctx);
    EXPECT_EQ(ctx.body, flushed); // nothing pending: unchanged
}

TEST(MatGenGuards, PureNodesOnOneBranchAreGuarded)
{
    MatGraphBuilder b;
    const int cond = b.add(T::ParamFloat, {}, "Cut");
    const int iff = b.add(T::If);
    const int mul = b.add(T::Multiply);
    const int fbm = b.add(T::Fbm);
    const int uv = b.add(T::UV);
    const int color = b.add(T::ConstColor, {0.1f, 0.2f, 0.3f});
    const int tex = b.add(T::TextureSample, {}, "t");
    const int mulTex = b.add(T::Multiply);
    const int shared = b.add(T::ConstFloat);
    const int unused = b.add(T::Sine);
    b.link(cond, 0, iff, 0);
    b.link(mul, 0, iff, 1);
    b.link(mulTex, 0, iff, 2);
    b.link(fbm, 0, mul, 0);
    b.link(color, 0, mul, 1);
    b.link(uv, 0, fbm, 0);
    b.link(tex, 0, mulTex, 0);
    b.link(shared, 0, mulTex, 1);
    b.link(shared, 0, b.output, 3); // also used outside the branch
    b.link(iff, 0, b.output, 0);
    (void)unused;

    EmitCtx ctx;
    computeBranchGuards(ctx, b.graph);
    const std::string key = std::to_string(cond) + ":0";
    EXPECT_EQ(ctx.nodeGuards, (std::unordered_map<int32_t, std::string>{
                                  {mul, key + "+"}, {fbm, key + "+"}, {uv, key + "+"}, {color, key + "+"}}));
    EXPECT_EQ(ctx.guardConditions, std::unordered_set<std::string>{key});

    // The UV and Color nodes have no inputs: on their own they do not make the
    // condition worth a block.
    MatGraphBuilder leavesOnly;
    const int c2 = leavesOnly.add(T::Time);
    const int if2 = leavesOnly.add(T::If);
    const int col2 = leavesOnly.add(T::ConstColor);
    leavesOnly.link(c2, 0, if2, 0);
    leavesOnly.link(col2, 0, if2, 2);
    leavesOnly.link(if2, 0, leavesOnly.output, 0);
    EmitCtx ctx2;
    computeBranchGuards(ctx2, leavesOnly.graph);
    EXPECT_EQ(ctx2.nodeGuards.at(col2), std::to_string(c2) + ":0-");
    EXPECT_TRUE(ctx2.guardConditions.empty());
}

TEST(MatGenGuards, SwitchesBombingConsumersAndUnreachableNodes)
{
    MatGraphBuilder b;
    const int cond = b.add(T::Time);
    const int iff = b.add(T::If);
    const int sw = b.add(T::StaticSwitch, {1}, "S");
    const int onSide = b.add(T::Sine);
    const int offSide = b.add(T::TextureSample, {}, "t"); // impure, but not selected
    const int bombFeed = b.add(T::Sine);
    const int bomb = b.add(T::TextureBombSample);
    const int bombed = b.add(T::Multiply);
    b.link(cond, 0, iff, 0);
    b.link(sw, 0, iff, 1);
    b.link(onSide, 0, sw, 0);
    b.link(offSide, 0, sw, 1);
    b.link(bombFeed, 0, bomb, 1);
    b.link(bomb, 0, bombed, 0);
    b.link(bombed, 0, iff, 2);
    b.link(iff, 0, b.output, 0);
    EmitCtx ctx;
    computeBranchGuards(ctx, b.graph);
    const std::string key = std::to_string(cond) + ":0";
    EXPECT_EQ(ctx.nodeGuards.at(sw), key + "+");
    EXPECT_EQ(ctx.nodeGuards.at(onSide), key + "+");
    EXPECT_EQ(ctx.nodeGuards.at(bomb), key + "-");
    EXPECT_EQ(ctx.nodeGuards.count(bombFeed), 0u); // a bombing consumer never guards its sources
    EXPECT_EQ(ctx.nodeGuards.count(offSide), 0u);

    // With the switch turned off its impure input is selected: no guard for it.
    std::map<std::string, bool> off = {{"S", false}};
    EmitCtx ctxOff;
    ctxOff.switchValues = &off;
    computeBranchGuards(ctxOff, b.graph);
    EXPECT_EQ(ctxOff.nodeGuards.count(sw), 0u);

    // Without If nodes there are no guards at all.
    EmitCtx plain;
    computeBranchGuards(plain, MaterialGraph::makeDefault());
    EXPECT_TRUE(plain.nodeGuards.empty());
}

// The If, Multiply and FBM Noise of the example come from their own emitters.
TEST(MatGenGuards, GuardedBranchIsComputedInsideTheIfBlock)
{
    MatGraphBuilder b;
    const int cond = b.add(T::ParamFloat, {}, "Cut");
    const int iff = b.add(T::If);
    const int mul = b.add(T::Multiply);
    const int fbm = b.add(T::Fbm);
    const int uv = b.add(T::UV);
    const int color = b.add(T::ConstColor, {0.1f, 0.2f, 0.3f});
    b.link(cond, 0, iff, 0);
    b.link(mul, 0, iff, 1);
    b.link(fbm, 0, mul, 0);
    b.link(color, 0, mul, 1);
    b.link(uv, 0, fbm, 0);
    b.link(iff, 0, b.output, 0);
    const MatShaderGen gen = generateFragment(b.graph, MatFunctionResolver{}, nullptr);
    const std::string body = "void main() {\n"
                             "    float n2 = keParams.v[0].x; // param: Cut\n"
                             "    vec3 n4 = vec3(0.0);\n"
                             "    vec2 n6 = vec2(0.0);\n"
                             "    float n5 = float(0.0);\n"
                             "    vec3 n3 = vec3(0.0);\n"
                             "    vec3 n1 = vec3(0.0);\n"
                             "    if (n2 >= 0.5) {\n"
                             "        n4 = vec3(0.100000, 0.200000, 0.300000);\n"
                             "        n6 = vUV;\n"
                             "        n5 = keFbm(n6 * 8.000000);\n"
                             "        n3 = vec3(n5) * n4;\n"
                             "        n1 = n3;\n"
                             "    } else {\n"
                             "        n1 = vec3(0.000000);\n"
                             "    }\n"
                             "    vec3 keN = normalize(vNormal);\n"
                             "    oColor = vec4(keApplyFog(keLitP(n1, keN, ";
    EXPECT_NE(gen.fragment.find(body), std::string::npos) << gen.fragment;
    EXPECT_EQ(test::compileGenerated(gen), "");
}

} // namespace
} // namespace KE
