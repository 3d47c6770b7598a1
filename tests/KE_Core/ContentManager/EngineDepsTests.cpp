// Which engine assets a project needs, where they are, and what is missing.

#include "ContentManager/EngineDeps.h"
#include "ContentManagerTestSupport.h"

#include <nlohmann/json.hpp>

#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace KE::EngineDeps;
using ke::test::TempDir;
using ke::test::writeFile;

std::vector<std::string> refsIn(const std::string& text)
{
    return findEngineReferences(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

TEST(EngineDepsScan, ReferencesInBytes)
{
    using List = std::vector<std::string>;
    const std::string longName = "Engine/" + std::string(505, 'a') + ".kasset";
    const struct {
        std::string text;
        List refs;
    } cases[] = {
        {"xxxxxEngine/a.kasset", {}},
        {"_Engine/a.kasset yy", {}},
        {"path /Engine/a.kasset", {"Engine/a.kasset"}},
        {R"({"m": "Engine/a.kasset"})", {"Engine/a.kasset"}},
        {"Engine/a.kasset and more", {"Engine/a.kasset"}},
        {"see Engine/Props/Crate (old)#2.kasset", {"Engine/Props/Crate (old)#2.kasset"}},
        {R"(see Engine/a\b.kasset)", {}},
        {R"(see Engine/a"b.kasset)", {}},
        {"see Engine/a.kassetX", {"Engine/a.kasset"}},
        {"see Engine/.kasset here", {}},
        {"see Engine/a.KASSET here", {}},
        {"Engine/a.kasset Engine/b.kasset Engine/a.kasset", {"Engine/a.kasset", "Engine/b.kasset"}},
        {"load(Engine/a.kasset, Engine/b.kasset)", {"Engine/a.kasset", "Engine/b.kasset"}},
        {"x " + longName, {}},
        {"Engine/x.kass", {}},
    };
    for (const auto& k : cases)
        EXPECT_EQ(refsIn(k.text), k.refs) << k.text;
    EXPECT_TRUE(findEngineReferences(nullptr, 40).empty());
}

TEST(EngineDepsScan, SafeRelativePaths)
{
    for (const char* ok : {"a.kasset", "Props/Crate (old)#2.kasset", "x/./y.kasset"})
        EXPECT_TRUE(isSafeRelativePath(ok)) << ok;
    for (const char* bad :
         {"", "/etc/x.kasset", "../x.kasset", "a/../../x.kasset", "a/..", "a\\..\\x", "a\nb"})
        EXPECT_FALSE(isSafeRelativePath(bad)) << bad;
}

class EngineDepsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(content());
        fs::create_directories(engine());
        fs::create_directories(cache());
        writeFile(project() / "Game.keproj", R"({"name": "Game"})");
    }

    fs::path project() const { return tmp.path() / "Project"; }
    fs::path content() const { return project() / "Content"; }
    fs::path engine() const { return tmp.path() / "EngineContent"; }
    fs::path cache() const { return tmp.path() / "Cache"; }

    Options options() const
    {
        Options o;
        o.projectFile = (project() / "Game.keproj").string();
        o.contentDir = content().string();
        o.engineDir = engine().string();
        o.cacheDir = cache().string();
        return o;
    }

    // An engine asset of `type` whose bytes name `refs`.
    static void asset(const fs::path& file, uint16_t type, const std::vector<std::string>& refs = {})
    {
        ke::test::Payload body;
        for (const std::string& r : refs)
            body.str(r);
        KAsset::Writer w;
        w.addChunk(KAsset::fourcc("DATA"), body);
        ke::test::writeBytes(file, w.toBytes(type));
    }

    static std::vector<std::pair<std::string, MissingReason>> missing(const Result& r)
    {
        std::vector<std::pair<std::string, MissingReason>> out;
        for (const Missing& m : r.missing)
            out.emplace_back(m.ref, m.reason);
        return out;
    }

    TempDir tmp;
};

TEST_F(EngineDepsTest, ChainsResolveOverPassesAndCyclesEnd)
{
    writeFile(content() / "Main.kescene", R"({"mesh": "Engine/A.kasset"})");
    asset(engine() / "A.kasset", 1, {"Engine/B.kasset"});
    asset(engine() / "B.kasset", 4, {"Engine/C.kasset", "Engine/A.kasset"});
    asset(engine() / "C.kasset", 4, {"Engine/B.kasset"});
    std::vector<std::string> stages;
    Options o = options();
    o.progress = [&](const Progress& p) { stages.push_back(p.stage); };
    const Result r = resolve(o);
    EXPECT_TRUE(r.missing.empty());
    EXPECT_EQ(r.referenced, 3u);
    EXPECT_EQ(r.alreadyHere, 3u);
    EXPECT_EQ(r.filesScanned, 5u); // project file, scene, three engine assets
    EXPECT_FALSE(r.cancelled);
    EXPECT_EQ(std::count(stages.begin(), stages.end(), "Checking what the project needs"), 3);
    EXPECT_EQ(stages.front(), "Reading the project");
}

TEST_F(EngineDepsTest, TexturesAudioAndFontsAreNeverSearched)
{
    asset(content() / "Tex.kasset", 3, {"Engine/FromTexture.kasset"});
    asset(content() / "Snd.kasset", 7, {"Engine/FromAudio.kasset"});
    asset(content() / "Fnt.kasset", 8, {"Engine/FromFont.kasset"});
    asset(content() / "Mat.kasset", 4, {"Engine/FromMaterial.kasset"});
    writeFile(content() / "notes.txt", "Engine/FromText.kasset");
    const Result r = resolve(options());
    EXPECT_EQ(missing(r), (std::vector<std::pair<std::string, MissingReason>>{
                              {"Engine/FromMaterial.kasset", MissingReason::NoCatalogue}}));
    EXPECT_EQ(r.missing[0].referencedBy, "Mat.kasset");
}

TEST_F(EngineDepsTest, ScenesNameEngineAssetsByIdThroughTheCatalogue)
{
    const KE::UUID rockId{11, 22}, treeId{33, 44};
    writeFile(
        content() / "Level.kescene",
        nlohmann::json{{"a", {{"hi", rockId.hi}, {"lo", rockId.lo}}}, {"b", {treeId.hi, treeId.lo}}}.dump());
    asset(cache() / "Props/Rock.kasset", 1);
    asset(cache() / "Props/Tree.kasset", 1);

    EXPECT_EQ(resolve(options()).referenced, 0u) << "no catalogue: ids mean nothing";

    Options o = options();
    o.catalogueKnown = true;
    o.catalogue = {{"Props/Rock.kasset", rockId}, {"Props/Tree.kasset", treeId}};
    const Result r = resolve(o);
    EXPECT_EQ(r.referenced, 2u);
    EXPECT_EQ(r.alreadyHere, 2u);
}

TEST_F(EngineDepsTest, ProjectOverrideWinsOverEngineFolder)
{
    asset(content() / "Engine/Look.kasset", 1);
    asset(engine() / "Look.kasset", 1);
    asset(cache() / "Look.kasset", 1);
    EXPECT_EQ(locateEngineFile("Engine/Look.kasset", options()), (content() / "Engine/Look.kasset").string());
    Options noOverride = options();
    noOverride.contentDir.clear();
    EXPECT_EQ(locateEngineFile("Engine/Look.kasset", noOverride), (engine() / "Look.kasset").string());
    noOverride.engineDir.clear();
    EXPECT_EQ(locateEngineFile("Engine/Look.kasset", noOverride), (cache() / "Look.kasset").string());
    EXPECT_EQ(locateEngineFile("Look.kasset", options()), "");
}

TEST_F(EngineDepsTest, MissingReasons)
{
    writeFile(content() / "Main.kescene", R"(["Engine/Listed.kasset", "Engine/Unlisted.kasset"])");
    using M = std::vector<std::pair<std::string, MissingReason>>;

    const Result noCatalogue = resolve(options());
    EXPECT_EQ(missing(noCatalogue), (M{{"Engine/Listed.kasset", MissingReason::NoCatalogue},
                                       {"Engine/Unlisted.kasset", MissingReason::NoCatalogue}}));

    Options o = options();
    o.catalogueKnown = true;
    o.catalogue = {{"Listed.kasset", {}}};
    EXPECT_EQ(missing(resolve(o)), (M{{"Engine/Listed.kasset", MissingReason::CannotDownload},
                                      {"Engine/Unlisted.kasset", MissingReason::NotOnServer}}));

    std::vector<std::string> asked;
    o.download = [&](const std::string& rel, std::function<void(bool)> done) {
        asked.push_back(rel);
        done(true); // claims success but writes nothing
    };
    const Result failed = resolve(o);
    EXPECT_EQ(missing(failed), (M{{"Engine/Unlisted.kasset", MissingReason::NotOnServer},
                                  {"Engine/Listed.kasset", MissingReason::DownloadFailed}}));
    EXPECT_EQ(failed.missing[1].referencedBy, "Main.kescene");
    EXPECT_EQ(asked, std::vector<std::string>{"Listed.kasset"});
}

TEST_F(EngineDepsTest, DownloadsFromAnyThreadAreWaitedForAndScanned)
{
    writeFile(content() / "Main.kescene", R"(["Engine/Far/A.kasset"])");
    Options o = options();
    o.catalogueKnown = true;
    o.catalogue = {{"Far/A.kasset", {}}, {"Far/B.kasset", {}}};
    std::vector<std::thread> workers;
    o.download = [&](const std::string& rel, std::function<void(bool)> done) {
        workers.emplace_back([this, rel, done] {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            asset(cache() / rel, 1,
                  rel == "Far/A.kasset" ? std::vector<std::string>{"Engine/Far/B.kasset"}
                                        : std::vector<std::string>{});
            done(true);
        });
    };
    std::vector<Progress> reports;
    o.progress = [&](const Progress& p) { reports.push_back(p); };
    const Result r = resolve(o);
    for (std::thread& t : workers)
        t.join();
    EXPECT_TRUE(r.missing.empty());
    EXPECT_EQ(r.downloaded, 2u);
    EXPECT_EQ(r.referenced, 2u);
    const bool sawDownload = std::any_of(reports.begin(), reports.end(), [](const Progress& p) {
        return p.stage == "Downloading" && p.total == 1;
    });
    EXPECT_TRUE(sawDownload);
}

// A server listing or a project file must not steer reads or downloads
// outside the engine content folders.
TEST_F(EngineDepsTest, PathsThatLeaveTheContentFoldersAreRefused)
{
    asset(tmp.path() / "secret.kasset", 1);
    const KE::UUID evil{5, 5};
    writeFile(
        content() / "Main.kescene",
        nlohmann::json{{"a", "Engine/../secret.kasset"}, {"b", {{"hi", evil.hi}, {"lo", evil.lo}}}}.dump());
    Options o = options();
    o.catalogueKnown = true;
    o.catalogue = {{"../secret.kasset", evil}, {"../../etc/passwd.kasset", {}}};
    std::vector<std::string> asked;
    o.download = [&](const std::string& rel, std::function<void(bool)> done) {
        asked.push_back(rel);
        done(true);
    };
    const Result r = resolve(o);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(r.alreadyHere, 0u);
    ASSERT_EQ(r.missing.size(), 1u);
    EXPECT_EQ(r.missing[0].ref, "Engine/../secret.kasset");
    EXPECT_EQ(r.missing[0].reason, MissingReason::NotOnServer);
    EXPECT_EQ(locateEngineFile("Engine/../secret.kasset", o), "");
}

TEST_F(EngineDepsTest, CancelFromTheStart)
{
    writeFile(project() / "Logic.kcode", R"({"uses": "Engine/A.kasset"})");
    writeFile(content() / "Main.kescene", R"(["Engine/B.kasset"])");
    Options o = options();
    o.cancel = [] { return true; };
    const Result r = resolve(o);
    EXPECT_TRUE(r.cancelled);
    EXPECT_TRUE(r.missing.empty());
    EXPECT_EQ(r.referenced, 0u);
    EXPECT_EQ(r.filesScanned, 2u) << "the project file and its .kcode neighbour were read before the walk";

    o.contentDir.clear();
    EXPECT_TRUE(resolve(o).cancelled);
}

TEST_F(EngineDepsTest, CompletionsAfterACancelledRunAreHarmless)
{
    writeFile(content() / "Main.kescene", R"(["Engine/Slow.kasset"])");
    Options o = options();
    o.catalogueKnown = true;
    o.catalogue = {{"Slow.kasset", {}}};
    std::function<void(bool)> late;
    o.download = [&](const std::string&, std::function<void(bool)> done) { late = std::move(done); };
    int waits = 0;
    o.cancel = [&] { return late && ++waits > 1; };
    const Result r = resolve(o);
    EXPECT_TRUE(r.cancelled);
    ASSERT_TRUE(late);
    late(true); // the run is over; this must touch only state it kept alive
}

} // namespace
