// Player binding overrides, their saved text, conflicts and the rebinding capture.

#include "Application/BindingOverrides.h"
#include "LogCapture.h"

#include <SDL3/SDL_scancode.h>
#include <gtest/gtest.h>

using KE::BindingCapture;
using KE::BindingDevice;
using KE::BindingOverrides;
using KE::LogLevel;
using KE::Log::Cat;

namespace {

constexpr ActionBinding kSpace{SDL_SCANCODE_SPACE, -1, -1};
constexpr ActionBinding kE{SDL_SCANCODE_E, -1, -1};
constexpr ActionBinding kW{SDL_SCANCODE_W, -1, -1};
constexpr ActionBinding kPadA{0, SDL_GAMEPAD_BUTTON_SOUTH, -1};
constexpr ActionBinding kPadB{0, SDL_GAMEPAD_BUTTON_EAST, -1};
constexpr ActionBinding kLeftMouse{0, -1, 0};
constexpr ActionBinding kNothing{0, -1, -1};

TEST(BindingHelpers, DeviceNamesClassesAndDisplayNames)
{
    struct Case {
        const char* name;
        bool ok;
        BindingDevice device;
    };
    const Case cases[] = {{"KeyboardMouse", true, BindingDevice::KeyboardMouse},
                          {"MOUSE", true, BindingDevice::KeyboardMouse},
                          {"PAD", true, BindingDevice::Gamepad},
                          {"gamepad", true, BindingDevice::Gamepad},
                          {"joystick", false, BindingDevice::KeyboardMouse},
                          {"", false, BindingDevice::KeyboardMouse}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A failed lookup leaves the output as it was.
        BindingDevice out = c.device == BindingDevice::Gamepad ? BindingDevice::KeyboardMouse : c.device;
        if (c.ok)
            out = c.device == BindingDevice::Gamepad ? BindingDevice::KeyboardMouse : BindingDevice::Gamepad;
        EXPECT_EQ(KE::bindingDeviceFromName(c.name, out), c.ok);
        EXPECT_EQ(out, c.device);
    }

    EXPECT_TRUE(KE::bindingBelongsTo(kSpace, BindingDevice::KeyboardMouse));
    EXPECT_TRUE(KE::bindingBelongsTo(kLeftMouse, BindingDevice::KeyboardMouse));
    EXPECT_FALSE(KE::bindingBelongsTo(kPadA, BindingDevice::KeyboardMouse));
    EXPECT_TRUE(KE::bindingBelongsTo(kPadA, BindingDevice::Gamepad));
    EXPECT_FALSE(KE::bindingBelongsTo(kNothing, BindingDevice::Gamepad));
    EXPECT_FALSE(KE::bindingBelongsTo(kNothing, BindingDevice::KeyboardMouse));

    EXPECT_EQ(KE::bindingDisplayName(kW), "W");
    EXPECT_EQ(KE::bindingDisplayName({SDL_SCANCODE_LSHIFT, -1, -1}), "Left Shift");
    EXPECT_EQ(KE::bindingDisplayName(kPadA), "A (South)");
    EXPECT_EQ(KE::bindingDisplayName(kLeftMouse), "Left Mouse Button");
    EXPECT_EQ(KE::bindingDisplayName(kNothing), "");
}

TEST(BindingHelpers, ConflictsListOtherActionsAndKeyAxesOnce)
{
    InputMapping map;
    map.mapAction("Jump", {kSpace});
    map.mapAction("Fire", {kSpace, kLeftMouse});
    map.mapAction("Aim", {kW});
    AxisBinding updown;
    updown.positive = SDL_SCANCODE_UP;
    updown.negative = SDL_SCANCODE_SPACE;
    map.mapAxis("Climb", {updown});
    map.mapAxis2D("Fire", {}, {updown}); // same name as an action: listed once
    AxisBinding mouseAxis;
    mouseAxis.source = AxisSource::MouseX;
    mouseAxis.positive = SDL_SCANCODE_SPACE; // not a Key source: no conflict
    map.mapAxis("Look", {mouseAxis});
    AxisBinding padAxis;
    padAxis.positiveButton = SDL_GAMEPAD_BUTTON_SOUTH;
    map.mapAxis("Throttle", {padAxis});

    EXPECT_EQ(KE::bindingConflicts(map, "Jump", kSpace), (std::vector<std::string>{"Climb", "Fire"}));
    EXPECT_EQ(KE::bindingConflicts(map, "Jump", kPadA), std::vector<std::string>{"Throttle"});
    EXPECT_EQ(KE::bindingConflicts(map, "Jump", kLeftMouse), std::vector<std::string>{"Fire"});
    EXPECT_TRUE(KE::bindingConflicts(map, "Aim", kW).empty());
}

TEST(BindingOverrides, SetKeepsItsClassAndApplyLaysOverTheDefaults)
{
    InputMapping map;
    map.mapAction("Jump", {kSpace, kPadA});
    map.mapAction("Fire", {kLeftMouse});
    BindingOverrides overrides;
    overrides.set("Jump", BindingDevice::KeyboardMouse, {kPadB, kE});
    overrides.set("Dash", BindingDevice::Gamepad, {kPadB, kW});
    ASSERT_EQ(overrides.entries.at("Jump").keyboardMouseBindings, std::vector<ActionBinding>{kE});
    EXPECT_FALSE(overrides.entries.at("Jump").overridesGamepad);

    overrides.applyTo(map);
    EXPECT_EQ(*map.actionBindings("Jump"), (std::vector<ActionBinding>{kPadA, kE}));
    EXPECT_EQ(*map.actionBindings("Dash"), std::vector<ActionBinding>{kPadB});
    EXPECT_EQ(*map.actionBindings("Fire"), std::vector<ActionBinding>{kLeftMouse});
    overrides.applyTo(map); // applying again changes nothing
    EXPECT_EQ(*map.actionBindings("Jump"), (std::vector<ActionBinding>{kPadA, kE}));

    // An override with an empty list leaves that class unbound.
    overrides.set("Jump", BindingDevice::Gamepad, {});
    overrides.applyTo(map);
    EXPECT_EQ(*map.actionBindings("Jump"), std::vector<ActionBinding>{kE});
}

TEST(BindingOverrides, SavedTextRoundTripsAndEmptyListsFallBackToDefaults)
{
    BindingOverrides overrides;
    overrides.set("Jump", BindingDevice::KeyboardMouse, {kW, kLeftMouse});
    overrides.set("Fire", BindingDevice::Gamepad, {kPadA});
    overrides.set("Crouch", BindingDevice::KeyboardMouse, {});
    const std::string text = overrides.toJson();
    EXPECT_EQ(text, R"({"entries":[{"action":"Crouch","keys":[],"mouseButtons":[]},)"
                    R"({"action":"Fire","gamepadButtons":["a"]},)"
                    R"({"action":"Jump","keys":["W"],"mouseButtons":["left"]}]})");

    BindingOverrides loaded;
    loaded.set("Stale", BindingDevice::Gamepad, {kPadB});
    ke::test::CaptureSink log;
    ASSERT_TRUE(loaded.fromJson(text));
    EXPECT_EQ(loaded.entries.count("Stale"), 0u);
    EXPECT_EQ(loaded.entries.count("Crouch"), 0u) << "an empty override is not restored";
    const auto& jump = loaded.entries.at("Jump");
    EXPECT_TRUE(jump.overridesKeyboardMouse);
    EXPECT_FALSE(jump.overridesGamepad);
    EXPECT_EQ(jump.keyboardMouseBindings, (std::vector<ActionBinding>{kW, kLeftMouse}));
    EXPECT_EQ(loaded.entries.at("Fire").gamepadBindings, std::vector<ActionBinding>{kPadA});
    EXPECT_EQ(loaded.toJson(), R"({"entries":[{"action":"Fire","gamepadButtons":["a"]},)"
                               R"({"action":"Jump","keys":["W"],"mouseButtons":["left"]}]})");
}

TEST(BindingOverrides, BlankTextMeansNoneAndUnreadableTextWarns)
{
    const char* const unreadable[] = {"{not json", R"({"entries":{}})", "[]", "42"};
    for (const char* text : unreadable) {
        SCOPED_TRACE(text);
        BindingOverrides overrides;
        ASSERT_TRUE(overrides.fromJson(R"({"entries":[{"action":"Jump","keys":["E"]}]})"));
        ASSERT_EQ(overrides.entries.size(), 1u);
        ke::test::CaptureSink log;
        EXPECT_FALSE(overrides.fromJson(text));
        EXPECT_TRUE(overrides.entries.empty());
        EXPECT_TRUE(log.has(Cat::Input, LogLevel::Warning,
                            "Saved input bindings are unreadable - using the project's defaults"));
    }
    BindingOverrides overrides;
    overrides.set("Jump", BindingDevice::KeyboardMouse, {kE});
    EXPECT_TRUE(overrides.fromJson(" \n\t\r "));
    EXPECT_TRUE(overrides.entries.empty());
    // Later entries for one action replace earlier ones; paths reduce to the stem.
    EXPECT_TRUE(overrides.fromJson(R"({"entries":[{"action":"Input/Jump.kasset","keys":["Q"]},
                                                  {"action":"Jump","keys":["E"]}]})"));
    EXPECT_EQ(overrides.entries.at("Jump").keyboardMouseBindings, std::vector<ActionBinding>{kE});
}

// Drives a capture frame by frame against an Input the test changes.
struct CaptureRig {
    Input input;
    MouseFrame mouse;
    BindingCapture capture;
    InputDevices devices{0, true};

    int32_t frame() { return capture.update(input, mouse, devices); }
    void pad(int button, bool down)
    {
        GamepadFrame f = input.gamepad(0);
        f.connected = true;
        f.buttons[size_t(button)] = down;
        input.SetGamepadFrame(0, f);
    }
};

TEST(BindingCapture, KeyHeldAtArmCountsOnlyWhenPressedAgainAndEndsOnRelease)
{
    CaptureRig rig;
    rig.input.keys[SDL_SCANCODE_W] = true;
    rig.capture.arm(BindingDevice::KeyboardMouse);
    EXPECT_EQ(rig.frame(), 0); // baseline: W held
    EXPECT_EQ(rig.frame(), 0);
    EXPECT_EQ(rig.capture.phase, BindingCapture::CapturePhase::Listening);
    rig.input.keys[SDL_SCANCODE_W] = false;
    EXPECT_EQ(rig.frame(), 0);
    rig.input.keys[SDL_SCANCODE_W] = true;
    EXPECT_EQ(rig.frame(), 0);
    EXPECT_EQ(rig.capture.phase, BindingCapture::CapturePhase::Captured);
    EXPECT_EQ(rig.capture.captured, kW);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(rig.frame(), 0) << "still held";
    rig.input.keys[SDL_SCANCODE_W] = false;
    EXPECT_EQ(rig.frame(), BindingCapture::kBound);
    EXPECT_EQ(rig.frame(), 0);
    EXPECT_EQ(rig.capture.phase, BindingCapture::CapturePhase::Idle);
}

TEST(BindingCapture, EscapeAndStartCancelAndEachClassTakesItsOwnInputs)
{
    struct Case {
        const char* what;
        BindingDevice device;
        bool keyboard;
        int key;      // pressed after arming; 0 = none
        int button;   // pad button pressed after arming; -1 = none
        int mouseBit; // -1 = none
        int32_t result;
        ActionBinding captured;
    };
    const Case cases[] = {
        {"escape cancels a pad capture", BindingDevice::Gamepad, true, 41, -1, -1, 2, {41, -1, -1}},
        {"escape is off with the keyboard off", BindingDevice::Gamepad, false, 41, -1, -1, 0, kNothing},
        {"start cancels a key capture", BindingDevice::KeyboardMouse, true, 0, 6, -1, 2, {0, 6, -1}},
        {"a pad capture ignores keys", BindingDevice::Gamepad, true, SDL_SCANCODE_E, -1, -1, 0, kNothing},
        {"a pad capture takes B", BindingDevice::Gamepad, true, 0, 1, -1, 1, kPadB},
        {"a key capture ignores pads", BindingDevice::KeyboardMouse, true, 0, 1, -1, 0, kNothing},
        {"a key capture takes the mouse", BindingDevice::KeyboardMouse, true, 0, -1, 0, 1, kLeftMouse},
        {"keys win over the mouse", BindingDevice::KeyboardMouse, true, SDL_SCANCODE_E, -1, 1, 1, kE},
        {"no mouse with the keyboard off", BindingDevice::KeyboardMouse, false, 0, -1, 0, 0, kNothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CaptureRig rig;
        rig.devices.keyboardMouse = c.keyboard;
        rig.capture.arm(c.device);
        EXPECT_EQ(rig.frame(), 0);
        if (c.key)
            rig.input.keys[size_t(c.key)] = true;
        if (c.button >= 0)
            rig.pad(c.button, true);
        if (c.mouseBit >= 0)
            rig.mouse.buttons = 1u << c.mouseBit;
        EXPECT_EQ(rig.frame(), 0);
        EXPECT_EQ(rig.capture.captured, c.captured);
        rig.input.keys.fill(false);
        rig.pad(c.button >= 0 ? c.button : 0, false);
        rig.mouse.buttons = 0;
        EXPECT_EQ(rig.frame(), c.result);
    }
}

TEST(BindingCapture, CancelAndIdleReportNothing)
{
    CaptureRig rig;
    EXPECT_EQ(rig.frame(), 0);
    rig.capture.arm(BindingDevice::KeyboardMouse);
    rig.frame();
    rig.input.keys[SDL_SCANCODE_E] = true;
    rig.frame();
    rig.capture.cancel();
    rig.input.keys[SDL_SCANCODE_E] = false;
    EXPECT_EQ(rig.frame(), 0);
    EXPECT_EQ(rig.capture.phase, BindingCapture::CapturePhase::Idle);
    EXPECT_FALSE(rig.capture.keyDown(rig.input, 0));
    EXPECT_FALSE(rig.capture.keyDown(rig.input, 512));
}

} // namespace
