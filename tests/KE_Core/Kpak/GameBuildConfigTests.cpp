#include "Kpak/GameBuildConfig.h"
#include "Kpak/GameBuildConfigText.h"
#include "Kpak/ProjectConfig.h"
#include "Project/ProjectSettings.h"
#include "Project/ProjectSettingsFile.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using ke::test::readFile;
using ke::test::TempDir;
using ke::test::writeFile;
namespace Text = KE::GameBuildText;

std::array<uint8_t, 32> sequenceKey(uint8_t start)
{
    std::array<uint8_t, 32> key{};
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<uint8_t>(start + i);
    return key;
}

ProjectConfig encryptedProject()
{
    ProjectConfig c;
    c.projectName = "Quote\" Back\\ Tab\t \xc3\xa9";
    c.kpakFilename = "game.kpak";
    c.encrypted = true;
    c.pakKey = sequenceKey(0xa0);
    c.fontScripts = 2;
    c.startupSceneUuid = {0x0807060504030201ull, 0x100f0e0d0c0b0a09ull};
    c.collisionLayers.setLayerName(7, "Wasser \xc3\xbc");
    c.audioBuses.add("Music", 0.25f);
    return c;
}

std::string memberLine(const std::string& header, const std::string& member)
{
    const size_t at = header.find("    ." + member + " ");
    if (at == std::string::npos)
        return {};
    return header.substr(at, header.find('\n', at) - at);
}

TEST(GameBuildConfigText, LiteralForms)
{
    EXPECT_EQ(Text::cppString("Quote\" Back\\ Tab\t \xc3\xa9"), R"("Quote\" Back\\ Tab\011 \303\251")");
    EXPECT_EQ(Text::cppString("line\n"), R"("line\012")");
    EXPECT_EQ(Text::cppRawString(""), "\"\"");
    EXPECT_EQ(Text::cppRawString("{\"a\":1}"), "R\"kecfg({\"a\":1})kecfg\"");
    EXPECT_EQ(Text::cppRawString("x)kecfg\" y"), "R\"kecfg_(x)kecfg\" y)kecfg_\"");
    EXPECT_EQ(Text::cppRawString("x)kecfg\" )kecfg_\""), "R\"kecfg__(x)kecfg\" )kecfg_\")kecfg__\"");
}

TEST(GameBuildConfigText, ByteListBreaksAfterSixteenAndReadsBack)
{
    const auto key = sequenceKey(0);
    const std::string list = Text::byteList(key.data(), key.size());
    std::string expected = "{ ";
    for (int i = 0; i < 32; ++i) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02x", i);
        expected += hex;
        if (i == 15)
            expected += ",\n" + std::string(30, ' ');
        else if (i != 31)
            expected += ", ";
    }
    expected += " }";
    EXPECT_EQ(list, expected);
    EXPECT_EQ(Text::byteList(key.data(), 1), "{ 0x00 }");

    std::array<uint8_t, 32> back{};
    ASSERT_TRUE(Text::parseByteList("    .pakKeyMask = " + list + ",", "pakKeyMask", back.data()));
    EXPECT_EQ(back, key);
}

TEST(GameBuildConfigText, ByteListRejectsWrongCountsAndValues)
{
    auto listOf = [](int count, const char* last) {
        std::string s = ".k = { ";
        for (int i = 0; i < count - 1; ++i)
            s += "0x01, ";
        return s + last + " }";
    };
    const struct {
        const char* what;
        std::string text;
    } bad[] = {
        {"31 values", listOf(31, "0x01")},    {"33 values", listOf(33, "0x01")},
        {"value 0x100", listOf(32, "0x100")}, {"no 0x", listOf(32, "12")},
        {"empty piece", listOf(32, "")},      {"no braces", ".k = 0x01"},
        {"other member", ".kk = { 0x01 }"},
    };
    for (const auto& k : bad) {
        std::array<uint8_t, 32> out{};
        out.fill(0xee);
        EXPECT_FALSE(Text::parseByteList(k.text, "k", out.data())) << k.what;
        EXPECT_EQ(out[0], 0xee) << k.what;
    }
    std::array<uint8_t, 32> out{};
    EXPECT_TRUE(Text::parseByteList(listOf(32, "0xFF"), "k", out.data()));
    EXPECT_EQ(out[31], 0xff);
}

TEST(GameBuildConfigHeader, UnencryptedDefaultsCarryNoKeyAndEmptyJson)
{
    TempDir dir;
    const std::string header = KE::generateGameBuildConfigHeader(ProjectConfig(), nullptr, nullptr, nullptr);
    ASSERT_FALSE(header.empty());
    const std::string zeros = Text::byteList(std::array<uint8_t, 32>{}.data(), 32);
    EXPECT_EQ(memberLine(header, "pakKeyMasked"),
              "    .pakKeyMasked          = " + zeros.substr(0, zeros.find('\n')));
    EXPECT_EQ(memberLine(header, "encrypted"), "    .encrypted             = false,");
    for (const char* member : {"collisionLayersJson", "audioBusesJson", "projectSettingsJson"})
        EXPECT_NE(memberLine(header, member).find("= \"\","), std::string::npos) << member;
    EXPECT_EQ(memberLine(header, "fontScripts"), "    .fontScripts           = 0u,");
    EXPECT_EQ(memberLine(header, "format"), "    .format                = 1,");

    writeFile(dir / "h.h", header);
    std::array<uint8_t, 32> key{};
    EXPECT_FALSE(KE::readGameBuildConfigPakKey(dir / "h.h", key.data()));
}

TEST(GameBuildConfigHeader, RandomMaskDiffersEachTimeButKeyReadsBack)
{
    TempDir dir;
    const ProjectConfig c = encryptedProject();
    ASSERT_TRUE(
        KE::writeGameBuildConfigHeader(dir / "a/KEGameBuildConfig.h", c, nullptr, "Shipping", nullptr));
    ASSERT_TRUE(
        KE::writeGameBuildConfigHeader(dir / "b/KEGameBuildConfig.h", c, nullptr, "Shipping", nullptr));
    const std::string a = readFile(dir / "a/KEGameBuildConfig.h");
    const std::string b = readFile(dir / "b/KEGameBuildConfig.h");
    EXPECT_NE(memberLine(a, "pakKeyMask"), memberLine(b, "pakKeyMask"));
    for (const char* name : {"a/KEGameBuildConfig.h", "b/KEGameBuildConfig.h"}) {
        std::array<uint8_t, 32> key{};
        ASSERT_TRUE(KE::readGameBuildConfigPakKey(dir / name, key.data())) << name;
        EXPECT_EQ(key, c.pakKey) << name;
    }
}

TEST(GameBuildConfigHeader, DamagedKeyListLeavesOutputUntouched)
{
    TempDir dir;
    std::string header = KE::generateGameBuildConfigHeader(encryptedProject(), nullptr, nullptr, nullptr);
    const size_t at = header.find("0x", header.find(".pakKeyMask "));
    header.replace(at, 4, "zz");
    writeFile(dir / "h.h", header);
    std::array<uint8_t, 32> key{};
    key.fill(0x11);
    EXPECT_FALSE(KE::readGameBuildConfigPakKey(dir / "h.h", key.data()));
    EXPECT_EQ(key[0], 0x11);
    EXPECT_FALSE(KE::readGameBuildConfigPakKey(dir / "missing.h", key.data()));
}

TEST(GameBuildConfigHeader, FailedWriteKeepsThePreviousHeader)
{
    TempDir dir;
    const auto path = dir / "KEGameBuildConfig.h";
    ASSERT_TRUE(KE::writeGameBuildConfigHeader(path, ProjectConfig(), nullptr, "Debug", nullptr));
    const std::string before = readFile(path);
    std::filesystem::create_directory(dir / "KEGameBuildConfig.h.tmp");
    EXPECT_FALSE(KE::writeGameBuildConfigHeader(path, encryptedProject(), nullptr, "Debug", nullptr));
    EXPECT_EQ(readFile(path), before);
}

// The generated header must compile as the game compiles it, and its values
// must be the project's.
TEST(GameBuildConfigHeader, GeneratedHeaderCompilesWithTheProjectsValues)
{
    TempDir dir;
    ProjectConfig c = encryptedProject();
    KE::ProjectSettings settings;
    settings.title = "Title with )kecfg\" inside";
    const auto mask = sequenceKey(0x33);
    ASSERT_TRUE(KE::writeGameBuildConfigHeader(dir / "KEGameBuildConfig.h", c, &settings, "Ship \"it\"",
                                               mask.data()));

    writeFile(dir / "check.cpp", R"(#include KE_GAME_BUILD_CONFIG
#include <string_view>
using KE::GameBuild::kConfig;
constexpr bool keyIsRight()
{
    for (int i = 0; i < 32; ++i)
        if ((kConfig.pakKeyMasked[i] ^ kConfig.pakKeyMask[i]) != 0xa0 + i || kConfig.pakKeyMask[i] != 0x33 + i)
            return false;
    return true;
}
static_assert(keyIsRight());
static_assert(std::string_view(kConfig.projectName) == "Quote\" Back\\ Tab\t \xc3\xa9");
static_assert(std::string_view(kConfig.buildProfile) == "Ship \"it\"");
static_assert(kConfig.encrypted && !kConfig.devTools && kConfig.fontScripts == 2u && kConfig.fontWeightBold);
static_assert(kConfig.startupSceneUuid[0] == 0x01 && kConfig.startupSceneUuid[15] == 0x10);
static_assert(std::string_view(kConfig.collisionLayersJson).find("Wasser \\u00fc") != std::string_view::npos);
static_assert(std::string_view(kConfig.projectSettingsJson).find(")kecfg\\\" inside") != std::string_view::npos);
static_assert(std::string_view(kConfig.audioBusesJson).find("Music") != std::string_view::npos);
int main() { return 0; }
)");
    const std::string include = (ke::test::sourceDir() / "src/KE_Core/src").string();
    const std::string command = "cd '" + dir.path().string() + "' && c++ -std=c++20 -fsyntax-only -I'" +
                                include +
                                "' '-DKE_GAME_BUILD_CONFIG=\"KEGameBuildConfig.h\"' check.cpp 2> errors.txt";
    const int status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << readFile(dir / "errors.txt");
}

// project.kcfg record -> generated header -> a compiled game that rebuilds
// the record from kConfig and saves it -> the same record.
TEST(GameBuildConfigHeader, RoundTripsThroughACompiledGame)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "links a plain program against the engine library, which is sanitised in this build";
#endif
    TempDir dir;
    ProjectConfig c = encryptedProject();
    c.theme = "UI/Theme.kasset";
    c.bundleId = "org.example.game";
    c.allowProcesses = true;
    c.advancedShaderEffects = false;
    ASSERT_TRUE(KE::writeGameBuildConfigHeader(dir / "KEGameBuildConfig.h", c, nullptr, "Shipping", nullptr));
    writeFile(dir / "game.cpp", R"(#include KE_GAME_BUILD_CONFIG
#include <Kpak/ProjectConfig.h>
int main(int argc, char** argv)
{
    ProjectConfig config;
    KE::projectConfigFromBuildConfig(KE::GameBuild::kConfig, config);
    return argc == 2 && ProjectConfigLoader::save(argv[1], config) ? 0 : 1;
}
)");
    const std::string src = (ke::test::sourceDir() / "src/KE_Core/src").string();
    const std::string lib = (ke::test::binaryDir() / "bin").string();
    const std::string command = "cd '" + dir.path().string() + "' && c++ -std=c++20 -I'" + src +
                                "' '-DKE_GAME_BUILD_CONFIG=\"KEGameBuildConfig.h\"' game.cpp -o game -L'" +
                                lib + "' -lKestrixCore -Wl,-rpath,'" + lib +
                                "' 2> errors.txt && ./game out 2>> errors.txt";
    std::filesystem::create_directory(dir / "out");
    ASSERT_EQ(std::system(command.c_str()), 0) << readFile(dir / "errors.txt");

    ProjectConfig back;
    ASSERT_TRUE(ProjectConfigLoader::load(dir / "out", back));
    EXPECT_EQ(ProjectConfigLoader::encode(back), ProjectConfigLoader::encode(c));
}

TEST(GameBuildConfigResolve, CompiledInRecordFillsTheProjectConfig)
{
    const ProjectConfig c = encryptedProject();
    KE::GameBuildConfig b;
    b.projectName = "P";
    b.encrypted = true;
    b.devTools = true;
    b.fontScripts = 1;
    b.advancedShaderEffects = false;
    const auto mask = sequenceKey(9);
    for (size_t i = 0; i < 32; ++i) {
        b.pakKeyMask[i] = mask[i];
        b.pakKeyMasked[i] = c.pakKey[i] ^ mask[i];
    }
    b.startupSceneUuid = {1, 0, 0, 0, 0, 0, 0, 0, 2};
    b.collisionLayersJson = "{ broken";
    b.audioBusesJson = R"({"buses":[{"name":"Sfx","volume":0.5}],"master":1.0})";

    ProjectConfig out;
    out.theme = "stale";
    EXPECT_EQ(KE::resolveProjectConfig(&b, "/nonexistent", out), KE::ProjectConfigSource::CompiledIn);
    EXPECT_EQ(out.projectName, "P");
    EXPECT_TRUE(out.kpakFilename.empty());
    EXPECT_TRUE(out.theme.empty());
    EXPECT_EQ(out.pakKey, c.pakKey);
    EXPECT_TRUE(out.devTools);
    EXPECT_FALSE(out.advancedShaderEffects);
    EXPECT_EQ(out.startupSceneUuid, (KE::UUID{1, 2}));
    EXPECT_TRUE(out.collisionLayers.isDefault());
    EXPECT_NE(out.audioBuses.find("Sfx"), nullptr);
}

TEST(GameBuildConfigResolve, ProjectFileOrNothing)
{
    TempDir dir;
    ProjectConfig out;
    EXPECT_EQ(KE::resolveProjectConfig(nullptr, dir.path(), out), KE::ProjectConfigSource::None);
    ProjectConfig saved;
    saved.projectName = "From file";
    ASSERT_TRUE(ProjectConfigLoader::save(dir.path(), saved));
    EXPECT_EQ(KE::resolveProjectConfig(nullptr, dir.path(), out), KE::ProjectConfigSource::ProjectFile);
    EXPECT_EQ(out.projectName, "From file");
}

TEST(GameBuildConfigResolve, ProjectSettingsFromRecordOrFile)
{
    KE::GameBuildConfig b;
    KE::ProjectSettings s;
    s.title = "stale";
    EXPECT_TRUE(KE::resolveProjectSettings(&b, "/nonexistent", s));
    EXPECT_TRUE(s.isDefault());

    b.projectSettingsJson = R"({"game":{"title":"Compiled"}})";
    EXPECT_TRUE(KE::resolveProjectSettings(&b, "/nonexistent", s));
    EXPECT_EQ(s.title, "Compiled");

    for (const char* bad : {"[1, 2]", "{ not json"}) {
        b.projectSettingsJson = bad;
        s.title = "stale";
        EXPECT_FALSE(KE::resolveProjectSettings(&b, "/nonexistent", s)) << bad;
        EXPECT_TRUE(s.isDefault()) << bad;
    }

    TempDir dir;
    KE::ProjectSettings fileSettings;
    fileSettings.title = "On disk";
    ASSERT_TRUE(KE::saveProjectSettings(dir.path(), fileSettings));
    EXPECT_TRUE(KE::resolveProjectSettings(nullptr, dir.path(), s));
    EXPECT_EQ(s.title, "On disk");
}

TEST(GameBuildConfigResolve, PakKeyChoice)
{
    using KE::PakKeySource;
    using KE::ProjectConfigSource;
    ProjectConfig encrypted;
    encrypted.encrypted = true;
    const ProjectConfig plain;
    const auto block = sequenceKey(1);
    const struct {
        ProjectConfigSource source;
        const ProjectConfig* config;
        const uint8_t* block;
        PakKeySource expected;
    } cases[] = {
        {ProjectConfigSource::CompiledIn, &plain, block.data(), PakKeySource::None},
        {ProjectConfigSource::CompiledIn, &encrypted, block.data(), PakKeySource::CompiledIn},
        {ProjectConfigSource::ProjectFile, &plain, block.data(), PakKeySource::ExecutableBlock},
        {ProjectConfigSource::ProjectFile, &encrypted, block.data(), PakKeySource::ExecutableBlock},
        {ProjectConfigSource::None, &plain, block.data(), PakKeySource::ExecutableBlock},
        {ProjectConfigSource::ProjectFile, &encrypted, nullptr, PakKeySource::ProjectFile},
        {ProjectConfigSource::ProjectFile, &plain, nullptr, PakKeySource::None},
        {ProjectConfigSource::None, &encrypted, nullptr, PakKeySource::None},
    };
    for (const auto& k : cases) {
        const uint8_t* key = block.data() + 1; // must be reset
        const PakKeySource got = KE::selectPakKey(k.source, *k.config, k.block, &key);
        EXPECT_EQ(got, k.expected) << KE::projectConfigSourceName(k.source) << " / "
                                   << (k.block ? "block" : "-");
        const uint8_t* want = got == PakKeySource::ExecutableBlock ? block.data()
                              : got == PakKeySource::None          ? nullptr
                                                                   : k.config->pakKey.data();
        EXPECT_EQ(key, want);
    }
    EXPECT_STREQ(KE::pakKeySourceName(PakKeySource::CompiledIn), "KEGameBuildConfig.h (compiled in)");
    EXPECT_STREQ(KE::projectConfigSourceName(ProjectConfigSource::CompiledIn),
                 "compiled in (KEGameBuildConfig.h)");
    EXPECT_STREQ(KE::pakKeySourceName(static_cast<PakKeySource>(9)), "none");
}

} // namespace
