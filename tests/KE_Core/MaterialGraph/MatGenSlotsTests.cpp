// Parameter slots, texture slots and the texture-array variant count.

#include "MatGenTestGraph.h"

namespace KE {
namespace {

using T = MatNodeType;

MatGraphNode paramNode(T type, const std::string& name, std::initializer_list<float> p, int id = 5)
{
    MatGraphNode n;
    n.id = id;
    n.type = type;
    n.payload = name;
    int i = 0;
    for (float v : p)
        n.params[i++] = v;
    return n;
}

TEST(MatGenSlots, ParameterSlotsShareByNameAndKeepTheFirstKind)
{
    EmitCtx ctx;
    MatGraphNode gloss = paramNode(T::ParamFloat, "Gloss", {0.25f});
    gloss.group = "Surface";
    gloss.tooltip = "Shininess";
    EXPECT_EQ(paramSlot(ctx, gloss, MatParamKind::Float), 0);
    EXPECT_EQ(paramSlot(ctx, paramNode(T::ParamColor, "Gloss", {1, 1, 1}), MatParamKind::Color), 0);
    ASSERT_EQ(ctx.paramSlots.size(), 1u);
    const MatParamSlot& s = ctx.paramSlots[0];
    EXPECT_EQ(s.kind, MatParamKind::Float);
    EXPECT_FALSE(s.isColor);
    EXPECT_EQ(s.value[0], 0.25f);
    EXPECT_EQ(s.value[1], 0.0f);
    EXPECT_EQ(s.group, "Surface");
    EXPECT_EQ(s.tooltip, "Shininess");

    EXPECT_EQ(paramSlot(ctx, paramNode(T::ParamVec2, "", {3, 4, 5, 6}, 13), MatParamKind::Vec2), 1);
    EXPECT_EQ(ctx.paramSlots[1].name, "param_13");
    EXPECT_EQ(std::vector<float>(ctx.paramSlots[1].value, ctx.paramSlots[1].value + 4),
              (std::vector<float>{3, 4, 0, 0}));
}

TEST(MatGenSlots, ParameterValuesPerKind)
{
    struct Case {
        MatParamKind kind;
        std::vector<float> value;
        float sliderMin;
        float sliderMax;
    };
    const Case cases[] = {
        {MatParamKind::Float, {1.5f, 0, 0, 0}, 2.5f, 3.5f},
        {MatParamKind::Color, {1.5f, 2.5f, 3.5f, 0}, 0, 0},
        {MatParamKind::Vec2, {1.5f, 2.5f, 0, 0}, 0, 0},
        {MatParamKind::Vec4, {1.5f, 2.5f, 3.5f, 4.5f}, 0, 0},
        {MatParamKind::Bool, {1.5f, 0, 0, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        EmitCtx ctx;
        paramSlot(ctx, paramNode(T::ParamFloat, "P", {1.5f, 2.5f, 3.5f, 4.5f}), c.kind);
        const MatParamSlot& s = ctx.paramSlots.at(0);
        EXPECT_EQ(std::vector<float>(s.value, s.value + 4), c.value) << int(c.kind);
        EXPECT_EQ(s.sliderMin, c.sliderMin);
        EXPECT_EQ(s.sliderMax, c.sliderMax);
        EXPECT_EQ(s.isColor, c.kind == MatParamKind::Color);
    }
}

TEST(MatGenSlots, SeventeenthParameterNameGetsNoSlot)
{
    EmitCtx ctx;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(paramSlot(ctx, paramNode(T::ParamFloat, "p" + std::to_string(i), {}), MatParamKind::Float),
                  i);
    EXPECT_EQ(paramSlot(ctx, paramNode(T::ParamFloat, "late", {}), MatParamKind::Float), -1);
    EXPECT_EQ(paramSlot(ctx, paramNode(T::ParamColor, "p7", {}), MatParamKind::Color), 7);
    EXPECT_EQ(ctx.paramSlots.size(), 16u);
}

TEST(MatGenSlots, TextureSlotsByReferenceAndArrayFlag)
{
    EmitCtx ctx;
    auto tex = [](const std::string& ref) {
        MatGraphNode n;
        n.type = T::TextureSample;
        n.payload = ref;
        return n;
    };
    bool isArray = true;
    EXPECT_EQ(textureSampler(ctx, tex("a"), false, &isArray), "keTexP0");
    EXPECT_FALSE(isArray);
    EXPECT_EQ(textureSampler(ctx, tex("b"), false), "keTexP1");
    EXPECT_EQ(textureSampler(ctx, tex("a"), false), "keTexP0");
    EXPECT_EQ(textureSampler(ctx, tex("a"), true, &isArray), "keTexP2");
    EXPECT_TRUE(isArray);
    EXPECT_EQ(textureSampler(ctx, tex("c"), false), "keTexP3");
    EXPECT_FALSE(ctx.usesDefaultTexture);
    EXPECT_EQ(textureSampler(ctx, tex("d"), true, &isArray), "keTex0");
    EXPECT_FALSE(isArray);
    EXPECT_TRUE(ctx.usesDefaultTexture);
    EXPECT_EQ(ctx.textureSlots, (std::vector<std::string>{"a", "b", "a", "c"}));
    EXPECT_EQ(ctx.textureSlotIsArray, (std::vector<bool>{false, false, true, false}));

    EmitCtx empty;
    EXPECT_EQ(textureSampler(empty, tex(""), true, &isArray), "keTex0");
    EXPECT_FALSE(isArray);
    EXPECT_TRUE(empty.usesDefaultTexture);
    EXPECT_TRUE(empty.textureSlots.empty());
}

TEST(MatGenSlots, VariantCountExpression)
{
    EXPECT_EQ(variantCount("keTexP0", "n3"),
              "int(floor(n3 + 0.5)) > 0 ? max(textureSize(keTexP0, 0).z / int(floor(n3 + 0.5)), 1) : 1");
}

} // namespace
} // namespace KE
