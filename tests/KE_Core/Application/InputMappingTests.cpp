// Actions and 1D/2D axes evaluated from keys, mouse and pads supplied as frames.

#include "Application/InputMapping.h"

#include <SDL3/SDL_scancode.h>
#include <gtest/gtest.h>

namespace {

ActionBinding key(int32_t scancode)
{
    return ActionBinding{scancode, -1, -1};
}
ActionBinding pad(int32_t button)
{
    return ActionBinding{0, button, -1};
}
ActionBinding mouseButton(int32_t bit)
{
    return ActionBinding{0, -1, bit};
}
AxisBinding keys(int32_t positive, int32_t negative, float scale = 1.0f)
{
    AxisBinding b;
    b.positive = positive;
    b.negative = negative;
    b.scale = scale;
    return b;
}
AxisBinding from(AxisSource source, float scale)
{
    AxisBinding b;
    b.source = source;
    b.scale = scale;
    return b;
}

// A virtual pad in slot `slot`.
void setPad(Input& input, int slot, float leftX, int heldButton = -1)
{
    GamepadFrame frame;
    frame.connected = true;
    frame.axes[SDL_GAMEPAD_AXIS_LEFTX] = leftX;
    if (heldButton >= 0)
        frame.buttons[size_t(heldButton)] = true;
    input.SetGamepadFrame(slot, frame);
}

constexpr InputDevices kAll{-1, true};

TEST(InputMapping, AxisSumsHeldSourcesClampedButAddsMouseMotionUnclamped)
{
    Input input;
    InputMapping map;
    map.mapAxis("MoveX", {keys(SDL_SCANCODE_D, SDL_SCANCODE_A)});
    map.mapAxis("Twice", {keys(SDL_SCANCODE_D, 0), keys(SDL_SCANCODE_RIGHT, 0)});
    map.mapAxis("Stick", {from(AxisSource::GamepadLeftX, 2.0f)});
    map.mapAxis("Look", {from(AxisSource::MouseX, 0.1f)});
    map.mapAxis("LookAndStick", {from(AxisSource::MouseX, 0.1f), from(AxisSource::GamepadLeftX, 1.0f)});

    input.keys[SDL_SCANCODE_D] = input.keys[SDL_SCANCODE_A] = true;
    input.keys[SDL_SCANCODE_RIGHT] = true;
    input.stickDeadzone = 0.0f;
    setPad(input, 0, 1.0f);
    MouseFrame mouse;
    mouse.dx = 15.0f;
    map.tick(input, mouse, kAll);
    EXPECT_FLOAT_EQ(map.axisValue("MoveX"), 0.0f);
    EXPECT_FLOAT_EQ(map.axisValue("Twice"), 1.0f);
    EXPECT_FLOAT_EQ(map.axisValue("Stick"), 1.0f);
    EXPECT_FLOAT_EQ(map.axisValue("Look"), 1.5f);

    input.keys[SDL_SCANCODE_A] = false;
    setPad(input, 0, 0.5f);
    map.tick(input, mouse, kAll);
    EXPECT_FLOAT_EQ(map.axisValue("MoveX"), 1.0f);
    EXPECT_FLOAT_EQ(map.axisValue("LookAndStick"), 2.0f);
}

TEST(InputMapping, PadButtonsPushAnAxisAndTwoDimensionalAxesFillXAndY)
{
    Input input;
    InputMapping map;
    AxisBinding buttons;
    buttons.positiveButton = SDL_GAMEPAD_BUTTON_DPAD_RIGHT;
    buttons.negativeButton = SDL_GAMEPAD_BUTTON_DPAD_LEFT;
    map.mapAxis2D("Move", {buttons}, {keys(SDL_SCANCODE_S, SDL_SCANCODE_W, 0.5f)});
    setPad(input, 0, 0.0f, SDL_GAMEPAD_BUTTON_DPAD_LEFT);
    input.keys[SDL_SCANCODE_W] = true;
    map.tick(input, MouseFrame{}, kAll);
    float x = 9.0f, y = 9.0f;
    map.axis2DValue("Move", x, y);
    EXPECT_FLOAT_EQ(x, -1.0f);
    EXPECT_FLOAT_EQ(y, -0.5f);
    EXPECT_FLOAT_EQ(map.axisValue("Move"), 0.0f);
    EXPECT_TRUE(map.axisIs2D("Move"));
}

TEST(InputMapping, DevicesFilterKeysAndMouseAndChooseThePad)
{
    Input input;
    InputMapping map;
    map.mapAction("Fire", {key(SDL_SCANCODE_SPACE), mouseButton(0)});
    map.mapAction("Jump", {pad(SDL_GAMEPAD_BUTTON_SOUTH)});
    map.mapAxis("Look", {from(AxisSource::MouseX, 1.0f)});
    input.keys[SDL_SCANCODE_SPACE] = true;
    setPad(input, 1, 0.0f, SDL_GAMEPAD_BUTTON_SOUTH);
    MouseFrame mouse;
    mouse.dx = 3.0f;
    mouse.buttons = 1;

    map.tick(input, mouse, InputDevices{1, false});
    EXPECT_FALSE(map.isPressed("Fire"));
    EXPECT_TRUE(map.isPressed("Jump"));
    EXPECT_FLOAT_EQ(map.axisValue("Look"), 0.0f);

    // Player 1 reads slot 0, where nothing is held.
    map.tick(input, mouse, InputDevices{0, true});
    EXPECT_TRUE(map.isPressed("Fire"));
    EXPECT_FALSE(map.isPressed("Jump"));
    EXPECT_FLOAT_EQ(map.axisValue("Look"), 3.0f);
}

TEST(InputMapping, EdgesFireOnceAndRebindingWhileHeldReportsARelease)
{
    Input input;
    InputMapping map;
    map.mapAction("Fire", {key(SDL_SCANCODE_SPACE), key(600)});
    map.mapAction("Empty", {});
    input.keys[SDL_SCANCODE_SPACE] = true;

    map.tick(input, MouseFrame{}, kAll);
    EXPECT_TRUE(map.justPressed("Fire"));
    map.tick(input, MouseFrame{}, kAll);
    EXPECT_TRUE(map.isPressed("Fire"));
    EXPECT_FALSE(map.justPressed("Fire"));

    map.mapAction("Fire", {key(600)}); // out of range: never satisfied
    EXPECT_TRUE(map.isPressed("Fire")) << "flags change only in tick";
    map.tick(input, MouseFrame{}, kAll);
    EXPECT_TRUE(map.justReleased("Fire"));
    map.tick(input, MouseFrame{}, kAll);
    EXPECT_FALSE(map.justReleased("Fire"));
    EXPECT_FALSE(map.isPressed("Empty"));
}

TEST(InputMapping, AddSkipsDuplicatesAndSwitchingDimensionDiscardsTheLists)
{
    InputMapping map;
    map.addAction("Fire", {key(SDL_SCANCODE_SPACE), key(SDL_SCANCODE_SPACE), pad(0)});
    map.addAction("Fire", {pad(0), key(SDL_SCANCODE_F)});
    const std::vector<ActionBinding> fire = {key(SDL_SCANCODE_SPACE), pad(0), key(SDL_SCANCODE_F)};
    EXPECT_EQ(*map.actionBindings("Fire"), fire);

    map.mapAxis2D("Move", {keys(SDL_SCANCODE_D, 0)}, {keys(SDL_SCANCODE_W, 0)});
    map.addAxis("Move", {keys(SDL_SCANCODE_RIGHT, 0), keys(SDL_SCANCODE_RIGHT, 0)});
    EXPECT_FALSE(map.axisIs2D("Move"));
    EXPECT_EQ(*map.axisBindings("Move"), std::vector<AxisBinding>{keys(SDL_SCANCODE_RIGHT, 0)});
    EXPECT_TRUE(map.axisYBindings("Move")->empty());

    map.addAxis2D("Move", {keys(SDL_SCANCODE_L, 0)}, {keys(SDL_SCANCODE_I, 0)});
    EXPECT_TRUE(map.axisIs2D("Move"));
    EXPECT_EQ(*map.axisBindings("Move"), std::vector<AxisBinding>{keys(SDL_SCANCODE_L, 0)});
    EXPECT_EQ(*map.axisYBindings("Move"), std::vector<AxisBinding>{keys(SDL_SCANCODE_I, 0)});
    // Bindings differing only in scale are different bindings.
    map.addAxis2D("Move", {keys(SDL_SCANCODE_L, 0, 2.0f)}, {});
    EXPECT_EQ(map.axisBindings("Move")->size(), 2u);
}

TEST(InputMapping, UnmappedNamesAnswerNeutrallyAndNamesSortByBytes)
{
    InputMapping map;
    EXPECT_FALSE(map.getAction("Nope"));
    EXPECT_FALSE(map.getAxis("Nope"));
    EXPECT_FALSE(map.isPressed("Nope") || map.justPressed("Nope") || map.justReleased("Nope"));
    EXPECT_EQ(map.axisValue("Nope"), 0.0f);
    float x = 5.0f, y = 5.0f;
    map.axis2DValue("Nope", x, y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    EXPECT_EQ(map.actionBindings("Nope"), nullptr);
    EXPECT_FALSE(map.axisIs2D("Nope"));

    for (const char* name : {"fire", "Jump", "Fire"})
        map.mapAction(name, {});
    map.mapAxis("Fire", {}); // an axis may share an action's name
    EXPECT_EQ(map.actionNames(), (std::vector<std::string>{"Fire", "Jump", "fire"}));
    EXPECT_EQ(map.axisNames(), std::vector<std::string>{"Fire"});
    map.clear();
    EXPECT_TRUE(map.actionNames().empty());
    EXPECT_TRUE(map.axisNames().empty());
}

} // namespace
