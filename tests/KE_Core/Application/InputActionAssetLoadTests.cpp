// Input action and mapping-context assets written to disk, loaded through the
// content manager and applied to a mapping, as a game does at play start.

#include "Application/InputActionAssets.h"
#include "ContentManager/ContentManager.h"
#include "LogCapture.h"
#include "TestSupport.h"

#include <SDL3/SDL_scancode.h>
#include <gtest/gtest.h>

namespace {

using KE::LogLevel;
using KE::Log::Cat;

class InputAssetFiles : public ::testing::Test {
protected:
    void SetUp() override { content.setContentRoot(root.path().string()); }

    template <class T>
    void write(const std::string& path, KE::AssetType type, const std::string& json)
    {
        T asset;
        asset.type = type;
        asset.uuid = KE::UUID::generate();
        asset.name = KE::inputActionNameFromPath(path);
        asset.path = path;
        asset.json = json;
        ASSERT_TRUE(content.writeAssetTo(asset, (root / path).string()));
    }

    ke::test::TempDir root;
    ke::test::ScopedEnv home{"HOME", root.path().string()};
    ke::test::ScopedEnv data{"XDG_DATA_HOME", (root / "xdg").string()};
    ContentManager content;
};

TEST_F(InputAssetFiles, ActionsAndContextsLoadAndBindTheGame)
{
    std::filesystem::create_directories(root / "Input");
    write<InputActionAsset>("Input/Jump.kasset", KE::AssetType::InputAction,
                            KE::makeInputActionJson("", true));
    write<InputActionAsset>("Input/Move.kasset", KE::AssetType::InputAction,
                            KE::makeInputActionJson("Axis2D", false));
    write<InputMappingContextAsset>("Input/Default.kasset", KE::AssetType::InputMappingContext,
                                    R"({"entries":[{"action":"Input/Jump.kasset","keys":["Space"]},
                                        {"action":"Input/Move.kasset","axesX":[{"positive":"D","negative":"A"}],
                                         "axesY":[{"source":"GamepadLeftY"}]}]})");
    write<InputMappingContextAsset>("Input/Broken.kasset", KE::AssetType::InputMappingContext,
                                    R"({"entries":[{"action":"Jump","keys":["W"]})");

    // Records live in growing stores: look them up after all loads.
    const KE::UUID jumpId = content.loadAsset("Input/Jump.kasset");
    const KE::UUID moveId = content.loadAsset("Input/Move.kasset");
    const InputActionAsset* jump = content.getInputAction(jumpId);
    const InputActionAsset* move = content.getInputAction(moveId);
    ASSERT_TRUE(jump && move);
    EXPECT_EQ(KE::inputActionNameFromPath(jump->path), "Jump");
    EXPECT_TRUE(KE::inputActionRunsWhilePaused(jump->json));
    EXPECT_TRUE(KE::inputActionIsAxis2D(move->json));

    const InputMappingContextAsset* context =
        content.getInputMappingContext(content.loadAsset("Input/Default.kasset"));
    ASSERT_NE(context, nullptr);
    InputMapping mapping;
    EXPECT_EQ(KE::applyInputMappingContext(mapping, context->json, KE::MappingMerge::Merge), 2u);

    Input input;
    input.keys[SDL_SCANCODE_SPACE] = input.keys[SDL_SCANCODE_A] = true;
    mapping.tick(input, MouseFrame{}, InputDevices{});
    EXPECT_TRUE(mapping.justPressed("Jump"));
    float x = 0, y = 0;
    mapping.axis2DValue("Move", x, y);
    EXPECT_FLOAT_EQ(x, -1.0f);

    // A damaged document still loads as an asset but binds nothing.
    const InputMappingContextAsset* broken =
        content.getInputMappingContext(content.loadAsset("Input/Broken.kasset"));
    ASSERT_NE(broken, nullptr);
    ke::test::CaptureSink log;
    EXPECT_EQ(KE::applyInputMappingContext(mapping, broken->json, KE::MappingMerge::Merge), 0u);
    EXPECT_TRUE(
        log.has(Cat::Input, LogLevel::Error, "Input mapping context is unusable: the JSON is malformed"));
    EXPECT_EQ(mapping.actionBindings("Jump")->size(), 1u);
}

} // namespace
