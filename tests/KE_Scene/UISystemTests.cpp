// Scene UI extraction: screen rectangles, canvases and their scale, activity,
// the records of images, buttons and text, and the layer order.

#include "KestrixScene/UISystem.h"

#include "SceneUITestSupport.h"

#include "UIWidget/UIFonts.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

using ke::test::SceneUITest;

std::vector<UIRenderObject> extract(const KestrixWorld& world, float w, float h)
{
    std::vector<UIRenderObject> out;
    UISystem::extract(world, w, h, out);
    return out;
}

std::vector<UIRenderObject> quadsOf(const std::vector<UIRenderObject>& list)
{
    std::vector<UIRenderObject> quads;
    for (const UIRenderObject& r : list) {
        if (r.kind == UIRenderObject::kQuad)
            quads.push_back(r);
    }
    return quads;
}

TEST_F(SceneUITest, ScreenRectScalesAnchorsAndNests)
{
    const entt::entity c = canvas(1920, 1080);
    const entt::entity b = button(c, {100, 50}, {200, 60});
    const std::vector<UIRenderObject> out = extract(world, 960, 540);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].position, glm::vec2(50, 25));
    EXPECT_EQ(out[0].size, glm::vec2(100, 30));
    EXPECT_EQ(out[0].color, UIButtonComponent{}.normalColor);
    EXPECT_EQ(out[0].layer, 0);

    // Centred in its parent element: anchor 4, pivot (0.5, 0.5), position 0.
    const entt::entity child = element(b, {0, 0}, {20, 10});
    el(child).anchor = 4;
    el(child).pivot = {0.5f, 0.5f};
    glm::vec2 pos, size;
    ASSERT_TRUE(UISystem::computeScreenRect(world.registry, child, 960, 540, 0.5f, 0.5f, pos, size));
    EXPECT_EQ(size, glm::vec2(10, 5));
    EXPECT_EQ(pos + size * 0.5f, glm::vec2(50 + 50, 25 + 15));
    EXPECT_EQ(UISystem::nestingDepth(world.registry, child), 1);
    EXPECT_EQ(UISystem::nestingDepth(world.registry, b), 0);

    // Every anchor selects its fraction of the parent; unknown values act as 0.
    const glm::vec2 fractions[] = {{0, 0},    {0.5f, 0}, {1, 0},    {0, 0.5f}, {0.5f, 0.5f},
                                   {1, 0.5f}, {0, 1},    {0.5f, 1}, {1, 1},    {0, 0}};
    el(child).pivot = {0, 0};
    for (uint8_t anchor = 0; anchor < 10; ++anchor) {
        el(child).anchor = anchor == 9 ? 200 : anchor;
        ASSERT_TRUE(UISystem::computeScreenRect(world.registry, child, 960, 540, 1, 1, pos, size));
        EXPECT_EQ(pos, glm::vec2(100, 50) + fractions[anchor] * glm::vec2(200, 60)) << int(anchor);
    }

    EXPECT_FALSE(UISystem::computeScreenRect(world.registry, c, 960, 540, 1, 1, pos, size))
        << "not an element";
    el(b).active = false;
    EXPECT_FALSE(UISystem::computeScreenRect(world.registry, child, 960, 540, 1, 1, pos, size))
        << "an inactive element above";
}

TEST_F(SceneUITest, InactiveElementsAndSubtreesDrawNothing)
{
    const entt::entity c = canvas(100, 100);
    const entt::entity parent = button(c, {0, 0}, {50, 50});
    const entt::entity child = button(parent, {5, 5}, {10, 10});
    const entt::entity other = button(c, {60, 60}, {10, 10});
    EXPECT_EQ(extract(world, 100, 100).size(), 3u);

    el(parent).active = false;
    std::vector<UIRenderObject> out = extract(world, 100, 100);
    ASSERT_EQ(out.size(), 1u) << "the active child of an inactive element is not drawn";
    EXPECT_EQ(out[0].position, glm::vec2(60, 60));

    el(parent).active = true;
    world.registry.emplace<InactiveComponent>(parent);
    EXPECT_EQ(extract(world, 100, 100).size(), 1u) << "an inactive entity hides its subtree";
    world.registry.remove<InactiveComponent>(parent);
    world.registry.emplace<InactiveComponent>(c);
    EXPECT_TRUE(extract(world, 100, 100).empty()) << "and so does an inactive canvas entity";
    world.registry.remove<InactiveComponent>(c);
    world.registry.get<UICanvasComponent>(c).active = false;
    EXPECT_TRUE(extract(world, 100, 100).empty());
    (void)child;
    (void)other;
}

TEST_F(SceneUITest, ElementsWithoutACanvasUseThePrimaryCanvas)
{
    const entt::entity first = canvas(200, 200);
    const entt::entity last = canvas(100, 100);
    const entt::entity orphan = button(entt::null, {10, 0}, {10, 10});
    // The primary canvas is the active one stored last.
    std::vector<UIRenderObject> out = extract(world, 100, 100);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].position.x, 10.0f);

    world.registry.get<UICanvasComponent>(last).active = false;
    out = extract(world, 100, 100);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].position.x, 5.0f) << "the other canvas's scale";

    world.registry.get<UICanvasComponent>(first).active = false;
    EXPECT_TRUE(extract(world, 100, 100).empty()) << "no active canvas, nothing drawn";

    // A canvas without a size draws nothing rather than infinite rectangles.
    world.registry.get<UICanvasComponent>(first) = UICanvasComponent{0, 100, 0, true};
    EXPECT_TRUE(extract(world, 100, 100).empty());
    (void)orphan;
}

TEST_F(SceneUITest, ImagesButtonsAndText)
{
    const entt::entity c = canvas(100, 100);
    const entt::entity image = element(c, {0, 0}, {10, 10});
    KE::UUID material;
    material.hi = 7;
    material.lo = 1;
    world.addComponent(image, UIImageComponent{material, {0.5f, 1, 1, 1}});
    UIButtonComponent tinted;
    tinted.state = 2;
    world.addComponent(image, tinted);

    const entt::entity label = element(c, {0, 20}, {100, 20}, 3);
    world.addComponent(label, UITextComponent{"Hi", 20, {1, 0, 0, 1}});
    const entt::entity titled = button(c, {0, 50}, {100, 30}, 3);
    world.addComponent(titled, UITextComponent{"OK", 20, {1, 1, 1, 1}});

    const std::vector<UIRenderObject> out = extract(world, 100, 100);
    const std::vector<UIRenderObject> quads = quadsOf(out);
    ASSERT_EQ(quads.size(), 2u) << "text alone has no background";
    EXPECT_EQ(quads[0].material, material);
    EXPECT_EQ(quads[0].texture, KE::UUID{});
    EXPECT_EQ(quads[0].color, glm::vec4(0.5f, 1, 1, 1) * tinted.pressedColor);
    EXPECT_EQ(quads[1].material, KE::UUID{});
    EXPECT_EQ(quads[1].layer, 3 * 256);

    std::vector<UIRenderObject> hi, ok;
    for (const UIRenderObject& r : out) {
        if (r.kind != UIRenderObject::kGlyph)
            continue;
        EXPECT_EQ(r.fontId, 0u);
        (r.color == glm::vec4(1, 0, 0, 1) ? hi : ok).push_back(r);
    }
    ASSERT_EQ(hi.size(), 2u);
    ASSERT_EQ(ok.size(), 2u);
    EXPECT_EQ(hi[0].layer, 3 * 256);
    EXPECT_EQ(ok[0].layer, 3 * 256 + 1) << "a button's text lies one layer above it";
    // Plain text starts at the left edge; a button's text is centred.
    const KE::BakedUIFont& font = KE::sharedUIFont();
    const float scale = 20.0f / font.pixelSize;
    EXPECT_FLOAT_EQ(hi[0].position.x, font.glyph('H')->xoff * scale);
    const float left = ok[0].position.x - font.glyph('O')->xoff * scale;
    const float width = (font.glyph('O')->xadvance + font.glyph('K')->xadvance) * scale;
    EXPECT_NEAR(left + width / 2, 50.0f, 0.01f);
    EXPECT_GT(ok[0].position.y, 50.0f);
    EXPECT_LT(ok[0].position.y + ok[0].size.y, 80.0f);
}

TEST_F(SceneUITest, RecordsSortByLayerKeepingProductionOrderOnTies)
{
    const entt::entity c = canvas(100, 100);
    const entt::entity high = button(c, {0, 0}, {10, 10}, 2);
    const entt::entity a = button(c, {10, 0}, {10, 10}, 1);
    const entt::entity b = button(c, {20, 0}, {10, 10}, 1);
    const entt::entity nested = button(a, {0, 0}, {5, 5}, 1);
    std::vector<UIRenderObject> out;
    out.push_back(UIRenderObject{});
    out[0].layer = 300;
    UISystem::extract(world, 100, 100, out);
    ASSERT_EQ(out.size(), 5u);
    // Elements are produced from the last stored to the first: b before a.
    EXPECT_EQ(out[0].position, glm::vec2(20, 0));
    EXPECT_EQ(out[0].layer, 256);
    EXPECT_EQ(out[1].position, glm::vec2(10, 0));
    EXPECT_EQ(out[2].layer, 257) << "one deeper";
    EXPECT_EQ(out[3].layer, 300) << "records already in the list are sorted too";
    EXPECT_EQ(out[4].layer, 512);
    (void)high;
    (void)b;
    (void)nested;

    // Layers at the ends of the range stay in range.
    el(high).layer = std::numeric_limits<int32_t>::max();
    el(a).layer = std::numeric_limits<int32_t>::min();
    out = extract(world, 100, 100);
    EXPECT_EQ(out.front().layer, std::numeric_limits<int32_t>::min());
    EXPECT_EQ(out.back().layer, std::numeric_limits<int32_t>::max());
}

TEST(UIFontAtlas, BakesPrintableAsciiDeterministically)
{
    std::vector<uint8_t> out{1, 2, 3};
    EXPECT_FALSE(UISystem::buildFontAtlas(0, 256, 13, out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(UISystem::buildFontAtlas(256, -1, 13, out));
    EXPECT_TRUE(out.empty());

    std::vector<uint8_t> a, b;
    ASSERT_TRUE(UISystem::buildFontAtlas(512, 512, 13, a));
    ASSERT_EQ(a.size(), 512u * 512u);
    ASSERT_TRUE(UISystem::buildFontAtlas(512, 512, 13, b));
    EXPECT_EQ(a, b);
    size_t covered = 0;
    for (const uint8_t v : a)
        covered += v != 0;
    EXPECT_GT(covered, 200u);
    for (int x = 0; x < 512; ++x)
        EXPECT_EQ(a[size_t(x)], 0) << "the top row stays empty";

    std::vector<uint8_t> small;
    EXPECT_FALSE(UISystem::buildFontAtlas(16, 16, 13, small));
    EXPECT_EQ(small.size(), 256u);
    // Rows narrower than a glyph cannot hold the font.
    EXPECT_FALSE(UISystem::buildFontAtlas(3, 512, 13, small));
    EXPECT_EQ(small.size(), 3u * 512u);
}

} // namespace
