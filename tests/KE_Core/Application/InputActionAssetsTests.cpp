// Input action and mapping-context documents, the name tables and display names.

#include "Application/InputActionAssets.h"
#include "LogCapture.h"

#include <SDL3/SDL_scancode.h>
#include <gtest/gtest.h>

using KE::LogLevel;
using KE::MappingMerge;
using KE::Log::Cat;

namespace {

std::vector<ActionBinding> bindingsOf(const InputMapping& map, const std::string& action)
{
    const auto* list = map.actionBindings(action);
    return list ? *list : std::vector<ActionBinding>{};
}

TEST(InputActionDocument, ValueTypeAndPauseFlagReadStrictly)
{
    const std::string made = KE::makeInputActionJson("", true);
    EXPECT_EQ(made, R"({"runWhilePaused":true,"valueType":"Button"})");
    EXPECT_FALSE(KE::inputActionIsAxis(made));
    EXPECT_TRUE(KE::inputActionRunsWhilePaused(made));
    EXPECT_EQ(KE::makeInputActionJson("Axis2D", false), R"({"runWhilePaused":false,"valueType":"Axis2D"})");

    struct Case {
        const char* json;
        bool axis, axis2D, paused;
    };
    const Case cases[] = {
        {R"({"valueType":"Axis"})", true, false, false},
        {R"({"valueType":"Axis2D","runWhilePaused":true})", false, true, true},
        {R"({"valueType":"axis"})", false, false, false}, // exact comparison
        {R"({"valueType":3,"runWhilePaused":"true"})", false, false, false},
        {R"(["Axis"])", false, false, false},
        {"not json {", false, false, false},
        {"", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(KE::inputActionIsAxis(c.json), c.axis);
        EXPECT_EQ(KE::inputActionIsAxis2D(c.json), c.axis2D);
        EXPECT_EQ(KE::inputActionRunsWhilePaused(c.json), c.paused);
    }
    EXPECT_EQ(KE::inputActionNameFromPath("Content/Input/Jump.kasset"), "Jump");
    EXPECT_EQ(KE::inputActionNameFromPath("Jump"), "Jump");
    EXPECT_EQ(KE::inputActionNameFromPath("Input/Dash.v2.kasset"), "Dash.v2");
    EXPECT_EQ(KE::inputEventPressed("Jump"), "Input.Jump.Pressed");
    EXPECT_EQ(KE::inputEventAxis2D("Move"), "Input.Move.Axis2D");
}

TEST(InputActionDocument, NameTablesRoundTripAndFallBack)
{
    for (uint32_t v = 0; v <= 9; ++v)
        EXPECT_EQ(uint32_t(KE::axisSourceFromName(KE::axisSourceName(AxisSource(v)))), v);
    EXPECT_STREQ(KE::axisSourceName(AxisSource(10)), "Key");
    EXPECT_EQ(KE::axisSourceFromName("mousex"), AxisSource::Key);
    for (int32_t bit = 0; bit <= 4; ++bit)
        EXPECT_EQ(KE::mouseButtonFromName(KE::mouseButtonName(bit)), bit);
    EXPECT_EQ(KE::mouseButtonName(5), "");
    EXPECT_EQ(KE::mouseButtonFromName("Left"), -1);

    EXPECT_EQ(KE::gamepadButtonDisplayName(0), "A (South)");
    EXPECT_EQ(KE::gamepadButtonDisplayName(20), "Touchpad Click");
    EXPECT_EQ(KE::gamepadButtonDisplayName(21),
              SDL_GetGamepadStringForButton(SDL_GamepadButton(21))); // SDL's own name
    EXPECT_EQ(KE::gamepadButtonDisplayName(-1), "?");
    EXPECT_EQ(KE::gamepadButtonDisplayName(26), "?");
    EXPECT_EQ(KE::mouseButtonDisplayName(3), "Mouse 4 (Back)");
    EXPECT_EQ(KE::mouseButtonDisplayName(5), "?");
}

TEST(InputMappingContext, EntriesBecomeButtonAndAxisBindings)
{
    InputMapping map;
    ke::test::CaptureSink log;
    const size_t groups = KE::applyInputMappingContext(map, R"({"entries":[
        {"action":"Content/Input/Jump.kasset","keys":["Space","NoSuchKey",7],"gamepadButtons":["a","zz"],
         "mouseButtons":["left","x3"]},
        {"action":"Move","axes":[{"positive":"D","negative":"A"},{"source":"MouseX","scale":0.1},
                                 {"source":"Key"},{"source":"Nonsense","positive":"Right","scale":"2"}, 5]},
        {"action":"Look","axesX":[{"source":"GamepadRightX"}]},
        {"action":"","keys":["W"]}, {"keys":["W"]}, {"action":"Input/","keys":["W"]}, 17,
        {"action":"Silent","keys":["NoSuchKey"]}
    ]})",
                                                       MappingMerge::Merge);
    EXPECT_EQ(groups, 3u);
    const std::vector<ActionBinding> jump = {
        {SDL_SCANCODE_SPACE, -1, -1}, {0, SDL_GAMEPAD_BUTTON_SOUTH, -1}, {0, -1, 0}};
    EXPECT_EQ(bindingsOf(map, "Jump"), jump);
    EXPECT_EQ(map.actionNames(), std::vector<std::string>{"Jump"});

    const auto* move = map.axisBindings("Move");
    ASSERT_NE(move, nullptr);
    ASSERT_EQ(move->size(), 3u);
    EXPECT_EQ((*move)[0], (AxisBinding{SDL_SCANCODE_D, SDL_SCANCODE_A, 1.0f, AxisSource::Key, -1, -1}));
    EXPECT_EQ((*move)[1].source, AxisSource::MouseX);
    EXPECT_FLOAT_EQ((*move)[1].scale, 0.1f);
    // An unknown source reads as Key; a scale that is not a number as 1.
    EXPECT_EQ((*move)[2], (AxisBinding{SDL_SCANCODE_RIGHT, 0, 1.0f, AxisSource::Key, -1, -1}));
    EXPECT_TRUE(map.axisIs2D("Look"));
    EXPECT_TRUE(map.axisYBindings("Look")->empty());
    EXPECT_EQ(log.count(Cat::Input, LogLevel::Info,
                        "Applied input mapping context: 3 binding group(s) from 8 entry/-ies"),
              1);
}

TEST(InputMappingContext, MergeAccumulatesAndReplaceKeepsTheLast)
{
    const std::string twoEntries = R"({"entries":[{"action":"Jump","keys":["Space"]},
                                                  {"action":"Jump","keys":["W"]}]})";
    InputMapping merged, replaced;
    merged.mapAction("Jump", {{SDL_SCANCODE_SPACE, -1, -1}});
    EXPECT_EQ(KE::applyInputMappingContext(merged, twoEntries, MappingMerge::Merge), 2u);
    EXPECT_EQ(bindingsOf(merged, "Jump"),
              (std::vector<ActionBinding>{{SDL_SCANCODE_SPACE, -1, -1}, {SDL_SCANCODE_W, -1, -1}}));
    EXPECT_EQ(KE::applyInputMappingContext(replaced, twoEntries, MappingMerge::Replace), 2u);
    EXPECT_EQ(bindingsOf(replaced, "Jump"), (std::vector<ActionBinding>{{SDL_SCANCODE_W, -1, -1}}));

    // One entry with both a 1D and a 2D list ends up 2D.
    InputMapping both;
    KE::applyInputMappingContext(
        both, R"({"entries":[{"action":"Move","axes":[{"positive":"D"}],"axesY":[{"positive":"W"}]}]})",
        MappingMerge::Replace);
    EXPECT_TRUE(both.axisIs2D("Move"));
}

TEST(InputMappingContext, DamagedDocumentsAreRefusedAndChangeNothing)
{
    struct Case {
        const char* json;
        const char* reason;
    };
    // Reasons alternate: the log folds repeats of one line.
    const Case cases[] = {
        {R"({"entries":[{"action":"Jump","keys":["W"]})", "the JSON is malformed"},
        {R"({"entries":{"action":"Jump"}})", "no 'entries' array"},
        {R"({"entries":[] // comment
            })",
         "the JSON is malformed"},
        {R"([{"action":"Jump"}])", "no 'entries' array"},
        {"", "the JSON is malformed"},
        {R"({"Entries":[]})", "no 'entries' array"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        InputMapping map;
        map.mapAction("Jump", {{SDL_SCANCODE_SPACE, -1, -1}});
        ke::test::CaptureSink log;
        EXPECT_EQ(KE::applyInputMappingContext(map, c.json, MappingMerge::Replace), 0u);
        EXPECT_TRUE(log.has(Cat::Input, LogLevel::Error,
                            std::string("Input mapping context is unusable: ") + c.reason));
        EXPECT_EQ(bindingsOf(map, "Jump"), (std::vector<ActionBinding>{{SDL_SCANCODE_SPACE, -1, -1}}));
        EXPECT_TRUE(map.axisNames().empty());
    }
}

} // namespace
