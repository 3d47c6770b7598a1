#include "Kpak/ProjectConfig.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace {

using ke::test::readFile;
using ke::test::TempDir;
using ke::test::writeFile;

uint16_t versionOf(const std::string& bytes)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[4]) | static_cast<uint8_t>(bytes[5]) << 8);
}

// The flags word follows the three strings and the 16-byte reserved id.
uint32_t flagsOf(const std::string& bytes)
{
    size_t at = 8;
    for (int i = 0; i < 3; ++i) {
        uint32_t n = 0;
        std::memcpy(&n, bytes.data() + at, 4);
        at += 4 + n;
    }
    at += 16;
    uint32_t flags = 0;
    std::memcpy(&flags, bytes.data() + at, 4);
    return flags;
}

ProjectConfig everyFieldSet()
{
    ProjectConfig c;
    c.projectName = "Späce \"Game\"";
    c.kpakFilename = "game.kpak";
    c.mainSceneName = "Main.kescene";
    c.reservedId.fill(0x5a);
    c.enableModSupport = true;
    c.devTools = true;
    c.encrypted = true;
    for (size_t i = 0; i < c.pakKey.size(); ++i)
        c.pakKey[i] = static_cast<uint8_t>(i * 7 + 1);
    c.hasPackedScene = true;
    c.startupSceneUuid = {0x0102030405060708ull, 0x1112131415161718ull};
    c.kestrixCodeCompiled = true;
    c.defaultSaveTemplate = "Saves/Default.kasset";
    c.appMode = true;
    c.advancedShaderEffects = false;
    c.theme = "UI/Dark.kasset";
    c.themeMode = "dark";
    c.allowFiles = true;
    c.allowProcesses = true;
    c.allowNetwork = true;
    c.fontScripts = 3;
    c.fontWeightBold = false;
    c.bundleId = "com.example.game";
    c.collisionLayers.setLayerName(6, "Water");
    c.collisionLayers.setCollides(1, 6, false);
    c.audioBuses.add("Music", 0.5f);
    return c;
}

TEST(ProjectConfigFile, RoundTripsEveryField)
{
    TempDir dir;
    const ProjectConfig saved = everyFieldSet();
    ASSERT_TRUE(ProjectConfigLoader::save(dir.path(), saved));
    EXPECT_EQ(versionOf(readFile(dir / "project.kcfg")), 7);

    ProjectConfig loaded;
    std::string reason;
    ASSERT_TRUE(ProjectConfigLoader::load(dir.path(), loaded, &reason)) << reason;
    EXPECT_EQ(loaded.projectName, saved.projectName);
    EXPECT_EQ(loaded.reservedId, saved.reservedId);
    EXPECT_EQ(loaded.pakKey, saved.pakKey);
    EXPECT_EQ(loaded.startupSceneUuid, saved.startupSceneUuid);
    EXPECT_FALSE(loaded.advancedShaderEffects);
    EXPECT_FALSE(loaded.fontWeightBold);
    EXPECT_EQ(loaded.fontScripts, 3u);
    EXPECT_EQ(loaded.themeMode, "dark");
    EXPECT_EQ(loaded.collisionLayers, saved.collisionLayers);
    ASSERT_NE(loaded.audioBuses.find("Music"), nullptr);
    // Every field, compared through the file image.
    EXPECT_EQ(ProjectConfigLoader::encode(loaded), ProjectConfigLoader::encode(saved));
}

TEST(ProjectConfigFile, DefaultRecordIsVersionTwoWithNoFlags)
{
    const std::string bytes = ProjectConfigLoader::encode(ProjectConfig());
    EXPECT_EQ(bytes.substr(0, 4), "KCFG");
    EXPECT_EQ(versionOf(bytes), 2);
    EXPECT_EQ(flagsOf(bytes), 0u);
    // magic, version, reserved, three empty strings, id, flags, key, uuid
    EXPECT_EQ(bytes.size(), 8u + 12u + 16u + 4u + 32u + 16u);
}

TEST(ProjectConfigFile, VersionIsTheLowestThatHoldsTheSetFields)
{
    struct Case {
        const char* what;
        void (*set)(ProjectConfig&);
        uint16_t version;
    };
    const Case cases[] = {
        {"save template", [](ProjectConfig& c) { c.defaultSaveTemplate = "T.kasset"; }, 3},
        {"theme", [](ProjectConfig& c) { c.theme = "Theme.kasset"; }, 4},
        {"theme mode", [](ProjectConfig& c) { c.themeMode = "light"; }, 4},
        {"bundle id", [](ProjectConfig& c) { c.bundleId = "a.b"; }, 5},
        {"collision layers", [](ProjectConfig& c) { c.collisionLayers.setLayerName(9, "Glass"); }, 6},
        {"audio bus", [](ProjectConfig& c) { c.audioBuses.add("Sfx", 1.0f); }, 7},
        {"flags only", [](ProjectConfig& c) { c.allowNetwork = true; }, 2},
    };
    for (const Case& k : cases) {
        ProjectConfig c;
        k.set(c);
        EXPECT_EQ(versionOf(ProjectConfigLoader::encode(c)), k.version) << k.what;
    }

    // Theme alone: an empty save-template string comes first.
    ProjectConfig themed;
    themed.theme = "X";
    const std::string bytes = ProjectConfigLoader::encode(themed);
    EXPECT_EQ(bytes.substr(bytes.size() - 13), std::string("\0\0\0\0\1\0\0\0X\0\0\0\0", 13));

    // One audio bus: the default collision layers travel as JSON too.
    ProjectConfig bused;
    bused.audioBuses.add("Sfx", 1.0f);
    EXPECT_NE(ProjectConfigLoader::encode(bused).find(std::string("\2\0\0\0{}", 6)), std::string::npos);
}

TEST(ProjectConfigFile, FontScriptsKeepOnlyTwoBits)
{
    ProjectConfig c;
    c.fontScripts = 5;
    ProjectConfig back;
    ASSERT_TRUE(ProjectConfigLoader::decode(ProjectConfigLoader::encode(c), back));
    EXPECT_EQ(back.fontScripts, 1u);
}

TEST(ProjectConfigFile, DamagedFilesAreRefusedAndChangeNothing)
{
    std::string good = ProjectConfigLoader::encode(everyFieldSet());
    auto withVersion = [&](uint16_t v) {
        std::string b = good;
        b[4] = static_cast<char>(v & 0xff);
        b[5] = static_cast<char>(v >> 8);
        return b;
    };
    std::string longName = good;
    longName[8] = '\x7f'; // the project name claims more bytes than follow
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"short", "KCFG\2\0"},
        {"other magic", "KCFX" + good.substr(4)},
        {"version 1", withVersion(1)},
        {"version 8", withVersion(8)},
        {"length past the end", longName},
        {"cut in the reserved id", good.substr(0, 60)},
        {"cut in the audio buses", good.substr(0, good.size() - 3)},
    };
    for (const auto& k : cases) {
        ProjectConfig target;
        target.projectName = "kept";
        target.theme = "kept theme";
        std::string reason;
        EXPECT_FALSE(ProjectConfigLoader::decode(k.bytes, target, &reason)) << k.what;
        EXPECT_FALSE(reason.empty()) << k.what;
        EXPECT_EQ(target.projectName, "kept") << k.what;
        EXPECT_EQ(target.theme, "kept theme") << k.what;
    }

    TempDir dir;
    ProjectConfig untouched;
    std::string reason;
    EXPECT_FALSE(ProjectConfigLoader::load(dir.path(), untouched, &reason));
    EXPECT_NE(reason.find("project.kcfg"), std::string::npos);
}

TEST(ProjectConfigFile, UnparsableLayerJsonKeepsDefaultsAndLoads)
{
    ProjectConfig c;
    c.bundleId = "b";
    std::string bytes = ProjectConfigLoader::encode(c); // version 5
    bytes[4] = 6;
    const std::string junk = "{not json";
    bytes += std::string("\x09\0\0\0", 4) + junk;

    ProjectConfig back;
    back.collisionLayers.setLayerName(3, "Changed");
    ASSERT_TRUE(ProjectConfigLoader::decode(bytes, back));
    EXPECT_TRUE(back.collisionLayers.isDefault());
    EXPECT_EQ(back.bundleId, "b");
}

TEST(ProjectConfigFile, OlderVersionClearsLaterFields)
{
    ProjectConfig target;
    target.theme = "Old.kasset";
    target.bundleId = "old";
    target.audioBuses.add("Old", 1.0f);
    ASSERT_TRUE(ProjectConfigLoader::decode(ProjectConfigLoader::encode(ProjectConfig()), target));
    EXPECT_TRUE(target.theme.empty());
    EXPECT_TRUE(target.bundleId.empty());
    EXPECT_TRUE(target.audioBuses.isDefault());
}

TEST(ProjectConfigFile, FailedSaveKeepsThePreviousFile)
{
    TempDir dir;
    ASSERT_TRUE(ProjectConfigLoader::save(dir.path(), everyFieldSet()));
    const std::string before = readFile(dir / "project.kcfg");
    std::filesystem::create_directory(dir / "project.kcfg.tmp"); // the temporary file cannot be made

    std::string reason;
    EXPECT_FALSE(ProjectConfigLoader::save(dir.path(), ProjectConfig(), &reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(readFile(dir / "project.kcfg"), before);
}

} // namespace
