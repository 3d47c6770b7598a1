// A corpus of material graphs that together use every kind of the bombing,
// layer blend, math, logic and channel, pattern, flow, interface, wind sway and
// water ripple families, each with every output pin feeding something: every
// generated shader must compile, the constant approximation must give the
// stated values, and where a base colour is made of constants only, glslang's
// constant folding of the generated code must agree with the approximation.

#include "GlslCompile.h"
#include "MatGenTestGraph.h"
#include "MaterialGraph/MatApproxSurface.h"
#include "MaterialGraph/MatEmitters.h"
#include "TestSupport.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <map>
#include <set>
#include <tuple>

using namespace KE;
using namespace KE::test;
using T = MatNodeType;

namespace {

// One output pin of a node; a bare id means output 0, id 0 leaves an input unlinked.
struct Src {
    Src(int n, int p = 0) : node(n), pin(p) {}
    int node;
    int pin;
};

struct CorpusGraph : MatGraphBuilder {
    std::map<int, int> sums; // Output input -> last Add of its running sum

    // A node of the kind whose inputs, in pin order, are fed from `inputs`.
    int op(T type, std::initializer_list<Src> inputs, std::initializer_list<float> params = {},
           const std::string& payload = {})
    {
        const int id = add(type, params, payload);
        int pin = 0;
        for (const Src& src : inputs) {
            if (src.node)
                link(src.node, src.pin, id, pin);
            ++pin;
        }
        return id;
    }
    // Adds an output into the running sum that feeds Output input `target`.
    void feed(int target, Src src)
    {
        const auto it = sums.find(target);
        const int sum = op(T::Add, {src, it == sums.end() ? Src(0) : Src(it->second)});
        sums[target] = sum;
    }
    void finish()
    {
        for (const auto& [target, sum] : sums)
            link(sum, 0, output, target);
    }
};

struct Approx {
    std::array<float, 3> base;
    std::array<float, 3> emissive;
    float metallic;
    float roughness;
};

struct CorpusCase {
    const char* name = "";
    CorpusGraph g = {};
    Approx approx = {};
    bool baseIsConstant = false; // the generated base colour is a GLSL constant expression
    std::vector<std::string> mustContain = {};
};

// Material functions the corpus calls, by path.
struct Library {
    std::map<std::string, MaterialGraph> functions;
    MatFunctionResolver resolver = [this](const std::string& path) -> const MaterialGraph* {
        const auto it = functions.find(path);
        return it == functions.end() ? nullptr : &it->second;
    };

    Library()
    {
        // Inputs A (vec3), B (float, default 0.25), C (vec2); outputs of all four types.
        CorpusGraph mix;
        const int a = mix.add(T::FnInput, {2}, "A");
        const int b = mix.add(T::FnInput, {0, 0.25f, 1}, "B");
        const int c = mix.add(T::FnInput, {1}, "C");
        mix.op(T::FnOutput, {mix.op(T::Multiply, {a, b})}, {2}, "Col");
        mix.op(T::FnOutput, {mix.op(T::Reroute, {b})}, {0}, "Amount");
        mix.op(T::FnOutput, {mix.op(T::CombineRGBA, {c, b})}, {3}, "Packed");
        mix.op(T::FnOutput, {c}, {1}, "UV");
        functions["fn/mix"] = mix.graph;

        CorpusGraph rec;
        rec.op(T::FnOutput, {rec.add(T::FunctionCall, {}, "fn/rec")}, {2}, "Out");
        functions["fn/rec"] = rec.graph;
    }
};

const Library& library()
{
    static const Library lib;
    return lib;
}

CorpusCase arithmetic()
{
    CorpusCase k{"arithmetic"};
    CorpusGraph& g = k.g;
    const int c = g.add(T::ConstColor, {0.2f, 0.4f, 0.6f});
    const int f = g.add(T::ConstFloat, {0.5f});
    const int v2 = g.add(T::ConstVec2, {0.3f, 0.7f});
    const int v4 = g.add(T::ConstVec4, {0.1f, -0.2f, 0.3f, 0.4f});
    const int neg = g.add(T::ConstFloat, {-2});
    const int sum = g.op(T::Add, {c, f});                // (0.7, 0.9, 1.1)
    const int mul = g.op(T::Multiply, {sum, v2});        // (0.21, 0.63, 0)
    const int lerp = g.op(T::Lerp, {c, v4, f});          // (0.15, 0.1, 0.45)
    const int oneMinus = g.op(T::OneMinus, {lerp});      // (0.85, 0.9, 0.55)
    const int power = g.op(T::Power, {neg, f});          // 0: a negative base counts as 0
    const int sat = g.op(T::Saturate, {sum});            // (0.7, 0.9, 1)
    const int sine = g.op(T::Sine, {f});                 // 0.4794255
    const int xyz = g.op(T::Combine3, {sine, power, f}); // (0.4794255, 0, 0.5)
    const int sub = g.op(T::Subtract, {xyz, mul});       // (0.2694255, -0.63, 0.5)
    const int div = g.op(T::Divide, {sub, neg});         // (-0.1347128, 0.315, -0.25)
    const int abs = g.op(T::Absolute, {div});            // (0.1347128, 0.315, 0.25)
    const int fract = g.op(T::Fract, {div});             // (0.8652872, 0.315, 0.75)
    const int smooth = g.op(T::Smoothstep, {0, 0, f});   // 0.5
    const int step = g.op(T::Step, {f, sine});           // 0
    for (int id : {oneMinus, power, sat, fract, abs, smooth, step})
        g.feed(0, id);
    g.link(smooth, 0, g.output, 1);
    g.link(step, 0, g.output, 3);
    const int dot = g.op(T::DotProduct, {c, v4});
    g.link(g.op(T::Multiply, {g.op(T::Normalize3, {sub}), dot}), 0, g.output, 4);
    k.approx = {{3.05f, 2.93f, 3.05f}, {0, 0, 0}, 0.5f, 0.0f};
    k.baseIsConstant = true;
    return k;
}

CorpusCase logic()
{
    CorpusCase k{"logic", {}, {}, false, {"    if ("}};
    CorpusGraph& g = k.g;
    const int v4 = g.add(T::ConstVec4, {0.1f, 0.2f, 0.2f, 0.9f});
    const int split = g.op(T::SplitRGBA, {v4});
    const int gt = g.op(T::Greater, {{split, 0}, {split, 1}});
    const int lt = g.op(T::Less, {{split, 1}, {split, 2}});
    const int ge = g.op(T::GreaterEqual, {{split, 2}, {split, 1}});
    const int le = g.op(T::LessEqual, {{split, 3}, {split, 0}});
    const int eq = g.op(T::Equal, {{split, 1}, {split, 2}});
    const int ne = g.op(T::NotEqual, {{split, 0}, {split, 3}});
    const int rgba =
        g.op(T::CombineRGBA, {g.op(T::And, {ge, eq}), g.op(T::Or, {gt, lt}), g.op(T::Not, {le}), ne});
    g.feed(0, rgba);
    g.feed(0, g.op(T::If, {eq, rgba, v4})); // its True side is used elsewhere too: no block

    // Both Ifs read one condition whose branches do real work: one shared if/else.
    const int c = g.add(T::ConstColor, {0.3f, 0.6f, 0.9f});
    const int cond = g.op(T::Greater, {g.op(T::ValueNoise, {}), g.add(T::ConstFloat, {0.5f})});
    const int whenTrue = g.op(T::Multiply, {g.op(T::Fbm, {}), c});
    const int whenFalse = g.op(T::Add, {g.op(T::Checker, {}), c});
    g.feed(0, g.op(T::If, {cond, whenTrue, whenFalse}));
    g.feed(0, g.op(T::If, {cond, g.op(T::Subtract, {c, g.op(T::ValueNoise, {})})}));
    g.link(g.op(T::CombineRGBA, {g.add(T::ConstFloat, {0.25f})}), 0, g.output, 1);
    k.approx = {{1, 1, 1}, {0, 0, 0}, 0.25f, 0.5f};
    return k;
}

CorpusCase pattern()
{
    CorpusCase k{"pattern", {}, {}, false, {"keFbm(vUV * ", "keFbmI(", "keFbmIGrad("}};
    CorpusGraph& g = k.g;
    const int uv = g.add(T::UV);
    const int pan = g.op(T::Panner, {uv, g.add(T::ConstFloat, {0.5f})});
    g.feed(0, g.op(T::ValueNoise, {pan}));
    g.feed(0, g.op(T::Fbm, {}));
    g.feed(0, g.op(T::Fbm, {pan, g.add(T::ConstFloat, {4})}, {1}));
    g.feed(0, g.op(T::Checker, {pan}));
    const int grad = g.op(T::FbmGrad, {});
    for (int pin = 0; pin < 3; ++pin)
        g.feed(4, {grad, pin});
    // The vertex stage (World Position Offset) and the domain stage (Displacement).
    const int wpoGrad = g.op(T::FbmGrad, {pan});
    const int wave = g.op(T::Multiply, {g.op(T::ValueNoise, {}), g.op(T::Fbm, {pan}, {1})});
    for (Src src : {Src(wave), Src(wpoGrad, 0), Src(wpoGrad, 1), Src(wpoGrad, 2)})
        g.feed(8, src);
    g.link(g.op(T::Smoothstep, {0, 0, g.op(T::Checker, {uv})}), 0, g.output, 9);
    k.approx = {{1.9375f, 1.9375f, 1.9375f}, {0, 0, 0}, 0.0f, 0.5f};
    return k;
}

// The same interface graph in an interface material and in a surface material.
CorpusCase ui(bool uiDomain)
{
    CorpusCase k{uiDomain ? "interface" : "interface on a surface"};
    k.mustContain = {uiDomain ? "keBackdropBlur(" : "// Backdrop: UI domain only", "keUIBoxSDF("};
    CorpusGraph& g = k.g;
    g.out().params[3] = uiDomain ? 1.0f : 0.0f;
    const int sdf = g.op(T::RoundedRectSDF, {g.add(T::ConstFloat, {12})});
    const int backdrop = g.op(T::Backdrop, {g.add(T::ConstFloat, {4})});
    g.feed(0, g.op(T::Multiply, {backdrop, {sdf, 1}}));
    g.feed(0, {sdf, 0});
    k.approx = {{1, 1, 1}, {0, 0, 0}, 0.0f, 0.5f};
    return k;
}

CorpusCase flow()
{
    CorpusCase k{"flow", {}, {}, true, {"// missing function: fn/none", "// recursive function: fn/rec"}};
    CorpusGraph& g = k.g;
    const int c = g.add(T::ConstColor, {0.1f, 0.2f, 0.3f});
    const int first = g.op(T::FunctionCall, {c, 0, g.add(T::UV)}, {}, "fn/mix");
    const int second = g.op(T::FunctionCall, {0, g.add(T::ConstFloat, {0.5f})}, {}, "fn/mix");
    for (int call : {first, second})
        for (int pin = 0; pin < 4; ++pin)
            g.feed(4, {call, pin});
    g.feed(4, g.add(T::FunctionCall, {}, "fn/none"));
    g.feed(4, g.add(T::FunctionCall, {}, "fn/rec"));

    const int tinted = g.op(
        T::StaticSwitch, {g.op(T::Reroute, {g.op(T::Reroute, {c})}), g.op(T::ValueNoise, {})}, {1}, "Tinted");
    g.link(tinted, 0, g.output, 0);
    const int unnamed = g.op(T::StaticSwitch, {g.op(T::Fbm, {}), g.add(T::ConstFloat, {0.75f})}, {0});
    g.node(unnamed).payload.clear();
    g.link(unnamed, 0, g.output, 3);
    // Same name as the first switch: its own value (off) gives way to the first one met.
    g.feed(4, g.op(T::StaticSwitch, {g.add(T::ConstFloat, {0.3f}), g.add(T::ConstFloat, {0.9f})}, {0},
                   "Tinted"));
    k.approx = {{0.1f, 0.2f, 0.3f}, {0, 0, 0}, 0.0f, 0.75f};
    return k;
}

// Every bombing kind with a texture of its own (plain, array with and without
// groups, normal maps), the fallback texture, Bombing Cells, and a normal and a
// colour bombing inside the two branches of an If.
CorpusCase bombing()
{
    CorpusCase k{
        "bombing",
        {},
        {},
        false,
        {"keBombGrid(", "keBombGridV(", "keBombCells(", "kePerturbNormal(", "kePerturbNormalD(", "    if ("}};
    CorpusGraph& g = k.g;
    const int uv = g.add(T::UV, {2, 2});
    const int slice = g.add(T::ConstFloat, {1});
    const int groups = g.add(T::ConstFloat, {2});
    const int cell = g.add(T::ConstFloat, {0.25f});
    const int colour = g.op(T::TextureBombSample, {uv}, {0.5f, 4, 9}, "tex/a");
    const int arrayGrouped = g.op(T::TextureArrayBombSample, {0, slice, cell, groups}, {}, "tex/arr");
    const int array = g.op(T::TextureArrayBombSample, {uv, slice}, {}, "tex/arr");
    const int fallback = g.op(T::TextureArrayBombSample, {0, slice, 0, groups});
    for (int id : {colour, arrayGrouped, array, fallback}) {
        g.feed(0, id);
        g.feed(3, {id, 1});
    }
    g.feed(6, g.op(T::NormalMapBombSample, {uv}, {1, 7, 0, 2}, "tex/n"));
    g.feed(6, g.op(T::NormalMapArrayBombSample, {0, slice, cell, groups}, {}, "tex/narr"));
    g.feed(6, g.op(T::NormalMapArrayBombSample, {uv, slice}, {}, "tex/narr"));
    const int cells = g.op(T::BombCells, {uv, cell}, {5});
    for (int pin = 0; pin < 4; ++pin)
        g.feed(4, {cells, pin});

    const int cond = g.op(T::Greater, {g.op(T::ValueNoise, {}), g.add(T::ConstFloat, {0.5f})});
    const int bumped = g.op(T::NormalMapBombSample, {}, {}, "tex/n");
    const int tinted = g.op(T::TextureBombSample, {}, {1, 7, 4}, "tex/a");
    g.feed(6, g.op(T::If, {cond, bumped, g.op(T::Multiply, {tinted, {tinted, 1}})}));
    k.approx = {{1, 1, 1}, {0, 0, 0}, 0.0f, 0.5f};
    return k;
}

// Layer blends with one page and with two, Wind Sway into World Position
// Offset, and Water Ripple at the fragment's position and at a linked one.
CorpusCase environment()
{
    CorpusCase k{
        "landscape, wind and water", {}, {}, false, {"keLandscapeWeights", "keWaterRipple(vWorldPos.xz"}};
    CorpusGraph& g = k.g;
    const int grass = g.add(T::ConstColor, {0.2f, 0.5f, 0.1f});
    const int rock = g.add(T::ConstColor, {0.4f, 0.4f, 0.4f});
    const int noise = g.op(T::ValueNoise, {});
    g.feed(0, g.op(T::LandscapeLayerBlend, {grass, rock, noise}, {}, "Grass\nRock\nMoss"));
    g.feed(0,
           g.op(T::LandscapeLayerBlend, {rock, 0, grass, noise, rock, 0, grass}, {}, "a\nb\nc\nd\ne\nf\ng"));

    const int ripple = g.op(T::WaterRipple, {});
    const int moved = g.op(T::WaterRipple, {g.op(T::Panner, {g.add(T::UV)})});
    for (int id : {ripple, moved}) {
        g.feed(3, {id, 0});
        g.feed(4, {id, 1});
        g.feed(1, {id, 2});
    }
    const int sway = g.op(T::WindSway, {g.add(T::ConstFloat, {0.3f}), 0, g.add(T::ConstFloat, {2}), noise});
    g.feed(8, sway);
    g.feed(8, g.op(T::WindSway, {}));
    g.feed(8, {ripple, 0});
    // Each blend folds to the mean of the layers that fold (noise as 0.5).
    k.approx = {{0.70666667f, 0.92666667f, 0.63333333f}, {0, 0, 0}, 0.0f, 0.5f};
    return k;
}

std::vector<CorpusCase> corpus()
{
    std::vector<CorpusCase> cases;
    for (CorpusCase k :
         {arithmetic(), logic(), pattern(), ui(true), ui(false), flow(), bombing(), environment()}) {
        k.g.finish();
        cases.push_back(std::move(k));
    }
    return cases;
}

// The kinds the emitter families handle (all but the leaf and texture ones).
const std::set<T>& familyKinds()
{
    static const std::set<T> kinds{T::TextureBombSample,
                                   T::NormalMapBombSample,
                                   T::TextureArrayBombSample,
                                   T::NormalMapArrayBombSample,
                                   T::BombCells,
                                   T::LandscapeLayerBlend,
                                   T::WindSway,
                                   T::WaterRipple,
                                   T::Add,
                                   T::Multiply,
                                   T::Lerp,
                                   T::OneMinus,
                                   T::Power,
                                   T::Saturate,
                                   T::DotProduct,
                                   T::Sine,
                                   T::Combine3,
                                   T::Subtract,
                                   T::Divide,
                                   T::Absolute,
                                   T::Fract,
                                   T::Smoothstep,
                                   T::Step,
                                   T::Normalize3,
                                   T::SplitRGBA,
                                   T::CombineRGBA,
                                   T::If,
                                   T::Greater,
                                   T::Less,
                                   T::GreaterEqual,
                                   T::LessEqual,
                                   T::Equal,
                                   T::NotEqual,
                                   T::And,
                                   T::Or,
                                   T::Not,
                                   T::Panner,
                                   T::ValueNoise,
                                   T::Fbm,
                                   T::Checker,
                                   T::FbmGrad,
                                   T::RoundedRectSDF,
                                   T::Backdrop,
                                   T::FnInput,
                                   T::FnOutput,
                                   T::FunctionCall,
                                   T::Reroute,
                                   T::StaticSwitch};
    return kinds;
}

size_t outputCount(const MatGraphNode& node)
{
    if (node.type != T::FunctionCall)
        return matNodeDesc(node.type).outputs.size();
    const MaterialGraph* fn = library().resolver(node.payload);
    return fn ? fnInterfaceNodes(*fn, T::FnOutput).size() : 0;
}

// A literal GLSL reads as a float.
std::string literal(float v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.8e", static_cast<double>(v));
    return buf;
}

// Emits what feeds Output input `pin` as a vec3 and compiles it as constant
// declarations, with an array whose size is 1 only when every component is
// within 1e-4 (relative beyond 1) of `expected`: empty when the value is right.
std::string checkConstant(const MaterialGraph& graph, int outputId, int pin,
                          const std::array<float, 3>& expected)
{
    EmitCtx ctx;
    const Scope scope{&graph, "", nullptr, nullptr};
    const std::string expr = inputExpr(ctx, scope, *graph.findNode(outputId), pin, MatPinType::Vec3);
    std::string source = "#version 450\n";
    for (const std::string& line : ke::test::splitLines(ctx.body))
        source += "const " + line.substr(line.find_first_not_of(' ')) + "\n";
    source += "const vec3 keValue = " + expr + ";\n";
    std::string test;
    for (int i = 0; i < 3; ++i) {
        const std::string e = literal(expected[static_cast<size_t>(i)]);
        const std::string c = "keValue[" + std::to_string(i) + "]";
        test += (i ? " && " : "") + ("abs(" + c + " - " + e + ") <= 1e-4 * max(1.0, abs(" + e + "))");
    }
    source += "int keCheck[(" + test + ") ? 1 : -1];\n";
    source += "layout(location = 0) out vec4 oColor;\n"
              "void main() { oColor = vec4(keValue, float(keCheck.length())); }\n";
    return compileGlsl(source, GlslStage::Fragment);
}

} // namespace

TEST(MatEmitCorpusTests, EveryFamilyKindIsUsedWithEveryOutputFed)
{
    std::set<T> seen;
    auto scan = [&seen](const MaterialGraph& graph, const char* name) {
        for (const MatGraphNode& node : graph.nodes) {
            if (!familyKinds().count(node.type))
                continue;
            seen.insert(node.type);
            for (size_t pin = 0; pin < outputCount(node); ++pin) {
                const bool fed =
                    std::any_of(graph.links.begin(), graph.links.end(), [&](const MatGraphLink& l) {
                        return l.srcNode == node.id && l.srcPin == static_cast<int>(pin);
                    });
                EXPECT_TRUE(fed) << name << ": node " << node.id << " (" << matNodeDesc(node.type).name
                                 << ") output " << pin << " feeds nothing";
            }
        }
    };
    for (const CorpusCase& k : corpus())
        scan(k.g.graph, k.name);
    for (const auto& [path, fn] : library().functions)
        scan(fn, path.c_str());
    for (T kind : familyKinds())
        EXPECT_TRUE(seen.count(kind)) << matNodeDesc(kind).name << " is not in the corpus";
}

TEST(MatEmitCorpusTests, EveryGeneratedShaderCompiles)
{
    for (const CorpusCase& k : corpus()) {
        SCOPED_TRACE(k.name);
        const MatShaderGen gen = generateFragment(k.g.graph, library().resolver, nullptr);
        EXPECT_EQ(compileGenerated(gen), "");
        for (const std::string& text : k.mustContain)
            EXPECT_NE(gen.fragment.find(text), std::string::npos) << text << "\n" << gen.fragment;
    }
}

TEST(MatEmitCorpusTests, TheCorpusStagesAreAllGenerated)
{
    const CorpusCase k = corpus()[2];
    const MatShaderGen gen = generateFragment(k.g.graph, library().resolver, nullptr);
    EXPECT_NE(gen.wpo.find("keFbmIGrad("), std::string::npos) << gen.wpo;
    EXPECT_NE(gen.displacement.find("mod(floor("), std::string::npos) << gen.displacement;
}

TEST(MatEmitCorpusTests, ApproximationOfEachGraph)
{
    for (const CorpusCase& k : corpus()) {
        SCOPED_TRACE(k.name);
        const MatApproxSurface s = matGraphApproxSurface(k.g.graph, nullptr);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(s.baseColor[i], k.approx.base[static_cast<size_t>(i)], 1e-5f) << i;
            EXPECT_NEAR(s.emissive[i], k.approx.emissive[static_cast<size_t>(i)], 1e-5f) << i;
        }
        EXPECT_NEAR(s.metallic, k.approx.metallic, 1e-6f);
        EXPECT_NEAR(s.roughness, k.approx.roughness, 1e-6f);
    }
}

// The shader computes what the approximation folds, wherever both apply.
TEST(MatEmitCorpusTests, ConstantBaseColoursAgreeWithTheApproximation)
{
    for (const CorpusCase& k : corpus()) {
        if (!k.baseIsConstant)
            continue;
        SCOPED_TRACE(k.name);
        const MatApproxSurface s = matGraphApproxSurface(k.g.graph, nullptr);
        EXPECT_EQ(checkConstant(k.g.graph, k.g.output, 0, {s.baseColor[0], s.baseColor[1], s.baseColor[2]}),
                  "");
    }
}

// Dividing by a negative number keeps its sign in the shader, as in the
// approximation; only a divisor within 1e-5 of zero is held away from it.
TEST(MatEmitCorpusTests, DivideKeepsTheDivisorsSign)
{
    MatGraphBuilder g;
    const int div = g.add(T::Divide);
    g.link(g.add(T::ConstFloat, {1}), 0, div, 0);
    g.link(g.add(T::ConstFloat, {-2}), 0, div, 1);
    g.link(div, 0, g.output, 0);
    float folded[4] = {};
    ASSERT_TRUE(approxFoldNode(g.graph, div, 0, folded, nullptr));
    EXPECT_EQ(folded[0], -0.5f);
    EXPECT_EQ(checkConstant(g.graph, g.output, 0, {-0.5f, -0.5f, -0.5f}), "");

    MatGraphBuilder v;
    const int vdiv = v.add(T::Divide);
    v.link(v.add(T::ConstColor, {-4, 0, 4e-6f}), 0, vdiv, 1);
    v.link(vdiv, 0, v.output, 0);
    EXPECT_EQ(checkConstant(v.graph, v.output, 0, {-0.25f, 1e5f, 1e5f}), "");
    v.node(v.graph.nodes.back().id).params[2] = -4e-6f;
    EXPECT_EQ(checkConstant(v.graph, v.output, 0, {-0.25f, 1e5f, -1e5f}), "");
}

// The truth thresholds of the logic nodes, computed by the generated code.
TEST(MatEmitCorpusTests, LogicThresholdsInTheShader)
{
    const struct {
        T type;
        float a, b;
        float expected;
    } cases[] = {
        {T::Equal, 0.1f, 0.10005f, 1}, {T::NotEqual, 0.1f, 0.10005f, 0},
        {T::And, 0.5f, 1, 0},          {T::Or, 0.5f, 0.5f, 0},
        {T::Or, 0.51f, 0, 1},          {T::Not, 0.5f, 0, 1},
        {T::GreaterEqual, 1, 1, 1},    {T::Greater, 1, 1, 0},
        {T::LessEqual, 2, 1, 0},       {T::Less, 1, 2, 1},
        {T::If, 0.5f, 0, 1},           {T::If, 0.4999f, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(matNodeDesc(c.type).name) + " " + std::to_string(c.a) + " " +
                     std::to_string(c.b));
        MatGraphBuilder g;
        const int id = g.add(c.type);
        g.link(g.add(T::ConstFloat, {c.a}), 0, id, 0);
        if (c.type != T::Not && c.type != T::If)
            g.link(g.add(T::ConstFloat, {c.b}), 0, id, 1);
        g.link(id, 0, g.output, 0);
        EXPECT_EQ(checkConstant(g.graph, g.output, 0, {c.expected, c.expected, c.expected}), "");
    }
}

// Every kind the palette offers, alone, with its outputs feeding every input of
// the Output node (so every stage), in a surface and in an interface material:
// families without an emitter in this build still give code that compiles.
// One test per material domain and half of the palette, so that each stays
// short under the sanitizers.
class MatEmitEveryKind : public ::testing::TestWithParam<std::tuple<float, int>> {};

TEST_P(MatEmitEveryKind, FeedingEveryOutputCompiles)
{
    const auto [domain, half] = GetParam();
    const size_t outputInputs = matNodeDesc(T::Output).inputs.size();
    ASSERT_GE(outputInputs, 10u);
    const auto& registry = matNodeRegistry();
    const size_t middle = registry.size() / 2;
    for (size_t i = half ? middle : 0; i < (half ? registry.size() : middle); ++i) {
        const MatNodeDesc& desc = registry[i];
        if (desc.outputs.empty())
            continue;
        MatGraphBuilder b;
        b.out().params[3] = domain;
        const int id = b.add(desc.type);
        for (size_t j = 0; j < outputInputs; ++j)
            b.link(id, static_cast<int>(j % desc.outputs.size()), b.output, static_cast<int>(j));
        const MatShaderGen gen = generateFragment(b.graph, library().resolver, nullptr);
        EXPECT_EQ(compileGenerated(gen), "") << desc.name << " domain " << domain;
    }
}

INSTANTIATE_TEST_SUITE_P(Palette, MatEmitEveryKind,
                         ::testing::Combine(::testing::Values(0.0f, 1.0f), ::testing::Values(0, 1)),
                         [](const ::testing::TestParamInfo<std::tuple<float, int>>& info) {
                             return std::string(std::get<0>(info.param) > 0.5f ? "Interface" : "Surface") +
                                    (std::get<1>(info.param) ? "SecondHalf" : "FirstHalf");
                         });

// What each corpus graph computes for one output, moved into World Position
// Offset and Displacement, compiles in the vertex and domain stages too. One
// test per corpus graph.
class MatEmitCorpusStages : public ::testing::TestWithParam<size_t> {};

TEST_P(MatEmitCorpusStages, EveryOutputsCodeAlsoCompilesInTheOtherStages)
{
    const CorpusCase k = corpus()[GetParam()];
    std::vector<MatGraphLink> feeds;
    for (const MatGraphLink& link : k.g.graph.links)
        if (link.dstNode == k.g.output && link.dstPin != 8 && link.dstPin != 9)
            feeds.push_back(link);
    for (const MatGraphLink& feed : feeds) {
        MaterialGraph graph = k.g.graph;
        for (int pin : {8, 9})
            ASSERT_TRUE(graph.connect(feed.srcNode, feed.srcPin, k.g.output, pin));
        const MatShaderGen gen = generateFragment(graph, library().resolver, nullptr);
        EXPECT_EQ(compileGenerated(gen), "") << k.name << ", output " << feed.dstPin;
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, MatEmitCorpusStages, ::testing::Range<size_t>(0, corpus().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             std::string name;
                             for (char c : std::string(corpus()[info.param].name))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });
