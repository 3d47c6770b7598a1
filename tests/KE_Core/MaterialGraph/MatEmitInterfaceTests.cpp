// The interface emitter: the rounded-rectangle distance field and the
// backdrop, with the interface block and support functions they request.

#include "MatEmitTestSupport.h"

using namespace KE;
using KE::test::EmitFixture;
using T = MatNodeType;

TEST(MatEmitInterfaceTests, RoundedRectInEveryDomain)
{
    for (bool ui : {false, true}) {
        EmitFixture f;
        f.ctx.uiDomain = ui;
        const auto r = f.run(emitUiNode, f.add(T::RoundedRectSDF));
        EXPECT_TRUE(r.handled);
        EXPECT_EQ(r.code, "float n7 = keUIBoxSDF((vUV - 0.5) * keUI.rect.xy, max(keUI.rect.xy * 0.5 - "
                          "vec2(0.000000), vec2(0.0)), vec4(8.000000));");
        EXPECT_EQ(r.outs, (std::vector<std::string>{"n7", "clamp(0.5 - n7, 0.0, 1.0)"}));
        EXPECT_TRUE(f.ctx.usesUiBlock);
        EXPECT_TRUE(f.ctx.needsUiBoxSdf);
        EXPECT_FALSE(f.ctx.needsBackdrop);
    }
}

TEST(MatEmitInterfaceTests, RoundedRectRequestsRadiusThenInset)
{
    EmitFixture f;
    const int sdf = f.add(T::RoundedRectSDF);
    f.link(f.add(T::ConstFloat, {4}), 0, sdf, 0);
    f.link(f.add(T::ConstFloat, {2}), 0, sdf, 1);
    EXPECT_EQ(
        f.run(emitUiNode, sdf).code,
        "float n7 = keUIBoxSDF((vUV - 0.5) * keUI.rect.xy, max(keUI.rect.xy * 0.5 - vec2(n2), vec2(0.0)), "
        "vec4(n1));");
}

TEST(MatEmitInterfaceTests, BackdropSamplesOnlyInInterfaceMaterials)
{
    EmitFixture ui;
    ui.ctx.uiDomain = true;
    EXPECT_EQ(ui.run(emitUiNode, ui.add(T::Backdrop)).code, "vec3 n7 = keBackdropBlur(8.000000);");
    EXPECT_TRUE(ui.ctx.usesUiBlock);
    EXPECT_TRUE(ui.ctx.needsBackdrop);

    EmitFixture surface;
    const auto r = surface.run(emitUiNode, surface.add(T::Backdrop));
    EXPECT_TRUE(r.handled);
    EXPECT_EQ(r.code, "vec3 n7 = vec3(0.0) * 8.000000; // Backdrop: UI domain only");
    EXPECT_TRUE(r.outs.empty());
    EXPECT_FALSE(surface.ctx.usesUiBlock || surface.ctx.needsBackdrop || surface.ctx.needsUiBoxSdf);
}

// The backdrop is a screen image: vertex and domain stage code of an interface
// material reads black and asks for no declaration.
TEST(MatEmitInterfaceTests, BackdropSamplesOnlyInTheFragmentStage)
{
    for (const char* key : {"vs", "ds", "vs/12"}) {
        EmitFixture f;
        f.ctx.uiDomain = true;
        f.scope.key = key;
        const auto r = f.run(emitUiNode, f.add(T::Backdrop));
        EXPECT_TRUE(r.handled);
        EXPECT_EQ(r.code, std::string("vec3 n7 = vec3(0.0) * 8.000000; // Backdrop: no backdrop in the ") +
                              (key[0] == 'v' ? "vertex" : "domain") + " stage")
            << key;
        EXPECT_FALSE(f.ctx.usesUiBlock || f.ctx.needsBackdrop) << key;
    }
}

TEST(MatEmitInterfaceTests, PlainInterfaceReadsAreLeftToOthers)
{
    for (T type : {T::ElementSize, T::ElementUV, T::BorderDistance, T::ElementState, T::Add}) {
        EmitFixture f;
        f.ctx.uiDomain = true;
        std::string code = "kept";
        std::vector<std::string> outs;
        EXPECT_FALSE(emitUiNode(f.ctx, f.scope, f.node(f.add(type)), "n7", code, outs));
        EXPECT_EQ(code, "kept");
        EXPECT_FALSE(f.ctx.usesUiBlock);
    }
}
