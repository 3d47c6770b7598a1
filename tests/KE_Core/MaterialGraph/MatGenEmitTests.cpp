// Node emission, input expressions and type conversion.

#include "GlslCompile.h"
#include "MatGenTestGraph.h"

namespace KE {
namespace {

using test::compileGenerated;
using test::MatGraphBuilder;
using T = MatNodeType;
using P = MatPinType;

TEST(MatGenEmit, CoerceTable)
{
    const char* expected[4][4] = {
        {"e", "vec2(e)", "vec3(e)", "vec4(e)"},
        {"(e).x", "e", "vec3(e, 0.0)", "vec4(e, 0.0, 1.0)"},
        {"(e).x", "(e).xy", "e", "vec4(e, 1.0)"},
        {"(e).x", "(e).xy", "(e).xyz", "e"},
    };
    for (int from = 0; from < 4; ++from) {
        for (int to = 0; to < 4; ++to)
            EXPECT_EQ(coerce("e", P(from), P(to)), expected[from][to]) << from << "->" << to;
    }
}

TEST(MatGenEmit, NumbersAreWrittenWithSixDecimalsAndStayLiterals)
{
    EXPECT_EQ(fmtF(1.0f), "1.000000");
    EXPECT_EQ(fmtF(0.5f), "0.500000");
    EXPECT_EQ(fmtF(-2.0f), "-2.000000");
    // Not a GLSL literal otherwise: NaN reads as zero, infinities as the largest float.
    EXPECT_EQ(fmtF(NAN), "0.000000");
    EXPECT_EQ(fmtF(INFINITY), "340282346638528859811704183484516925440.000000");
    EXPECT_EQ(fmtF(-INFINITY)[0], '-');
}

TEST(MatGenEmit, UnlinkedInputsReadTheirDefaultsInTheWantedType)
{
    MatGraphBuilder b;
    const int split = b.add(T::SplitRGBA);
    const int call = b.add(T::FunctionCall, {}, "fn");
    EmitCtx ctx;
    const Scope top{&b.graph, "", nullptr, nullptr};
    EXPECT_EQ(inputExpr(ctx, top, b.node(split), 0, P::Vec4), "vec4(vec3(0.000000), 1.0)");
    EXPECT_EQ(inputExpr(ctx, top, b.out(), 0, P::Vec3), "vec3(0.800000)");
    EXPECT_EQ(inputExpr(ctx, top, b.out(), 0, P::Float), "(vec3(0.800000)).x");
    EXPECT_EQ(inputExpr(ctx, top, b.out(), 3, P::Vec2), "vec2(0.500000)");
    EXPECT_EQ(inputExpr(ctx, top, b.out(), 12, P::Vec3), "vec3(0.0)"); // no such pin

    // A Material Function input: 0.5 without a resolver, else its Function Input default.
    EXPECT_EQ(inputExpr(ctx, top, b.node(call), 0, P::Vec3), "vec3(0.500000)");
    MaterialGraph fn;
    const int in = fn.addNode(T::FnInput, 0, 0);
    fn.findNode(in)->params[1] = 0.25f;
    fn.findNode(in)->params[2] = 1.0f;
    const MatFunctionResolver resolver = [&fn](const std::string& path) {
        return path == "fn" ? &fn : nullptr;
    };
    ctx.functionResolver = &resolver;
    EXPECT_EQ(inputExpr(ctx, top, b.node(call), 0, P::Float), "0.250000");
    EXPECT_EQ(inputExpr(ctx, top, b.node(call), 1, P::Float), "0.500000");
    EXPECT_TRUE(ctx.body.empty());
}

TEST(MatGenEmit, LinkedSourceIsEmittedOnceAndCoercedFromItsPinType)
{
    MatGraphBuilder b;
    const int weather = b.add(T::Weather);
    const int uv = b.add(T::UV);
    b.link(weather, 4, b.output, 1);               // Puddle Size, an expression output
    b.link(uv, 0, b.output, 0);                    // vec2 into vec3
    b.link(uv, 0, b.output, 4);                    // the same node again
    b.graph.links.push_back({99, 0, b.output, 3}); // a link from no node reads the default
    EmitCtx ctx;
    const Scope top{&b.graph, "", nullptr, nullptr};
    EXPECT_EQ(inputExpr(ctx, top, b.out(), 0, P::Vec3), "vec3(n1, 0.0)");
    EXPECT_EQ(inputExpr(ctx, top, b.out(), 4, P::Vec4), "vec4(n1, 0.0, 1.0)");
    EXPECT_EQ(inputExpr(ctx, top, b.out(), 1, P::Float), "max(keLight.weather2.x, 0.5)");
    EXPECT_EQ(inputExpr(ctx, top, b.out(), 3, P::Float), "0.500000");
    EXPECT_EQ(ctx.body, "    vec2 n1 = vUV;\n    vec4 n2 = clamp(keLight.weather, 0.0, 1.0);\n");
    EXPECT_EQ(ctx.exprCache.at(":2:0"), "n2.x");
    EXPECT_EQ(ctx.exprCache.at(":2:4"), "max(keLight.weather2.x, 0.5)");
    EXPECT_EQ(emitNode(ctx, top, b.node(uv), 5), ""); // beyond every output
    EXPECT_TRUE(ctx.inProgress.empty());
    EXPECT_EQ(ctx.tempCounter, 2);
}

// A loop closes with magenta in the type the consumer asked for, so even a
// float or vec2 input gets a value it can use and the shader compiles.
TEST(MatGenEmit, CycleYieldsMagentaOfTheWantedTypeAndCompiles)
{
    MatGraphBuilder b;
    const int x = b.add(T::TextureArraySample, {}, "layers");
    const int y = b.add(T::TextureArraySample, {}, "layers");
    b.link(y, 1, x, 1); // x's slice from y's alpha ...
    b.link(x, 1, y, 1); // ... and y's slice from x's alpha
    b.link(x, 0, y, 0); // y's UV from x's colour as well
    b.link(y, 0, b.output, 0);
    b.link(x, 1, b.output, 1);
    const MatShaderGen gen = generateFragment(b.graph, MatFunctionResolver{}, nullptr);
    EXPECT_NE(gen.fragment.find("clamp(floor((vec3(1.0, 0.0, 1.0)).x + 0.5)"), std::string::npos)
        << gen.fragment;
    EXPECT_EQ(compileGenerated(gen), "");
}

// Missing, recursive and output-less functions: whatever reads them gets a
// value of its own type.
TEST(MatGenEmit, UnresolvableMaterialFunctionsStillCompile)
{
    MaterialGraph selfCalling = MaterialGraph::makeDefaultFunction();
    selfCalling.findNode(2)->params[0] = 0; // a float output
    const int inner = selfCalling.addNode(T::FunctionCall, 0, 0);
    selfCalling.findNode(inner)->payload = "loop";
    ASSERT_TRUE(selfCalling.connect(inner, 0, 2, 0));
    MaterialGraph noOutput;
    noOutput.addNode(T::FnInput, 0, 0);
    const MatFunctionResolver resolver = [&](const std::string& path) -> const MaterialGraph* {
        if (path == "loop")
            return &selfCalling;
        if (path == "empty")
            return &noOutput;
        return nullptr;
    };
    for (const char* path : {"missing", "loop", "empty"}) {
        MatGraphBuilder b;
        const int call = b.add(T::FunctionCall, {}, path);
        b.link(call, 0, b.output, 1); // float
        b.link(call, 0, b.output, 0); // vec3
        b.link(call, 3, b.output, 8); // a pin the function does not have, in the vertex stage
        const MatShaderGen gen = generateFragment(b.graph, resolver, nullptr);
        EXPECT_NE(gen.fragment.find("vec3(1.0, 0.0, 1.0)"), std::string::npos) << path;
        EXPECT_EQ(compileGenerated(gen), "") << path;
    }
}

TEST(MatGenEmit, KindWithoutEmitterYieldsTypedMagenta)
{
    test::ScopedEmitter noMath(MatEmitterSlot::Math, nullptr);
    MatGraphBuilder b;
    const int power = b.add(T::Power); // float output
    b.link(power, 0, b.output, 1);
    b.link(power, 0, b.output, 0);
    const MatShaderGen gen = generateFragment(b.graph, MatFunctionResolver{}, nullptr);
    EXPECT_NE(gen.fragment.find("    // no code for node kind 12\n"), std::string::npos);
    EXPECT_NE(gen.fragment.find("keLitP(vec3((vec3(1.0, 0.0, 1.0)).x), keN, (vec3(1.0, 0.0, 1.0)).x"),
              std::string::npos)
        << gen.fragment;
    EXPECT_EQ(compileGenerated(gen), "");
}

TEST(MatGenEmit, EmitterOrderStopsAtTheFirstThatAccepts)
{
    static std::vector<std::string> seen;
    seen.clear();
    const MatNodeEmitter refuse = [](EmitCtx&, const Scope&, const MatGraphNode&, const std::string&,
                                     std::string&, std::vector<std::string>&) {
        seen.push_back("refuse");
        return false;
    };
    const MatNodeEmitter accept = [](EmitCtx&, const Scope&, const MatGraphNode&, const std::string& var,
                                     std::string& code, std::vector<std::string>&) {
        seen.push_back("accept");
        code = "float " + var + " = 0.0;";
        return true;
    };
    const MatNodeEmitter never = [](EmitCtx&, const Scope&, const MatGraphNode&, const std::string&,
                                    std::string&, std::vector<std::string>&) {
        seen.push_back("never");
        return true;
    };
    test::ScopedEmitter bomb(MatEmitterSlot::Bomb, refuse);
    test::ScopedEmitter blend(MatEmitterSlot::LayerBlend, accept);
    test::ScopedEmitter math(MatEmitterSlot::Math, never);
    MatGraphBuilder b;
    const int add = b.add(T::Add);
    EmitCtx ctx;
    const Scope top{&b.graph, "", nullptr, nullptr};
    EXPECT_EQ(emitNode(ctx, top, b.node(add), 0), "n1");
    EXPECT_EQ(seen, (std::vector<std::string>{"refuse", "accept"}));
    EXPECT_EQ(ctx.body, "    float n1 = 0.0;\n");
}

TEST(MatGenEmit, StagesOfScopeKeysAndSwitchLookThrough)
{
    const std::pair<const char*, MatStage> keys[] = {{"", MatStage::Fragment},   {"/17", MatStage::Fragment},
                                                     {"vs", MatStage::Vertex},   {"vs/3", MatStage::Vertex},
                                                     {"ds", MatStage::Domain},   {"ds/17", MatStage::Domain},
                                                     {"dsx", MatStage::Fragment}};
    for (const auto& [key, stage] : keys)
        EXPECT_EQ(scopeStage(Scope{nullptr, key, nullptr, nullptr}), stage) << key;

    // Seventeen switches deep, each passing on its true input: the seventeenth
    // is not looked through and counts as connected.
    MatGraphBuilder b;
    int feed = b.output;
    int pin = 9;
    for (int i = 0; i < 17; ++i) {
        const int sw = b.add(T::StaticSwitch, {1});
        b.link(sw, 0, feed, pin);
        feed = sw;
        pin = 0;
    }
    EmitCtx ctx;
    EXPECT_TRUE(connectedThroughSwitches(ctx, b.graph, b.output, 9, 0));
    b.node(feed).params[0] = 0; // the last switch now selects its (unfed) false input ...
    EXPECT_TRUE(connectedThroughSwitches(ctx, b.graph, b.output, 9, 0)); // ... but is never reached
    EXPECT_FALSE(connectedThroughSwitches(ctx, b.graph, b.output, 9, -1));
    EXPECT_FALSE(connectedThroughSwitches(ctx, b.graph, b.output, 8, 0));
}

// A damaged or hostile graph: a chain far deeper than any material is cut off
// with magenta instead of exhausting the stack, and stays fast.
TEST(MatGenEmit, VeryDeepChainsAreCutOffAndStillCompile)
{
    MatGraphBuilder b;
    const int iff = b.add(T::If);
    const int cond = b.add(T::Time);
    b.link(cond, 0, iff, 0);
    b.link(iff, 0, b.output, 0);
    int consumer = iff;
    int pin = 1;
    for (int i = 0; i < 100000; ++i) {
        const int id = b.graph.addNode(i % 2 ? T::Multiply : T::TextureSample, 0, 0);
        b.graph.nodes.back().payload = "t";
        b.graph.links.push_back({id, 0, consumer, pin}); // connect() would look every node up
        consumer = id;
        pin = 0;
    }
    const MatShaderGen gen = generateFragment(b.graph, MatFunctionResolver{}, nullptr);
    EXPECT_NE(gen.fragment.find("vec3(1.0, 0.0, 1.0)"), std::string::npos);
    EXPECT_LT(gen.fragment.size(), 200000u);
    EXPECT_EQ(compileGenerated(gen), "");
}

} // namespace
} // namespace KE
