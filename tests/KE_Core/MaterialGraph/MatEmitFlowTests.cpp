// The flow emitter: function inputs and outputs, inline expansion of material
// function calls (missing, recursive and output-less functions included),
// reroutes and static switches.

#include "MatEmitTestSupport.h"

#include <algorithm>
#include <cmath>
#include <map>

using namespace KE;
using KE::test::EmitFixture;
using T = MatNodeType;

namespace {

// Material functions by path, handed to the context as its resolver.
struct Library {
    std::map<std::string, MaterialGraph> functions;
    MatFunctionResolver resolver = [this](const std::string& path) -> const MaterialGraph* {
        const auto it = functions.find(path);
        return it == functions.end() ? nullptr : &it->second;
    };
};

// Out = In * 2 with one input and one output.
MaterialGraph doubler()
{
    MaterialGraph fn;
    const int in = fn.addNode(T::FnInput, 0, 0);
    const int mul = fn.addNode(T::Multiply, 0, 0);
    const int out = fn.addNode(T::FnOutput, 0, 0);
    const int two = fn.addNode(T::ConstFloat, 0, 0);
    fn.findNode(two)->params[0] = 2;
    fn.links.push_back({in, 0, mul, 0});
    fn.links.push_back({two, 0, mul, 1});
    fn.links.push_back({mul, 0, out, 0});
    return fn;
}

} // namespace

TEST(MatEmitFlowTests, FunctionInputOnItsOwnReadsMidGrey)
{
    const struct {
        float p0;
        const char* code;
    } cases[] = {
        {0, "float n7 = float(0.5);"}, {1.9f, "vec2 n7 = vec2(0.5);"},
        {3, "vec4 n7 = vec4(0.5);"},   {7, "vec3 n7 = vec3(0.5);"},
        {-1, "vec3 n7 = vec3(0.5);"},  {std::nanf(""), "vec3 n7 = vec3(0.5);"},
    };
    for (const auto& c : cases) {
        EmitFixture f;
        const auto r = f.run(emitFlowNode, f.add(T::FnInput, {c.p0}));
        EXPECT_TRUE(r.handled);
        EXPECT_EQ(r.code, c.code);
    }
}

// The third Function Input of a function reads the call node's input 2 in the
// caller's scope.
TEST(MatEmitFlowTests, FunctionInputReadsTheCallersArgument)
{
    EmitFixture caller;
    const int call = caller.add(T::FunctionCall, {}, "fn");
    const int arg = caller.add(T::ConstFloat, {0.25f});
    caller.link(arg, 0, call, 2);

    MaterialGraph fn;
    int third = 0;
    for (int i = 0; i < 3; ++i)
        third = fn.addNode(T::FnInput, 0, 0);
    fn.findNode(third)->params[0] = 0;              // float
    std::reverse(fn.nodes.begin(), fn.nodes.end()); // interface order is id order, not storage order
    const Scope child{&fn, "/" + std::to_string(call), &caller.scope, &caller.node(call)};
    std::string code;
    std::vector<std::string> outs;
    ASSERT_TRUE(emitFlowNode(caller.ctx, child, *fn.findNode(third), "n7", code, outs));
    EXPECT_EQ(code, "float n7 = n1;");
    EXPECT_EQ(caller.ctx.exprCache.count(":" + std::to_string(arg) + ":0"),
              1u); // emitted in the caller's scope
}

TEST(MatEmitFlowTests, FunctionOutputDeclaresItsValueType)
{
    EmitFixture f;
    const auto r = f.run(emitFlowNode, f.add(T::FnOutput));
    EXPECT_EQ(r.code, "vec3 n7 = vec3(0.000000);");
    EXPECT_EQ(r.outs, std::vector<std::string>{"n7"});

    EmitFixture g;
    const int out = g.add(T::FnOutput, {0});
    g.link(g.add(T::ConstColor, {1, 2, 3}), 0, out, 0);
    EXPECT_EQ(g.run(emitFlowNode, out).code, "float n7 = (n1).x;");
}

TEST(MatEmitFlowTests, CallsExpandOncePerCallNodeAndScope)
{
    Library lib;
    lib.functions["fn/double"] = doubler();
    EmitFixture f;
    f.ctx.functionResolver = &lib.resolver;
    f.graph.nextId = 12;
    const int call = f.add(T::FunctionCall, {}, "fn/double");
    ASSERT_EQ(call, 12);
    f.link(f.add(T::ConstFloat, {3}), 0, call, 0);
    const int second = f.add(T::FunctionCall, {}, "fn/double");

    const auto r = f.run(emitFlowNode, call);
    EXPECT_TRUE(r.handled);
    EXPECT_TRUE(r.code.empty());
    ASSERT_EQ(r.outs.size(), 1u);
    EXPECT_TRUE(f.ctx.functionStack.empty());
    // The output's variable is declared last, after the function's Multiply.
    EXPECT_NE(f.ctx.body.find("    vec3 " + r.outs[0] + " = n"), std::string::npos) << f.ctx.body;
    EXPECT_EQ(f.ctx.exprCache.count("/12:1:0"), 1u); // the function's Input, under the call's scope

    const auto again = f.run(emitFlowNode, second, "n30");
    EXPECT_NE(again.outs[0], r.outs[0]);
    EXPECT_EQ(f.ctx.exprCache.count("/" + std::to_string(second) + ":1:0"), 1u);

    Scope vs = f.scope;
    vs.key = "vs";
    std::string code;
    std::vector<std::string> outs;
    emitFlowNode(f.ctx, vs, f.node(call), "n40", code, outs);
    EXPECT_EQ(f.ctx.exprCache.count("vs/12:1:0"), 1u);
}

TEST(MatEmitFlowTests, CallsThatCannotExpandReadMagenta)
{
    Library lib;
    lib.functions["fn/empty"] = MaterialGraph{};
    MaterialGraph self;
    const int inner = self.addNode(T::FunctionCall, 0, 0);
    self.findNode(inner)->payload = "fn/self";
    const int out = self.addNode(T::FnOutput, 0, 0);
    self.links.push_back({inner, 0, out, 0});
    lib.functions["fn/self"] = self;
    const MatFunctionResolver empty;

    const struct {
        const MatFunctionResolver* resolver;
        const char* path;
        const char* comment;
    } cases[] = {
        {nullptr, "fn/double", "// missing function: fn/double"},
        {&empty, "fn/double", "// missing function: fn/double"},
        {&lib.resolver, "fn/unknown", "// missing function: fn/unknown"},
        {&lib.resolver, "fn/empty", "// function has no output: fn/empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.comment);
        EmitFixture f;
        f.ctx.functionResolver = c.resolver;
        const auto r = f.run(emitFlowNode, f.add(T::FunctionCall, {}, c.path));
        EXPECT_EQ(r.code, std::string("vec3 n7 = vec3(1.0, 0.0, 1.0); ") + c.comment);
        EXPECT_TRUE(r.outs.empty());
        EXPECT_TRUE(f.ctx.functionStack.empty());
    }

    EmitFixture f;
    f.ctx.functionResolver = &lib.resolver;
    const auto r = f.run(emitFlowNode, f.add(T::FunctionCall, {}, "fn/self"));
    EXPECT_TRUE(r.code.empty());
    EXPECT_NE(f.ctx.body.find(" = vec3(1.0, 0.0, 1.0); // recursive function: fn/self\n"), std::string::npos)
        << f.ctx.body;
    EXPECT_TRUE(f.ctx.functionStack.empty());
}

TEST(MatEmitFlowTests, RerouteCarriesAVec4)
{
    EmitFixture f;
    EXPECT_EQ(f.run(emitFlowNode, f.add(T::Reroute)).code, "vec4 n7 = vec4(vec3(0.000000), 1.0);");
    EmitFixture g;
    const int reroute = g.add(T::Reroute);
    g.link(g.add(T::ConstFloat, {2}), 0, reroute, 0);
    EXPECT_EQ(g.run(emitFlowNode, reroute).code, "vec4 n7 = vec4(n1);");
}

TEST(MatEmitFlowTests, StaticSwitchEmitsOnlyTheChosenSide)
{
    EmitFixture f;
    f.graph.nextId = 7;
    const int unnamed = f.add(T::StaticSwitch, {0.5f});
    f.node(unnamed).payload.clear();
    const int yes = f.add(T::ConstFloat, {1});
    const int no = f.add(T::ConstFloat, {2});
    f.link(yes, 0, unnamed, 0);
    f.link(no, 0, unnamed, 1);
    EXPECT_EQ(f.run(emitFlowNode, unnamed).code, "vec3 n7 = vec3(n1);");
    EXPECT_EQ(f.ctx.body, "    float n1 = 2.000000;\n"); // the True side was never emitted
    EXPECT_EQ(f.ctx.switchesUsed, (std::vector<std::pair<std::string, bool>>{{"switch_7", false}}));

    // The caller's value decides; the first value met for a name then holds.
    const std::map<std::string, bool> values{{"Wet", false}};
    EmitFixture g;
    g.ctx.switchValues = &values;
    const int first = g.add(T::StaticSwitch, {1}, "Wet");
    const int second = g.add(T::StaticSwitch, {1}, "Dry");
    const int third = g.add(T::StaticSwitch, {0}, "Dry");
    EXPECT_EQ(g.run(emitFlowNode, first).code, "vec3 n7 = vec3(0.000000);");
    EXPECT_EQ(g.run(emitFlowNode, second).code, "vec3 n7 = vec3(1.000000);");
    EXPECT_EQ(g.run(emitFlowNode, third).code, "vec3 n7 = vec3(1.000000);");
    EXPECT_EQ(g.ctx.switchesUsed, (std::vector<std::pair<std::string, bool>>{{"Wet", false}, {"Dry", true}}));
}

TEST(MatEmitFlowTests, OtherKindsAreDeclinedUntouched)
{
    for (T type : {T::Add, T::If, T::ParamBool, T::LandscapeLayerBlend}) {
        EmitFixture f;
        std::string code = "kept";
        std::vector<std::string> outs;
        EXPECT_FALSE(emitFlowNode(f.ctx, f.scope, f.node(f.add(type)), "n7", code, outs));
        EXPECT_EQ(code, "kept");
        EXPECT_TRUE(f.ctx.switchesUsed.empty());
    }
}
