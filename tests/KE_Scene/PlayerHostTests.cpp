// Player host: local players from the project's controllers, input events to
// controllers and characters, restrictions while paused, interactive
// rebinding with conflicts, and overrides kept in the preferences.

#include "HostTestSupport.h"
#include "TestSupport.h"

#include "KestrixScene/EngineApi/InputApi.h"
#include "KestrixScene/EngineApi/PlayerApi.h"
#include "KestrixScene/EngineApi/PrefsApi.h"
#include "KestrixScene/EngineApi/TimeApi.h"
#include "KestrixScene/PlayerHost.h"

#include "Application/InputActionAssets.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

namespace {

using ke::test::markingGraph;

const std::vector<std::string> kHandled = {"BeginPlay", "Jump.Pressed", "Fire.Pressed", "Menu.Pressed",
                                           "Move.Axis"};

class PlayerHostTest : public ke::test::HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        KE::api::fs::setSandboxRoot(sandbox.path());
        addAction("Input/Jump.kasset", "Button", false);
        addAction("Input/Fire.kasset", "Button", false);
        addAction("Input/Menu.kasset", "Button", true);
        addAction("Input/Move.kasset", "Axis", false);
        InputMappingContextAsset context;
        context.name = context.path = "Input/Default.kasset";
        context.json = R"({"entries":[{"action":"Jump","keys":["Space"]},{"action":"Fire","keys":["F"]},
            {"action":"Menu","keys":["M"]},{"action":"Move","axes":[{"positive":"D","negative":"A"}]}]})";
        content.registerInputMappingContext(context);
    }
    void TearDown() override
    {
        host.end();
        HostTest::TearDown();
    }
    void addAction(const std::string& path, const std::string& type, bool whilePaused)
    {
        InputActionAsset a;
        a.name = a.path = path;
        a.json = KE::makeInputActionJson(type, whilePaused);
        content.registerInputAction(a);
    }
    void addControllers(int count)
    {
        for (int i = 0; i < count; ++i)
            addClass("Classes/Controller" + std::to_string(i), markingGraph(kHandled), "PlayerController");
    }
    uint32_t character()
    {
        const uint32_t id = runtime.add(markingGraph(kHandled), KestrixCode::HostBindings{},
                                        KestrixCode::ClassIdentity{"Hero", "PlayerCharacter", {}});
        host.addCharacter(id);
        return id;
    }
    // One frame with exactly these keys down.
    void frame(std::initializer_list<SDL_Scancode> down, bool locked = false)
    {
        input.keys.fill(false);
        for (SDL_Scancode k : down)
            input.keys[k] = true;
        host.tick(input, 0.016f, MouseFrame{}, locked);
    }
    const KE::api::input::ActionState& state(const std::string& name)
    {
        for (const auto& s : KE::api::input::actions())
            if (s.name == name)
                return s;
        static const KE::api::input::ActionState none;
        return none;
    }

    ke::test::TempDir sandbox;
    Input input;
    PlayerHost host;
};

TEST_F(PlayerHostTest, WithoutControllersOnePlayerDrivesEveryCharacter)
{
    host.begin(&runtime, &content, nullptr);
    ASSERT_EQ(host.players.size(), 1u);
    EXPECT_EQ(host.players[0].devices.pad, -1);
    EXPECT_TRUE(host.players[0].devices.keyboardMouse);
    EXPECT_EQ(log.count("PlayerHost: no PlayerController and no PlayerCharacter class in this project"), 1);
    EXPECT_EQ(host.actions.size(), 4u);
    EXPECT_EQ(host.contexts, (std::vector<std::string>{"Input/Default.kasset"}));

    const uint32_t a = character();
    const uint32_t b = character();
    host.addCharacter(a);
    host.addCharacter(0);
    EXPECT_EQ(host.characters, (std::vector<uint32_t>{a, b}));

    frame({SDL_SCANCODE_SPACE});
    for (uint32_t id : {a, b}) {
        EXPECT_EQ(ran(id, "Jump.Pressed"), 1.0f);
        EXPECT_EQ(ran(id, "Move.Axis"), 1.0f); // an axis fires every frame, also at 0
    }
    EXPECT_TRUE(state("Jump").justPressed && state("Jump").held);
    frame({SDL_SCANCODE_SPACE, SDL_SCANCODE_D});
    EXPECT_EQ(ran(a, "Jump.Pressed"), 0.0f);
    EXPECT_EQ(ran(a, "Move.Axis"), 1.0f);
    EXPECT_FLOAT_EQ(state("Move").x, 1.0f);

    runtime.destroy(a);
    host.pruneDeadCharacters();
    EXPECT_EQ(host.characters, (std::vector<uint32_t>{b}));
    EXPECT_TRUE(host.mapping(5).actionNames().empty());
    EXPECT_TRUE(host.bindingOverrides(5).entries.empty());
}

TEST_F(PlayerHostTest, ThreeControllersGiveThreePlayersOnTheirOwnPads)
{
    addControllers(3);
    host.begin(&runtime, &content, nullptr);
    ASSERT_EQ(host.controllers.size(), 3u);
    ASSERT_EQ(host.players.size(), 3u);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(host.players[i].devices.pad, i);
        EXPECT_EQ(host.players[i].devices.keyboardMouse, i == 0);
        EXPECT_EQ(ran(host.controllers[i], "BeginPlay"), 1.0f);
    }
    EXPECT_EQ(KE::api::player::controllers(), host.controllers);
    EXPECT_EQ(log.count("PlayerHost: 3 local players - controller N reads pad slot N, the first one also the "
                        "keyboard and mouse"),
              1);
    EXPECT_EQ(log.count("PlayerHost: spawned 3 controller(s), 4 action(s), 4 binding entrie(s)"), 1);

    // An event for player 2 reaches its controller and what it possesses.
    const uint32_t pawn = character();
    KE::api::player::possess(host.controllers[1], pawn);
    host.fireInputEvent(1, "Fire.Pressed", KestrixCode::Value());
    EXPECT_EQ(ran(host.controllers[0], "Fire.Pressed"), 0.0f);
    EXPECT_EQ(ran(host.controllers[1], "Fire.Pressed"), 1.0f);
    EXPECT_EQ(ran(pawn, "Fire.Pressed"), 1.0f);
    host.fireInputEvent(7, "Fire.Pressed", KestrixCode::Value());

    const struct {
        const char* action;
        const char* device;
        size_t player;
        const char* warning;
    } refused[] = {
        {"Jump", "keyboard", 1, "Rebind: player 2 has no keyboard - only player 1 does"},
        {"Jump", "toaster", 0, "Rebind: unknown device \"toaster\" - use \"keyboard\" or \"gamepad\""},
        {"Dance", "gamepad", 0, "Rebind: no input action named \"Dance\""},
        {"Move", "gamepad", 0, "Rebind: \"Move\" is an axis - only button actions can be rebound so far"},
    };
    for (const auto& r : refused) {
        EXPECT_FALSE(host.rebindBegin(r.action, r.device, r.player)) << r.warning;
        EXPECT_EQ(log.count(r.warning), 1) << r.warning;
    }
    EXPECT_FALSE(host.rebindBegin("Jump", "gamepad", 3));
    EXPECT_FALSE(host.isRebinding());

    const uint32_t second = host.controllers[1];
    host.end();
    EXPECT_FALSE(runtime.alive(second));
    EXPECT_EQ(KE::api::player::possessed(second), 0u);
    EXPECT_TRUE(KE::api::player::controllers().empty());
    EXPECT_FALSE(static_cast<bool>(KE::api::input::bindingService().begin));
}

TEST_F(PlayerHostTest, RebindingToAKeyInUseWarnsAndKeepsBothWhileInputStaysClosed)
{
    host.begin(&runtime, &content, nullptr);
    const uint32_t hero = character();
    ASSERT_TRUE(KE::api::input::bindingService().begin("Jump", "keyboard"));
    EXPECT_TRUE(host.isRebinding());

    // Arming, pressing F (Fire's key) and releasing it: no event, empty states.
    for (auto keys : {std::initializer_list<SDL_Scancode>{}, {SDL_SCANCODE_F}, {}}) {
        frame(keys);
        EXPECT_EQ(ran(hero, "Fire.Pressed"), 0.0f);
        EXPECT_EQ(ran(hero, "Move.Axis"), 0.0f);
        EXPECT_FALSE(state("Fire").justPressed || state("Fire").held);
    }
    EXPECT_FALSE(host.isRebinding());
    EXPECT_EQ(log.count("Rebound Jump to F"), 1);
    EXPECT_EQ(log.count("F is now bound to Jump and also to Fire"), 1);
    EXPECT_EQ(host.rebindConflict(0), "Fire");
    EXPECT_EQ(KE::api::input::bindingService().conflict(), "Fire");
    EXPECT_EQ(host.bindingName("Jump", "keyboard", 0), "F");
    EXPECT_EQ(host.bindingName("Fire", "keyboard", 0), "F");

    // Both actions answer to F now.
    frame({SDL_SCANCODE_F});
    EXPECT_EQ(ran(hero, "Jump.Pressed"), 1.0f);
    EXPECT_EQ(ran(hero, "Fire.Pressed"), 1.0f);

    // Saved, restored at the next start, then reset and removed.
    EXPECT_TRUE(KE::api::input::bindingService().save());
    EXPECT_TRUE(KE::api::prefs::has({}, PlayerHost::bindingsPrefsKey(0)));
    EXPECT_TRUE(std::filesystem::exists(sandbox / "Prefs.json"));
    host.begin(&runtime, &content, nullptr);
    EXPECT_EQ(log.count("PlayerHost: player 1: 1 action(s) with the player's own bindings"), 1);
    EXPECT_EQ(host.bindingName("Jump", "keyboard", 0), "F");
    host.resetBindings(0);
    frame({});
    EXPECT_EQ(host.bindingName("Jump", "keyboard", 0), "Space");
    host.saveBindings();
    EXPECT_FALSE(KE::api::prefs::has({}, PlayerHost::bindingsPrefsKey(0)));
}

TEST_F(PlayerHostTest, CancellingAndRestrictionsLetOnlyPausableActionsThrough)
{
    host.begin(&runtime, &content, nullptr);
    const uint32_t hero = character();
    ASSERT_TRUE(host.rebindBegin("Jump", "keyboard", 0));
    host.rebindCancel();
    EXPECT_EQ(log.count("Rebinding Jump cancelled"), 1);
    EXPECT_FALSE(host.isRebinding());

    const struct {
        const char* name;
        std::function<void(bool)> restrict;
        bool locked;
    } cases[] = {
        {"paused",
         [](bool on) {
             on ? KE::api::time::pause(KE::api::time::Script) : KE::api::time::resume(KE::api::time::Script);
         },
         false},
        {"UI only",
         [](bool on) { KE::api::input::setMode(on ? KE::api::input::UIOnly : KE::api::input::GameOnly); },
         false},
        {"locked", [](bool) {}, true},
    };
    for (const auto& c : cases) {
        c.restrict(true);
        frame({});
        frame({SDL_SCANCODE_SPACE, SDL_SCANCODE_M}, c.locked);
        EXPECT_EQ(ran(hero, "Menu.Pressed"), 1.0f) << c.name;
        EXPECT_EQ(ran(hero, "Jump.Pressed"), 0.0f) << c.name;
        EXPECT_FALSE(state("Jump").justPressed) << c.name;
        EXPECT_TRUE(state("Menu").justPressed) << c.name;
        c.restrict(false);
    }
    frame({});
    frame({SDL_SCANCODE_SPACE});
    EXPECT_EQ(ran(hero, "Jump.Pressed"), 1.0f);
}

} // namespace
