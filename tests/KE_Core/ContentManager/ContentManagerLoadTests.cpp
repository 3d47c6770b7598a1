// Synchronous loading, content path forms, refused paths and damaged files.

#include "ContentManagerTestSupport.h"

#include "ContentManager/KAssetReader.h"
#include "Diagnostics/GlobalState.h"

namespace {

using ke::test::CaptureSink;
using ke::test::ContentTest;
using ke::test::makeRecord;
using ke::test::metaPayload;
using ke::test::Payload;
using ke::test::ScopedEnv;
using ke::test::writeAsset;
using ke::test::writeBytes;

ScriptAsset script(KE::UUID id, const std::string& source)
{
    ScriptAsset s = makeRecord<ScriptAsset>(KE::AssetType::Script, id, "Script", "Stored/Elsewhere.kasset");
    s.source = source;
    s.sourceFile = "/imports/script.lua";
    return s;
}

TEST_F(ContentTest, LoadsAssetsOfSeveralTypesByPath)
{
    TextureAsset texture = makeRecord<TextureAsset>(KE::AssetType::Texture, {80, 1}, "Rock");
    texture.width = 2;
    texture.height = 1;
    texture.channels = 4;
    texture.pixels = {1, 2, 3, 4, 5, 6, 7, 8};
    texture.sourceFile = "/imports/rock.png";
    writeAsset(contentDir() / "Textures/Rock.kasset", texture);
    writeAsset(contentDir() / "Scripts/Main.kasset", script({80, 2}, "print(1)"));
    AudioAsset audio = makeRecord<AudioAsset>(KE::AssetType::Audio, {80, 3}, "Beep");
    audio.sampleRate = 22050;
    audio.channels = 1;
    audio.data = {0, 1, 0, 1};
    writeAsset(contentDir() / "Audio/Beep.kasset", audio);

    CaptureSink sink;
    ContentManager cm(contentDir().string());
    EXPECT_EQ(cm.loadAsset("Textures/Rock.kasset"), (KE::UUID{80, 1}));
    const TextureAsset* rock = cm.getTexture({80, 1});
    ASSERT_NE(rock, nullptr);
    EXPECT_EQ(rock->pixels, texture.pixels);
    EXPECT_EQ(rock->path, "Textures/Rock.kasset") << "the path it was loaded by, not the stored one";
    EXPECT_EQ(rock->sourceFile, "/imports/rock.png");
    EXPECT_EQ(cm.writeTimeByPath.count("Textures/Rock.kasset"), 1u);

    EXPECT_EQ(cm.loadAsset("Scripts/Main.kasset"), (KE::UUID{80, 2}));
    EXPECT_EQ(cm.getScript({80, 2})->source, "print(1)");
    EXPECT_TRUE(cm.getScript({80, 2})->sourceFile.empty()) << "only imported types keep a source file";
    EXPECT_EQ(cm.loadAsset("Audio/Beep.kasset"), (KE::UUID{80, 3}));
    EXPECT_EQ(cm.getAudio({80, 3})->sampleRate, 22050u);
    EXPECT_TRUE(cm.isLoaded("Audio/Beep.kasset"));
    EXPECT_EQ(sink.count(KE::Log::Cat::Asset, KE::LogLevel::Error, ""), 0);

    // A path already loaded answers without the disk.
    std::filesystem::remove(contentDir() / "Scripts/Main.kasset");
    EXPECT_EQ(cm.loadAsset("Scripts/Main.kasset"), (KE::UUID{80, 2}));
}

TEST_F(ContentTest, LoadsByIdThroughTheFileIndex)
{
    writeAsset(contentDir() / "Deep/Folder/Main.kasset", script({81, 1}, "x = 1"));
    ContentManager cm(contentDir().string());
    EXPECT_FALSE(cm.ensureResident({81, 1})) << "unknown before the scan";
    cm.scanContentDirectory();
    EXPECT_TRUE(cm.ensureResident({81, 1}));
    ASSERT_NE(cm.getScript({81, 1}), nullptr);
    EXPECT_EQ(cm.idForPath("Deep/Folder/Main.kasset"), (KE::UUID{81, 1}));
}

TEST_F(ContentTest, EnginePathsPreferTheProjectOverrideThenEngineThenCache)
{
    const std::string rel = "Meshes/Sphere.kasset";
    const auto override = contentDir() / "Engine" / rel;
    const auto engine = engineDir() / rel;
    const auto cached = std::filesystem::path(GlobalState::engineContentCacheDir()) / rel;
    ContentManager cm(contentDir().string());
    EXPECT_TRUE(cm.isEngineOverridePath(override.string())) << "also before the override folder exists";

    EXPECT_EQ(cm.resolveAbsolutePath("Engine/" + rel), contentDir().string() + "/Engine/" + rel)
        << "without an engine root, engine paths are project paths";
    EXPECT_FALSE(cm.isEngineDefaultPath(engine.string()));

    cm.engineContentRoot = engineDir().string();
    EXPECT_EQ(cm.resolveAbsolutePath("Engine/" + rel), engine.string()) << "nothing exists: the engine path";
    writeAsset(cached, script({82, 3}, "cache"));
    EXPECT_EQ(cm.resolveAbsolutePath("Engine/" + rel), cached.string());
    writeAsset(engine, script({82, 2}, "engine"));
    EXPECT_EQ(cm.resolveAbsolutePath("Engine/" + rel), engine.string());
    writeAsset(override, script({82, 1}, "override"));
    EXPECT_EQ(cm.resolveAbsolutePath("Engine/" + rel), override.string());

    EXPECT_EQ(cm.loadAsset("Engine/" + rel), (KE::UUID{82, 1}));
    EXPECT_EQ(cm.getScript({82, 1})->source, "override");

    // The prefix is exact and case-sensitive.
    EXPECT_EQ(cm.resolveAbsolutePath("Engines/x.kasset"), contentDir().string() + "/Engines/x.kasset");
    EXPECT_EQ(cm.resolveAbsolutePath("engine/x.kasset"), contentDir().string() + "/engine/x.kasset");

    EXPECT_TRUE(cm.isEngineDefaultPath(engine.string()));
    EXPECT_TRUE(cm.isEngineOverridePath(override.string()));
    EXPECT_FALSE(cm.isEngineOverridePath((contentDir() / "Meshes/Other.kasset").string()));
    EXPECT_EQ(cm.toContentRelativePath(engine.string()), "Engine/" + rel);
    EXPECT_EQ(cm.toContentRelativePath(cached.string()), "Engine/" + rel);
    EXPECT_EQ(cm.toContentRelativePath(override.string()), "Engine/" + rel);
    EXPECT_EQ(cm.toContentRelativePath((contentDir() / "A/B.kasset").string()), "A/B.kasset");
    EXPECT_EQ(cm.toContentRelativePath((contentDir() / ".hidden").string()), "");
    EXPECT_EQ(cm.toContentRelativePath((tmp / "Outside/B.kasset").string()), "");
}

TEST(ContentManagerPathTest, EngineContentIsEditableOnlyForANonZeroNumber)
{
    const std::pair<std::optional<std::string>, bool> cases[] = {
        {std::nullopt, false}, {"", false},    {"0", false},   {"word", false}, {"-0", false},
        {"1", true},           {"2abc", true}, {"  +3", true}, {"-1", true},    {"007", true},
    };
    for (const auto& [value, editable] : cases) {
        ScopedEnv env("KE_ENGINE_CONTENT_EDITABLE", value);
        EXPECT_EQ(ContentManager::isEngineContentDevMode(), editable) << value.value_or("(unset)");
    }
}

// Paths that could reach a file outside the content folder are refused before
// anything touches the disk.
TEST_F(ContentTest, AbsoluteAndClimbingPathsAreRefused)
{
    writeAsset(tmp / "Outside.kasset", script({83, 1}, "outside"));
    writeAsset(projectDir() / "Project.kasset", script({83, 2}, "project"));
    ContentManager cm(contentDir().string());
    cm.engineContentRoot = engineDir().string();
    const std::string refused[] = {
        (tmp / "Outside.kasset").string(),
        "../Project.kasset",
        "Meshes/../../Project.kasset",
        "Engine/../../Outside.kasset",
        "..",
        "a/b/../../../Project.kasset",
    };
    for (const std::string& path : refused) {
        SCOPED_TRACE(path);
        CaptureSink sink;
        EXPECT_EQ(cm.loadAsset(path), KE::UUID{});
        EXPECT_EQ(sink.count(KE::Log::Cat::Asset, KE::LogLevel::Error, "Refusing to load asset"), 1);
        EXPECT_EQ(cm.resolveAbsolutePath(path), "");
        EXPECT_EQ(cm.resolveSavePath(path), "");
    }
    EXPECT_EQ(cm.getScript({83, 1}), nullptr);
    EXPECT_EQ(cm.getScript({83, 2}), nullptr);
    EXPECT_EQ(cm.enumerateIds().size(), 18u);

    // Dots inside names are fine.
    writeAsset(contentDir() / "a..b/c.kasset", script({83, 3}, "dots"));
    EXPECT_EQ(cm.loadAsset("a..b/c.kasset"), (KE::UUID{83, 3}));
}

TEST_F(ContentTest, MissingFilesAndUnregisteredMemoryPathsFailWithTheirMessage)
{
    ContentManager cm(contentDir().string());
    CaptureSink sink;
    EXPECT_EQ(cm.loadAsset("mem://nothing"), KE::UUID{});
    EXPECT_EQ(cm.loadAsset("Missing.kasset"), KE::UUID{});
    EXPECT_EQ(sink.count(KE::Log::Cat::Asset, KE::LogLevel::Error,
                         "Cannot load asset 'mem://nothing': no readable "
                         ".kasset at"),
              1);
    EXPECT_TRUE(sink.has(KE::Log::Cat::Asset, KE::LogLevel::Error,
                         "Cannot load asset 'Missing.kasset': no readable .kasset at '" +
                             contentDir().string() + "/Missing.kasset'"));
    EXPECT_EQ(cm.loadAsset("mem://default_cube"), (KE::UUID{1, 1}));
}

// A file that does not parse leaves nothing behind: no record, no index entry.
TEST_F(ContentTest, DamagedFilesRegisterNothing)
{
    const KE::UUID id{84, 1};
    const auto meta = metaPayload(6, id, {"N", "P", ""});
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    std::vector<Case> cases;
    const char* unreadable = "no readable .kasset";
    const char* unparsed = "opened but could not be parsed or registered";
    cases.push_back({"empty file", {}, unreadable});
    cases.push_back({"truncated header", {'K', 'A', 'S', 'T', 2, 0}, unreadable});
    Payload magic;
    magic.text("KASX").put<uint16_t>(2).put<uint16_t>(6).put<uint32_t>(1);
    magic.bytes().resize(32, 0);
    magic.chunk("META", meta);
    cases.push_back({"wrong magic", magic.bytes(), unreadable});
    Payload lying;
    lying.header(2, 6, 1).text("META").put<uint64_t>(1000).text("short");
    cases.push_back({"chunk length past the end", lying.bytes(), unreadable});
    Payload noChunks;
    noChunks.header(2, 6, 0);
    cases.push_back({"no chunks", noChunks.bytes(), unparsed});
    Payload noMeta;
    noMeta.header(2, 6, 1).chunk("SRC ", {'x'});
    cases.push_back({"no META", noMeta.bytes(), unparsed});
    Payload shortMeta;
    shortMeta.header(2, 6, 1).chunk("META", std::vector<uint8_t>(meta.begin(), meta.begin() + 12));
    cases.push_back({"META without the id's low half", shortMeta.bytes(), unparsed});
    Payload noName;
    noName.header(2, 6, 1).chunk("META", metaPayload(6, id, {}));
    cases.push_back({"META without strings", noName.bytes(), unparsed});
    Payload lyingString;
    lyingString.header(2, 6, 1).chunk(
        "META", Payload().put<uint16_t>(6).put(id.hi).put(id.lo).put<uint32_t>(~0u).bytes());
    cases.push_back({"META string length past the end", lyingString.bytes(), unparsed});
    Payload type27;
    type27.header(2, 27, 1).chunk("META", meta);
    cases.push_back({"type 27", type27.bytes(), unparsed});
    Payload type0;
    type0.header(2, 0, 1).chunk("META", meta);
    cases.push_back({"type 0", type0.bytes(), unparsed});
    Payload sequence;
    sequence.header(2, 26, 2).chunk("META", metaPayload(26, id, {"S", "S", ""})).chunk("SEQU", {'{', 'x'});
    cases.push_back({"unreadable sequence", sequence.bytes(), unparsed});

    ContentManager cm(contentDir().string());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = std::string("Bad/") + c.name + ".kasset";
        writeBytes(contentDir() / path, c.bytes);
        CaptureSink sink;
        EXPECT_EQ(cm.loadAsset(path), KE::UUID{});
        EXPECT_EQ(sink.count(KE::Log::Cat::Asset, KE::LogLevel::Error, c.message), 1);
        EXPECT_FALSE(cm.isLoaded(path));
        EXPECT_FALSE(cm.isLoaded(id));
        EXPECT_EQ(cm.assetType(id), KE::AssetType::None);
        EXPECT_EQ(cm.handleById.size(), 18u);
        EXPECT_TRUE(cm.writeTimeByPath.empty());
        EXPECT_EQ(cm.scripts.size() + cm.sequences.size(), 0u);
    }
}

TEST_F(ContentTest, VersionOneFilesGetATransientIdEachTime)
{
    Payload v1;
    v1.header(1, 6, 2)
        .chunk("META", metaPayload(6, std::nullopt, {"Old", "Old.kasset"}))
        .chunk("SRC ", {'o'});
    ContentManager cm;
    CaptureSink sink;
    const KE::UUID first = cm.loadAssetFromMemory(v1.bytes());
    const KE::UUID second = cm.loadAssetFromMemory(v1.bytes());
    EXPECT_FALSE(first.isNull());
    EXPECT_NE(first, second);
    EXPECT_EQ(cm.getScript(first)->source, "o");
    EXPECT_EQ(cm.getScript(first)->path, "Old.kasset") << "memory loads use the stored path";
    EXPECT_EQ(sink.count(KE::Log::Cat::Asset, KE::LogLevel::Warning,
                         "ContentManager: asset has no persisted UUID (pre-v2 file), generated transient id: "
                         "Old.kasset"),
              1); // the log folds the identical second line
    EXPECT_TRUE(cm.writeTimeByPath.empty());
}

TEST_F(ContentTest, MemoryLoadsTakeTheirPathFromAMountedArchiveIndex)
{
    KAsset::Writer writer;
    ScriptAsset s = script({85, 1}, "packed");
    ASSERT_TRUE(encodeAssetChunks(s, writer));
    ContentManager cm;
    cm.pakPathById[{85, 1}] = "Packed/Real.kasset";
    EXPECT_EQ(cm.loadAssetFromMemory(writer.toBytes(6)), (KE::UUID{85, 1}));
    EXPECT_EQ(cm.idForPath("Packed/Real.kasset"), (KE::UUID{85, 1}));
    EXPECT_EQ(cm.idForPath("Stored/Elsewhere.kasset"), KE::UUID{});
    EXPECT_EQ(cm.loadAssetFromMemory(std::vector<uint8_t>{1, 2, 3}), KE::UUID{});
}

TEST_F(ContentTest, ParsingRegistersUnderTheCallersPath)
{
    const ScriptAsset s = script({86, 1}, "parsed");
    KAsset::Reader reader;
    ASSERT_TRUE(reader.openData(ke::test::imageOf(s)));
    ContentManager cm;
    EXPECT_EQ(cm.parseAndRegisterAsset("Given/Path.kasset", "", reader), (KE::UUID{86, 1}));
    EXPECT_EQ(cm.getScript({86, 1})->path, "Given/Path.kasset");
    EXPECT_EQ(cm.getScript({86, 1})->source, "parsed");
    EXPECT_EQ(cm.getScript({86, 1})->sourceFile, "") << "scripts are not imported";
    EXPECT_EQ(cm.idForPath("Given/Path.kasset"), (KE::UUID{86, 1}));
    EXPECT_TRUE(cm.writeTimeByPath.empty());

    writeAsset(contentDir() / "S.kasset", s);
    EXPECT_EQ(cm.parseAndRegisterAsset("S.kasset", (contentDir() / "S.kasset").string(), reader),
              (KE::UUID{86, 1}));
    EXPECT_EQ(cm.writeTimeByPath.count("S.kasset"), 1u);
    EXPECT_TRUE(cm.parseAndRegisterAsset("E.kasset", "", KAsset::Reader{}).isNull());
}

} // namespace
