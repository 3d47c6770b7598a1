// Texture bombing: the shared lattice statement (its parameter texts, key and
// cache), the statements of the four sampling kinds in each stage, the
// variants and guarded forms, and Bombing Cells.

#include "GlslCompile.h"
#include "MatEmitTestSupport.h"

using namespace KE;
using KE::test::EmitFixture;
using T = MatNodeType;

namespace {

// The three taps of a grid as the sampling kinds read them; `coord(i)` is the
// tap's coordinate.
template <typename Coord>
std::string taps(const std::string& sampler, const std::string& g, Coord coord)
{
    std::string text;
    for (int i = 0; i < 3; ++i) {
        const std::string k = std::to_string(i);
        text += (i ? " + " : "") + g + "w." + "xyz"[i] + " * textureGrad(" + sampler + ", " + coord(k) +
                ", " + g + "r" + k + " * " + g + "dx, " + g + "r" + k + " * " + g + "dy)";
    }
    return text + ";";
}

std::string grid(const std::string& g, const std::string& call, const std::string& derivatives)
{
    return "vec2 " + g + "t0, " + g + "t1, " + g + "t2; mat2 " + g + "r0, " + g + "r1, " + g + "r2; vec3 " +
           g + "w; " + call + derivatives;
}

} // namespace

TEST(MatEmitBombTests, NormalisedParameterTexts)
{
    EXPECT_EQ(bombSeedText(0.5f), "1u");
    EXPECT_EQ(bombSeedText(1.5f), "2u");
    EXPECT_EQ(bombSeedText(2.5f), "3u");
    EXPECT_EQ(bombSeedText(-0.5f), "4294967295u");
    EXPECT_EQ(bombSeedText(-1.0f), "4294967295u");
    EXPECT_EQ(bombSeedText(-3e9f), "2294967296u");
    EXPECT_EQ(bombSeedText(3e9f), "2000000000u");
    EXPECT_EQ(bombSeedText(std::nanf("")), "0u");

    const struct {
        float rotation, sharpness;
        const char* call;
    } cases[] = {
        {5, 40, "keBombGrid(vUV, 0.500000, 1.000000, 32.000000, 0u, "},
        {-2, 0.5f, "keBombGrid(vUV, 0.500000, 0.000000, 0.500000, 0u, "},
        {0.25f, 0, "keBombGrid(vUV, 0.500000, 0.250000, 7.000000, 0u, "},
        {1, -1, "keBombGrid(vUV, 0.500000, 1.000000, 7.000000, 0u, "},
    };
    for (const auto& c : cases) {
        EmitFixture f;
        std::string code;
        bombGrid(f.ctx, f.scope, "vUV", "0.500000",
                 f.node(f.add(T::TextureBombSample, {c.rotation, c.sharpness})), code, false);
        EXPECT_NE(code.find(c.call), std::string::npos) << code;
    }
}

TEST(MatEmitBombTests, GridStatementKeyAndCache)
{
    EmitFixture f;
    f.ctx.tempCounter = 12;
    const MatGraphNode& node = f.node(f.add(T::TextureBombSample));
    std::string code;
    EXPECT_EQ(bombGrid(f.ctx, f.scope, "vUV", "0.500000", node, code, false), "n13_g");
    EXPECT_EQ(code,
              grid("n13_g",
                   "keBombGrid(vUV, 0.500000, 1.000000, 7.000000, 0u, n13_gt0, n13_gt1, n13_gt2, n13_gr0, "
                   "n13_gr1, n13_gr2, n13_gw); ",
                   "vec2 n13_gdx = dFdx(vUV); vec2 n13_gdy = dFdy(vUV); "));
    EXPECT_EQ(f.ctx.bombGridCache.at("|vUV|0.500000|1.000000|7.000000|0u"), "n13_g");
    EXPECT_TRUE(f.ctx.needsBombGrid);
    EXPECT_FALSE(f.ctx.needsBombGridV);

    // Cached: nothing appended, the counter kept, the flag still set.
    f.ctx.needsBombGrid = false;
    std::string again = "kept ";
    EXPECT_EQ(bombGrid(f.ctx, f.scope, "vUV", "0.500000", node, again, false), "n13_g");
    EXPECT_EQ(again, "kept ");
    EXPECT_EQ(f.ctx.tempCounter, 13);
    EXPECT_TRUE(f.ctx.needsBombGrid);

    // The variants form is a grid of its own, with the random bytes.
    std::string variants;
    EXPECT_EQ(bombGrid(f.ctx, f.scope, "vUV", "0.500000", node, variants, true), "n14_g");
    EXPECT_NE(variants.find("vec3 n14_gw; uvec3 n14_gs; keBombGridV(vUV, "), std::string::npos) << variants;
    EXPECT_NE(variants.find("n14_gw, n14_gs); "), std::string::npos) << variants;
    EXPECT_TRUE(f.ctx.bombGridCache.count("|vUV|0.500000|1.000000|7.000000|0u|V"));
    EXPECT_TRUE(f.ctx.needsBombGridV);

    // Outside the fragment stage there are no derivatives; each stage has its own grid.
    for (const char* key : {"ds", "ds/12", "vs", "vs/3"}) {
        const Scope other{&f.graph, key, nullptr, nullptr};
        std::string text;
        const std::string p = bombGrid(f.ctx, other, "vUV", "0.500000", node, text, false);
        EXPECT_NE(p, "n13_g") << key;
        EXPECT_NE(text.find("vec2 " + p + "dx = vec2(0.0); vec2 " + p + "dy = vec2(0.0); "),
                  std::string::npos)
            << text;
        EXPECT_EQ(text.find("dFd"), std::string::npos) << text;
    }
}

TEST(MatEmitBombTests, TextureBombingSharesItsGrid)
{
    EmitFixture f;
    const int first = f.add(T::TextureBombSample, {}, "tex/a");
    f.ctx.tempCounter = 7;
    const auto r = f.run(emitBombNode, first, "n7");
    EXPECT_TRUE(r.handled);
    const std::string sum = taps("keTexP0", "n8_g", [](const std::string& k) { return "n8_gt" + k; });
    EXPECT_EQ(r.code,
              grid("n8_g",
                   "keBombGrid(vUV, 0.500000, 1.000000, 7.000000, 0u, n8_gt0, n8_gt1, n8_gt2, n8_gr0, "
                   "n8_gr1, n8_gr2, n8_gw); ",
                   "vec2 n8_gdx = dFdx(vUV); vec2 n8_gdy = dFdy(vUV); ") +
                  "vec4 n7 = " + sum);
    EXPECT_EQ(r.outs, (std::vector<std::string>{"n7.xyz", "n7.w"}));

    // The same lattice under another texture: no grid statement, the same prefix.
    f.ctx.tempCounter = 9;
    const auto shared = f.run(emitBombNode, f.add(T::TextureBombSample, {}, "tex/b"), "n9");
    EXPECT_EQ(shared.code,
              "vec4 n9 = " + taps("keTexP1", "n8_g", [](const std::string& k) { return "n8_gt" + k; }));
    // Another seed: a grid of its own.
    const auto seeded = f.run(emitBombNode, f.add(T::TextureBombSample, {1, 7, 3}, "tex/a"), "n11");
    EXPECT_NE(seeded.code.find("keBombGrid(vUV, 0.500000, 1.000000, 7.000000, 3u, n10_gt0"),
              std::string::npos)
        << seeded.code;
}

TEST(MatEmitBombTests, NormalMapBombing)
{
    for (float strength : {0.0f, 2.0f}) {
        EmitFixture f;
        const int id = f.add(T::NormalMapBombSample, {1, 7, 0, strength}, "tex/n");
        const auto r = f.run(emitBombNode, id);
        std::string expected =
            grid("n1_g",
                 "keBombGrid(vUV, 0.500000, 1.000000, 7.000000, 0u, n1_gt0, n1_gt1, n1_gt2, "
                 "n1_gr0, n1_gr1, n1_gr2, n1_gw); ",
                 "vec2 n1_gdx = dFdx(vUV); vec2 n1_gdy = dFdy(vUV); ");
        for (const char* k : {"0", "1", "2"}) {
            expected += "vec3 n7_" + std::string(k) + " = textureGrad(keTexP0, n1_gt" + k + ", n1_gr" + k +
                        " * n1_gdx, n1_gr" + k + " * n1_gdy).xyz * 2.0 - 1.0; n7_" + k +
                        ".xy = transpose(n1_gr" + k + ") * n7_" + k + ".xy; ";
        }
        expected += "vec3 n7_t = n1_gw.x * n7_0 + n1_gw.y * n7_1 + n1_gw.z * n7_2; n7_t.xy *= " +
                    std::string(strength > 0 ? "2.000000" : "1.000000") +
                    "; vec3 n7 = kePerturbNormal(normalize(vNormal), normalize(n7_t), vWorldPos, vUV);";
        EXPECT_EQ(r.code, expected);
        EXPECT_TRUE(r.outs.empty());
        EXPECT_TRUE(f.ctx.needsPerturbNormal);
        EXPECT_FALSE(f.ctx.needsPerturbNormalD);
    }
}

// Normal maps need the fragment's derivatives; colour bombing reads level 0.
TEST(MatEmitBombTests, StagesWithoutDerivatives)
{
    for (const char* key : {"ds", "ds/12", "vs", "vs/7"}) {
        for (T type : {T::NormalMapBombSample, T::NormalMapArrayBombSample}) {
            EmitFixture f;
            f.scope.key = key;
            const auto r = f.run(emitBombNode, f.add(type, {}, "tex/n"));
            EXPECT_EQ(r.code, "vec3 n7 = normalize(vNormal); // Normal Map: fragment stage only") << key;
            EXPECT_TRUE(f.ctx.textureSlots.empty());
            EXPECT_FALSE(f.ctx.needsPerturbNormal || f.ctx.needsBombGrid || f.ctx.needsBombGridV);
        }
        EmitFixture f;
        f.scope.key = key;
        const auto r = f.run(emitBombNode, f.add(T::TextureBombSample, {}, "tex/a"));
        EXPECT_NE(
            r.code.find("vec2 n1_gdx = vec2(0.0); vec2 n1_gdy = vec2(0.0); vec4 n7 = n1_gw.x * textureGrad("),
            std::string::npos)
            << key << ": " << r.code;
    }
}

TEST(MatEmitBombTests, ArrayBombingWithAndWithoutGroups)
{
    // Slice and Groups fed by constants: their variables number the requests.
    EmitFixture f;
    const int id = f.add(T::TextureArrayBombSample, {}, "tex/arr");
    f.link(f.add(T::ConstFloat, {2}), 0, id, 1);
    const auto plain = f.run(emitBombNode, id);
    EXPECT_EQ(plain.code,
              "float n7_l = clamp(floor(n1 + 0.5), 0.0, float(textureSize(keTexP0, 0).z - 1)); " +
                  grid("n2_g",
                       "keBombGrid(vUV, 0.500000, 1.000000, 7.000000, 0u, n2_gt0, n2_gt1, n2_gt2, "
                       "n2_gr0, n2_gr1, n2_gr2, n2_gw); ",
                       "vec2 n2_gdx = dFdx(vUV); vec2 n2_gdy = dFdy(vUV); ") +
                  "vec4 n7 = " +
                  taps("keTexP0", "n2_g", [](const std::string& k) { return "vec3(n2_gt" + k + ", n7_l)"; }));
    EXPECT_EQ(f.ctx.textureSlotIsArray, std::vector<bool>{true});

    EmitFixture g;
    const int grouped = g.add(T::TextureArrayBombSample, {}, "tex/arr");
    g.link(g.add(T::ConstFloat, {2}), 0, grouped, 1);
    g.link(g.add(T::ConstFloat, {4}), 0, grouped, 3);
    const auto r = g.run(emitBombNode, grouped);
    std::string selection;
    for (const char* k : {"0", "1", "2"}) {
        selection += "int n7_s" + std::string(k) + " = clamp(int(n7_l) * n7_V + int(((n3_gs." +
                     "xyz"[k[0] - '0'] + " & 255u) * uint(n7_V)) >> 8u), 0, textureSize(keTexP0, 0).z - 1); ";
    }
    const std::string expected =
        "float n7_l = clamp(floor(n1 + 0.5), 0.0, float(textureSize(keTexP0, 0).z - 1)); int n7_V = "
        "int(floor(n2 + 0.5)) > 0 ? max(textureSize(keTexP0, 0).z / int(floor(n2 + 0.5)), 1) : 1; vec2 "
        "n3_gt0, "
        "n3_gt1, n3_gt2; mat2 n3_gr0, n3_gr1, n3_gr2; vec3 n3_gw; uvec3 n3_gs; keBombGridV(vUV, 0.500000, "
        "1.000000, 7.000000, 0u, n3_gt0, n3_gt1, n3_gt2, n3_gr0, n3_gr1, n3_gr2, n3_gw, n3_gs); vec2 n3_gdx "
        "= "
        "dFdx(vUV); vec2 n3_gdy = dFdy(vUV); vec4 n7; if (n7_V == 1) { n7 = " +
        taps("keTexP0", "n3_g", [](const std::string& k) { return "vec3(n3_gt" + k + ", n7_l)"; }) +
        " } else { " + selection + "n7 = " +
        taps("keTexP0", "n3_g",
             [](const std::string& k) { return "vec3(n3_gt" + k + ", float(n7_s" + k + "))"; }) +
        " }";
    EXPECT_EQ(r.code, expected);
    EXPECT_TRUE(g.ctx.needsBombGridV);
    EXPECT_FALSE(g.ctx.needsBombGrid);

    // Without a texture the fallback is sampled in two dimensions; Slice and
    // Groups are never read, so their sources are not emitted.
    EmitFixture h;
    const int bare = h.add(T::NormalMapArrayBombSample);
    h.link(h.add(T::ConstFloat, {2}), 0, bare, 1);
    h.link(h.add(T::ConstFloat, {4}), 0, bare, 3);
    const auto fallback = h.run(emitBombNode, bare);
    EXPECT_EQ(h.ctx.body, "");
    EXPECT_EQ(h.ctx.tempCounter, 1); // the grid only
    EXPECT_NE(fallback.code.find("vec3 n7_0 = textureGrad(keTex0, n1_gt0, "), std::string::npos)
        << fallback.code;
    EXPECT_EQ(fallback.code.find("n7_l"), std::string::npos);
    EXPECT_TRUE(h.ctx.usesDefaultTexture);
}

TEST(MatEmitBombTests, VariantNormalsSelectTheirLayers)
{
    EmitFixture f;
    const int id = f.add(T::NormalMapArrayBombSample, {}, "tex/narr");
    f.link(f.add(T::ConstFloat, {4}), 0, id, 3);
    const std::string code = f.run(emitBombNode, id).code;
    const std::string expected_head = "vec3 n7_0, n7_1, n7_2; if (n7_V == 1) { n7_0 = textureGrad(keTexP0, "
                                      "vec3(n2_gt0, n7_l), ";
    EXPECT_NE(code.find(expected_head), std::string::npos) << code;
    EXPECT_NE(code.find("} else { int n7_s0 = "), std::string::npos) << code;
    EXPECT_NE(code.find("n7_2 = textureGrad(keTexP0, vec3(n2_gt2, float(n7_s2)), "), std::string::npos)
        << code;
    EXPECT_NE(code.find("n7_2.xy = transpose(n2_gr2) * n7_2.xy; } vec3 n7_t = "), std::string::npos) << code;
    EXPECT_EQ(code.find("vec3 n7_1 ="), std::string::npos) << code;
}

// Inside an If branch the statements that take derivatives come before the
// byte 1; a normal map then uses derivatives taken there.
TEST(MatEmitBombTests, GuardedNodesSplitBeforeTheBranch)
{
    EmitFixture f;
    const int normal = f.add(T::NormalMapBombSample, {}, "tex/n");
    const int colour = f.add(T::TextureBombSample, {}, "tex/a");
    f.ctx.nodeGuards[normal] = "9:0+";
    f.ctx.nodeGuards[colour] = "9:0-";
    const std::string n = f.run(emitBombNode, normal).code;
    const size_t split = n.find('\x01');
    ASSERT_NE(split, std::string::npos);
    const std::string before = "vec2 n1_gdy = dFdy(vUV); vec3 n7_dp1 = dFdx(vWorldPos); vec3 n7_dp2 = "
                               "dFdy(vWorldPos); ";
    EXPECT_EQ(n.substr(split - before.size(), before.size()), before);
    EXPECT_EQ(n.find("dFd", split), std::string::npos);
    const std::string tail =
        "vec3 n7 = kePerturbNormalD(normalize(vNormal), normalize(n7_t), n7_dp1, n7_dp2, "
        "n1_gdx, n1_gdy);";
    EXPECT_EQ(n.substr(n.size() - tail.size()), tail);
    EXPECT_TRUE(f.ctx.needsPerturbNormalD);

    const std::string c = f.run(emitBombNode, colour, "n8").code;
    EXPECT_EQ(c.substr(c.find('\x01'), 6), "\x01vec4 ");

    // In a function's scope the node is never split.
    f.scope.key = "/4";
    const std::string inFunction = f.run(emitBombNode, normal, "n9").code;
    EXPECT_EQ(inFunction.find('\x01'), std::string::npos);
    EXPECT_NE(inFunction.find("vec3 n9 = kePerturbNormal(normalize(vNormal)"), std::string::npos);
}

TEST(MatEmitBombTests, BombingCells)
{
    EmitFixture f;
    const auto r = f.run(emitBombNode, f.add(T::BombCells, {3}), "n9");
    EXPECT_EQ(r.code,
              "vec3 n9w, n9a, n9b, n9c; keBombCells(vUV, 8.000000, 7.000000, 3u, n9w, n9a, n9b, n9c);");
    EXPECT_EQ(r.outs, (std::vector<std::string>{"n9w", "n9a", "n9b", "n9c"}));
    EXPECT_TRUE(f.ctx.needsBombCells);
    EXPECT_FALSE(f.ctx.needsBombGrid);

    // Inputs in pin order: UV, Cell, Blend.
    const int linked = f.add(T::BombCells, {-1});
    for (int pin = 0; pin < 3; ++pin)
        f.link(f.add(pin ? T::ConstFloat : T::ConstVec2), 0, linked, pin);
    EXPECT_EQ(f.run(emitBombNode, linked, "n10").code,
              "vec3 n10w, n10a, n10b, n10c; keBombCells(n1, n2, n3, 4294967295u, n10w, n10a, n10b, n10c);");
}

TEST(MatEmitBombTests, OtherKindsAreDeclinedUntouched)
{
    for (T type : {T::NormalMapArraySample, T::WaterRipple}) {
        EmitFixture f;
        std::string code;
        std::vector<std::string> outs{"x"};
        EXPECT_FALSE(emitBombNode(f.ctx, f.scope, f.node(f.add(type, {}, "tex/a")), "n7", code, outs));
        EXPECT_EQ(code, "");
        EXPECT_EQ(outs, std::vector<std::string>{"x"});
        EXPECT_TRUE(f.ctx.textureSlots.empty());
        EXPECT_EQ(f.ctx.tempCounter, 0);
    }
}

// Bombing routed into World Position Offset carries the lattice functions
// into the vertex text, which takes no derivatives and compiles.
TEST(MatEmitBombTests, WorldPositionOffsetDeclaresTheBombingFunctions)
{
    test::MatGraphBuilder b;
    const int bomb = b.add(T::TextureBombSample, {}, "tex/a");
    const int cells = b.add(T::BombCells);
    const int sum = b.add(T::Add);
    b.link(bomb, 0, sum, 0);
    b.link(cells, 1, sum, 1);
    b.link(sum, 0, b.output, 8);
    const MatShaderGen gen = generateFragment(b.graph, MatFunctionResolver{}, nullptr);
    std::string declarations;
    std::string code;
    matSplitWpo(gen.wpo, declarations, code);
    for (const char* function :
         {"uvec3 keBombHash(", "void keBombCells(", "void keBombTap(", "void keBombGrid("})
        EXPECT_NE(declarations.find(function), std::string::npos) << function;
    EXPECT_EQ(code.find("dFd"), std::string::npos) << code;
    EXPECT_EQ(test::compileGenerated(gen), "");
}
