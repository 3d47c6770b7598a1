// Scene UI pointer input: hits, hover and press state across frames, button
// states and events; only drawn elements receive the pointer.

#include "KestrixScene/UIInputSystem.h"

#include "SceneUITestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Event = UIInputSystem::PointerEvent;

class SceneUIInputTest : public ke::test::SceneUITest {
protected:
    // One frame; returns its events.
    std::vector<std::pair<entt::entity, UIScriptEvent>> frame(float x, float y, bool down,
                                                              bool available = true)
    {
        std::vector<Event> events;
        UIInputSystem::update(world, state, 100, 100, x, y, down, available, events);
        std::vector<std::pair<entt::entity, UIScriptEvent>> out;
        for (const Event& e : events)
            out.emplace_back(entt::entity(e.entity), e.kind);
        return out;
    }
    using Events = std::vector<std::pair<entt::entity, UIScriptEvent>>;

    UIInputSystem::InputState state;
    entt::entity ui = canvas(100, 100);
};

constexpr UIScriptEvent kClick = UIScriptEvent::Click;
constexpr UIScriptEvent kEnter = UIScriptEvent::HoverEnter;
constexpr UIScriptEvent kExit = UIScriptEvent::HoverExit;

TEST_F(SceneUIInputTest, HoverMovesFromOneButtonToTheNextAndAClickNeedsPressAndReleaseOverIt)
{
    const entt::entity a = button(ui, {0, 0}, {10, 10});
    const entt::entity b = button(ui, {20, 0}, {10, 10});
    EXPECT_EQ(frame(5, 5, false), (Events{{a, kEnter}}));
    EXPECT_EQ(stateOf(a), 1);
    EXPECT_EQ(frame(25, 5, false), (Events{{a, kExit}, {b, kEnter}}));
    EXPECT_EQ(stateOf(a), 0);
    EXPECT_EQ(stateOf(b), 1);
    EXPECT_EQ(frame(25, 5, true), Events{});
    EXPECT_EQ(stateOf(b), 2);
    EXPECT_EQ(frame(26, 6, false), (Events{{b, kClick}}));
    EXPECT_EQ(stateOf(b), 1);
    EXPECT_EQ(state.pressTarget, entt::entity(entt::null));
    EXPECT_FALSE(state.wasDown);
}

TEST_F(SceneUIInputTest, PressesThatDoNotEndOverTheirElementDoNotClick)
{
    const entt::entity a = button(ui, {0, 0}, {10, 10});
    frame(5, 5, false);
    frame(5, 5, true);
    EXPECT_EQ(frame(50, 50, true), (Events{{a, kExit}}));
    EXPECT_EQ(stateOf(a), 2) << "pressed until the release";
    EXPECT_EQ(frame(50, 50, false), Events{});
    EXPECT_EQ(stateOf(a), 0);

    // Down over empty space, moved onto the button, released there.
    frame(50, 50, true);
    EXPECT_EQ(frame(5, 5, true), (Events{{a, kEnter}}));
    EXPECT_EQ(stateOf(a), 1) << "entered with the pointer down: hovered, not pressed";
    EXPECT_EQ(frame(5, 5, false), Events{});
}

TEST_F(SceneUIInputTest, TheDeeperOrHigherElementWinsAndEdgesCount)
{
    const entt::entity a = button(ui, {0, 0}, {50, 50});
    const entt::entity b = button(a, {0, 0}, {50, 50});
    EXPECT_EQ(frame(10, 10, false), (Events{{b, kEnter}})) << "equal layers: the nested element";
    el(a).layer = 1;
    EXPECT_EQ(frame(10, 10, false), (Events{{b, kExit}, {a, kEnter}}));
    EXPECT_EQ(frame(50, 50, false), Events{}) << "the right and bottom edges still hit";
    EXPECT_EQ(frame(50.5f, 50, false), (Events{{a, kExit}}));

    // Elements with a script take the pointer too; plain elements do not.
    const entt::entity scripted = element(ui, {70, 70}, {10, 10});
    const entt::entity plain = element(ui, {70, 70}, {10, 10}, 5);
    world.addComponent(scripted, ScriptComponent{});
    EXPECT_EQ(frame(75, 75, false), (Events{{scripted, kEnter}}));
    (void)plain;
}

TEST_F(SceneUIInputTest, AnUnavailablePointerLeavesEverythingButPressTrackingRuns)
{
    const entt::entity a = button(ui, {0, 0}, {10, 10});
    frame(5, 5, false);
    EXPECT_EQ(frame(5, 5, false, false), (Events{{a, kExit}}));
    EXPECT_TRUE(state.hovered.empty());
    frame(5, 5, true, false);
    EXPECT_TRUE(state.wasDown);
    EXPECT_EQ(state.pressTarget, entt::entity(entt::null));
}

TEST_F(SceneUIInputTest, OnlyDrawnElementsCanBeHit)
{
    const entt::entity parent = button(ui, {0, 0}, {12, 12});
    const entt::entity child = button(parent, {0, 0}, {10, 10});
    el(parent).active = false;
    EXPECT_EQ(frame(5, 5, false), Events{}) << "an inactive element above";
    el(parent).active = true;
    world.registry.emplace<InactiveComponent>(parent);
    EXPECT_EQ(frame(5, 5, false), Events{}) << "an inactive subtree is not drawn, so not hit";
    EXPECT_EQ(stateOf(child), 0);
    world.registry.remove<InactiveComponent>(parent);
    EXPECT_EQ(frame(5, 5, false), (Events{{child, kEnter}}));

    // A second, later canvas at another scale: its button is hit where it is
    // drawn (scale 2 here), not at the first canvas's scale.
    const entt::entity half = canvas(50, 50);
    const entt::entity big = button(half, {30, 30}, {10, 10});
    EXPECT_EQ(frame(70, 70, false), (Events{{child, kExit}, {big, kEnter}}));
    EXPECT_EQ(frame(35, 35, false), (Events{{big, kExit}})) << "where the first canvas's scale would put it";
    world.registry.get<UICanvasComponent>(half).active = false;
    EXPECT_EQ(frame(70, 70, false), Events{}) << "an inactive canvas's elements are not drawn";
}

} // namespace
