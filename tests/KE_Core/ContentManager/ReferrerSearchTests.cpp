// Finding the files that still name an asset, a folder or an id.

#include "ContentManager/ReferrerSearch.h"
#include "ContentManagerTestSupport.h"
#include "JobSystem/ThreadPool.h"

#include <nlohmann/json.hpp>

#include <future>

namespace {

namespace fs = std::filesystem;
using namespace KE::AssetRefs;
using ke::test::makeRecord;
using ke::test::Payload;
using ke::test::TempDir;
using ke::test::writeAsset;
using ke::test::writeFile;

const KE::UUID kTarget{1234567890123ull, 987654321ull};

class ReferrerSearchTest : public ::testing::Test {
protected:
    fs::path project() const { return tmp.path() / "Project"; }
    fs::path content() const { return project() / "Content"; }

    ScanRequest request() const
    {
        ScanRequest r;
        r.root = content().string();
        r.projectDir = project().string();
        return r;
    }

    std::vector<std::string> found(const ScanResult& result) const
    {
        std::vector<std::string> names;
        for (const Referrer& r : result.referrers)
            names.push_back(r.relativePath);
        return names;
    }

    void SetUp() override { fs::create_directories(content()); }

    TempDir tmp;
};

TEST_F(ReferrerSearchTest, TextFilesMatchWholePathsOnly)
{
    const struct {
        const char* text;
        bool refers;
    } cases[] = {
        {"local m = load('Props/Chair.kasset')", true}, {"Props/Chair.kasset", true},
        {"load(\"Props/Chair.kasset2\")", false},       {"load(\"MyProps/Chair.kasset\")", false},
        {"load(\"Props/Chair.kasset.bak\")", false},    {"load(\"Props/Chair_kasset\")", false},
    };
    for (const auto& k : cases) {
        writeFile(content() / "Scripts/a.lua", k.text);
        const ScanResult r = findReferrers({{"Props/Chair.kasset"}, {}, {}}, request());
        ASSERT_EQ(r.referrers.size(), k.refers ? 1u : 0u) << k.text;
        if (k.refers) {
            EXPECT_EQ(r.referrers[0].relativePath, "Scripts/a.lua");
            EXPECT_EQ(r.referrers[0].kind, RefKind::Path);
        }
        EXPECT_EQ(r.filesScanned, 1u);
    }
}

TEST_F(ReferrerSearchTest, JsonValuesAndFolderTargets)
{
    const struct {
        const char* value;
        std::vector<std::string> paths;
        bool refers;
    } cases[] = {
        {"Props/Chair.kasset", {}, true},
        {"Props/", {}, false},
        {"Props", {}, false},
        {"Props", {"Props"}, true},
        {"PropsOld/Chair.kasset", {}, false},
        {"Content/Props/Chair.kasset", {}, true}, // through the content prefix
    };
    for (const auto& k : cases) {
        writeFile(content() / "Level.kescene", nlohmann::json{{"entities", {{{"mesh", k.value}}}}}.dump());
        ScanRequest req = request();
        req.contentPrefix = "Content";
        const ScanResult r = findReferrers({k.paths, {"Props"}, {}}, req);
        EXPECT_EQ(r.referrers.size(), k.refers ? 1u : 0u) << k.value;
        EXPECT_FALSE(r.incomplete);
    }
}

TEST_F(ReferrerSearchTest, UuidPairsCountAsObjectsOrBelowComponents)
{
    const nlohmann::json hiLo = {{"hi", kTarget.hi}, {"lo", kTarget.lo}};
    const nlohmann::json pair = {kTarget.hi, kTarget.lo};
    const struct {
        const char* what;
        nlohmann::json doc;
        bool refers;
    } cases[] = {
        {"hi/lo object", {{"entities", {{{"ref", hiLo}}}}}, true},
        {"bare pair", {{"entities", {{{"ref", pair}}}}}, false},
        {"pair below components", {{"entities", {{{"components", {{"Mesh", {{"asset", pair}}}}}}}}}, true},
        {"other id", {{"ref", {{"hi", kTarget.hi}, {"lo", 5}}}}, false},
    };
    for (const auto& k : cases) {
        writeFile(content() / "Level.kescene", k.doc.dump());
        const ScanResult r = findReferrers({{}, {}, {kTarget, KE::UUID{}}}, request());
        ASSERT_EQ(r.referrers.size(), k.refers ? 1u : 0u) << k.what;
        if (k.refers) {
            EXPECT_EQ(r.referrers[0].kind, RefKind::Uuid) << k.what;
        }
    }
}

TEST_F(ReferrerSearchTest, ContainersAreExaminedChunkByChunk)
{
    auto mesh = makeRecord<StaticMeshAsset>(KE::AssetType::StaticMesh, {5, 5}, "Rock");
    mesh.materialPath = "Mat/Rock.kasset";
    writeAsset(content() / "Rock.kasset", mesh);

    // A prefab names ids as binary CBOR numbers, which no text search sees.
    const nlohmann::json prefab = {{"entities", {{{"asset", {kTarget.hi, kTarget.lo}}}}}};
    KAsset::Writer w;
    w.addChunk(KAsset::kTagMeta, ke::test::metaPayload(10, KE::UUID{6, 6}, {"P", "P.kasset"}));
    w.addChunk(KAsset::fourcc("PFAB"), nlohmann::json::to_cbor(prefab));
    ke::test::writeBytes(content() / "Prefab.kasset", w.toBytes(10));

    const ScanResult byPath = findReferrers({{"Mat/Rock.kasset"}, {}, {}}, request());
    EXPECT_EQ(found(byPath), std::vector<std::string>{"Rock.kasset"});
    const ScanResult byId = findReferrers({{}, {}, {kTarget}}, request());
    ASSERT_EQ(found(byId), std::vector<std::string>{"Prefab.kasset"});
    EXPECT_EQ(byId.referrers[0].kind, RefKind::Uuid);
}

TEST_F(ReferrerSearchTest, BinaryScenesFallBackToTextAndAreMarkedIncomplete)
{
    // A path of 24 bytes or more: CBOR puts its length byte, not a letter, in front of it.
    writeFile(content() / "ByPath.kescene", [] {
        const auto cbor = nlohmann::json::to_cbor({{"mesh", "Props/Furniture/Chair.kasset"}});
        return std::string(cbor.begin(), cbor.end());
    }());
    writeFile(content() / "ById.kescene", [] {
        const auto cbor = nlohmann::json::to_cbor({{"mesh", {{"hi", kTarget.hi}, {"lo", kTarget.lo}}}});
        return std::string(cbor.begin(), cbor.end());
    }());
    const ScanResult r = findReferrers({{"Props/Furniture/Chair.kasset"}, {}, {kTarget}}, request());
    EXPECT_EQ(found(r), std::vector<std::string>{"ByPath.kescene"});
    EXPECT_TRUE(r.incomplete);
}

TEST_F(ReferrerSearchTest, LimitStopsTheScanBeforeTheProjectFolder)
{
    for (int i = 0; i < 5; ++i)
        writeFile(content() / ("s" + std::to_string(i) + ".lua"), "'Props/Chair.kasset'");
    writeFile(project() / "Game.keproj", R"({"start": "Props/Chair.kasset"})");
    ScanRequest req = request();
    req.maxResults = 2;
    const ScanResult r = findReferrers({{"Props/Chair.kasset"}, {}, {}}, req);
    EXPECT_EQ(r.referrers.size(), 2u);
    EXPECT_TRUE(r.truncated);
    for (const Referrer& ref : r.referrers)
        EXPECT_NE(ref.path.find("Content"), std::string::npos);

    req.maxResults = 0;
    EXPECT_EQ(findReferrers({{"Props/Chair.kasset"}, {}, {}}, req).referrers.size(), 1u);
}

TEST_F(ReferrerSearchTest, MissingRootStillScansTheProjectAndSource)
{
    writeFile(project() / "Game.keproj", R"({"start": "Props/Chair.kasset"})");
    writeFile(project() / "Graph.KCODE", R"({"nodes": ["Props/Chair.kasset"]})");
    writeFile(project() / "Source/Game/Player.cpp", "auto p = \"Props/Chair.kasset\";");
    writeFile(project() / "notes.txt", "Props/Chair.kasset");
    ScanRequest req = request();
    req.root = (project() / "Missing").string();
    const ScanResult r = findReferrers({{"Props/Chair.kasset"}, {}, {}}, req);
    auto names = found(r);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Game.keproj", "Graph.KCODE", "Source/Game/Player.cpp"}));
    EXPECT_TRUE(r.incomplete);
}

TEST_F(ReferrerSearchTest, SkippedFilesAndFoldersAreNeverReported)
{
    writeFile(content() / "a.lua", "'Props/Chair.kasset'");
    writeFile(content() / "Props/Chair.lua", "'Props/Chair.kasset'");
    writeFile(content() / "b.lua", "'Props/Chair.kasset'");
    ScanRequest req = request();
    req.skipPaths = {(content() / "a.lua").string()};
    req.skipFolders = {(content() / "Props").string()};
    EXPECT_EQ(found(findReferrers({{"Props/Chair.kasset"}, {}, {}}, req)), std::vector<std::string>{"b.lua"});
}

TEST_F(ReferrerSearchTest, CancelStopsAndMarksTheResult)
{
    writeFile(content() / "a.lua", "'Props/Chair.kasset'");
    ScanRequest req = request();
    req.cancel = [] { return true; };
    const ScanResult r = findReferrers({{"Props/Chair.kasset"}, {}, {}}, req);
    EXPECT_TRUE(r.referrers.empty());
    EXPECT_TRUE(r.incomplete);
    EXPECT_TRUE(findReferrers({}, request()).referrers.empty());
}

// The editor runs searches as pool jobs; several at once must agree with a
// search on the calling thread.
TEST_F(ReferrerSearchTest, SearchesRunOnWorkerThreads)
{
    for (int i = 0; i < 40; ++i) {
        const std::string target = "Props/Item" + std::to_string(i % 4) + ".kasset";
        writeFile(content() / ("Scripts/s" + std::to_string(i) + ".lua"), "require('" + target + "')");
    }
    std::vector<std::future<ScanResult>> jobs;
    for (int t = 0; t < 4; ++t) {
        jobs.push_back(globalPool().submit(
            [this, t] {
                return findReferrers({{"Props/Item" + std::to_string(t) + ".kasset"}, {}, {}}, request());
            },
            "ReferrerScan"));
    }
    for (int t = 0; t < 4; ++t) {
        const ScanResult pooled = jobs[t].get();
        const ScanResult here =
            findReferrers({{"Props/Item" + std::to_string(t) + ".kasset"}, {}, {}}, request());
        EXPECT_EQ(pooled.referrers.size(), 10u);
        EXPECT_EQ(found(pooled), found(here));
        EXPECT_EQ(pooled.filesScanned, 40u);
    }
}

TEST_F(ReferrerSearchTest, AssetUuidOfFile)
{
    writeAsset(content() / "Rock.kasset",
               makeRecord<StaticMeshAsset>(KE::AssetType::StaticMesh, kTarget, "Rock"));
    bool unreadable = true;
    EXPECT_EQ(assetUuidOfFile((content() / "Rock.kasset").string(), &unreadable), kTarget);
    EXPECT_FALSE(unreadable);

    writeFile(content() / "text.kasset", "just some text");
    EXPECT_EQ(assetUuidOfFile((content() / "text.kasset").string(), &unreadable), KE::UUID{});
    EXPECT_FALSE(unreadable);

    const std::string whole = ke::test::readFile(content() / "Rock.kasset");
    for (size_t cut : {size_t{20}, size_t{40}, size_t{50}}) {
        writeFile(content() / "cut.kasset", whole.substr(0, cut));
        EXPECT_EQ(assetUuidOfFile((content() / "cut.kasset").string(), &unreadable), KE::UUID{}) << cut;
        EXPECT_TRUE(unreadable) << cut;
    }
    EXPECT_EQ(assetUuidOfFile((content() / "missing.kasset").string(), &unreadable), KE::UUID{});
    EXPECT_TRUE(unreadable);
}

} // namespace
