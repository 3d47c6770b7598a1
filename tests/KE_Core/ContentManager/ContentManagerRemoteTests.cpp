// Remote assets (fetched on first need, completed through pollAsyncResults)
// and the residency helpers.

#include "ContentManagerAsyncTestSupport.h"

#include <atomic>
#include <mutex>

namespace {

using ke::test::makeRecord;
using ke::test::PakBuilder;
using ke::test::pollUntil;
using ke::test::themeRecord;
using ke::test::writeAsset;

class RemoteTest : public ke::test::AsyncContentTest {
protected:
    void TearDown() override
    {
        for (std::thread& t : fetchThreads)
            t.join();
        AsyncContentTest::TearDown();
    }

    // A fetch that, on a thread of its own, writes `asset` to its content path
    // (when `ok`) and reports `ok`.
    ContentManager::RemoteFetch fetchWriting(const RuntimeAsset& asset, bool ok = true)
    {
        const std::filesystem::path file = contentDir() / asset.path;
        std::shared_ptr<RuntimeAsset> copy;
        if (asset.type == KE::AssetType::Theme)
            copy = std::make_shared<ThemeAsset>(static_cast<const ThemeAsset&>(asset));
        else
            copy = std::make_shared<MaterialAsset>(static_cast<const MaterialAsset&>(asset));
        return [this, file, copy, ok](std::function<void(bool)> done) {
            ++fetches;
            std::lock_guard<std::mutex> lock(threadsMutex);
            fetchThreads.emplace_back([file, copy, ok, done] {
                if (ok)
                    writeAsset(file, *copy);
                done(ok);
            });
        };
    }

    std::atomic<int> fetches{0};
    std::mutex threadsMutex;
    std::vector<std::thread> fetchThreads;
};

TEST_F(RemoteTest, ALoadFetchesOnceAndCompletesThroughThePoll)
{
    const KE::UUID id = KE::UUID::generate();
    const ThemeAsset theme = themeRecord(id, "Remote/t.kasset", "\"fetched\"");
    cm.registerRemoteAsset(id, "Remote/t.kasset", fetchWriting(theme));

    cm.loadAssetAsync(id, log.callback(1));
    cm.loadAssetAsync(id, log.callback(2)); // joins the fetch in flight
    EXPECT_TRUE(cm.isAsyncPending(KE::AsyncLoad::uuidCoalesceKey("remote://", id)));
    EXPECT_TRUE(log.calls.empty());
    ASSERT_TRUE(pollUntil(cm, [&] { return log.calls.size() == 2; }));
    EXPECT_EQ(fetches.load(), 1);
    EXPECT_EQ(log.idOf(1), id);
    EXPECT_EQ(log.idOf(2), id);
    ASSERT_NE(cm.getTheme(id), nullptr);
    EXPECT_EQ(cm.getTheme(id)->json, "\"fetched\"");
    EXPECT_EQ(cm.diskPathById.at(id), "Remote/t.kasset");
    EXPECT_EQ(cm.asyncInFlightCount(), 0u);
    for (const auto& call : log.calls)
        EXPECT_EQ(call.thread, std::this_thread::get_id());

    // Registered once loaded: ignored.
    cm.registerRemoteAsset(id, "Remote/t.kasset", fetchWriting(theme));
    EXPECT_FALSE(cm.requestRemotePath("Remote/t.kasset"));
}

TEST_F(RemoteTest, AFailedSilentOrThrowingFetchAnswersNullAndCanBeRetried)
{
    const KE::UUID id = KE::UUID::generate();
    const ThemeAsset theme = themeRecord(id, "Remote/t.kasset");
    const std::vector<ContentManager::RemoteFetch> fetchers = {
        fetchWriting(theme, false), [](std::function<void(bool)>) {},           // drops its completion
        [](std::function<void(bool)>) { throw std::runtime_error("offline"); }, // throws
    };
    for (size_t i = 0; i < fetchers.size(); ++i) {
        cm.registerRemoteAsset(id, "Remote/t.kasset", fetchers[i]);
        cm.loadAssetAsync(id, log.callback(static_cast<int>(i)));
        ASSERT_TRUE(pollUntil(cm, [&] { return log.count(static_cast<int>(i)) == 1; })) << i;
        EXPECT_TRUE(log.idOf(static_cast<int>(i)).isNull()) << i;
        EXPECT_EQ(cm.asyncInFlightCount(), 0u) << i;
    }
    // Still registered: the next request fetches again, and this time it works.
    cm.registerRemoteAsset(id, "Remote/t.kasset", fetchWriting(theme));
    cm.loadAssetAsync(id, log.callback(9));
    ASSERT_TRUE(pollUntil(cm, [&] { return log.count(9) == 1; }));
    EXPECT_EQ(log.idOf(9), id);
}

TEST_F(RemoteTest, RegistrationAndRequestsRespectLocalFiles)
{
    const KE::UUID onDisk = addTheme("Local/t.kasset");
    cm.scanContentDirectory();
    cm.registerRemoteAsset(onDisk, "Local/t.kasset", fetchWriting(themeRecord(onDisk, "Local/t.kasset")));
    cm.loadAssetAsync(onDisk, log.callback(1));
    ASSERT_TRUE(pollUntil(cm, [&] { return !log.calls.empty(); }));
    EXPECT_EQ(log.idOf(1), onDisk);
    EXPECT_EQ(fetches.load(), 0) << "an id with a file is never registered as remote";

    // A registered remote path whose file appeared by other means is served locally.
    const KE::UUID remote = KE::UUID::generate();
    cm.registerRemoteAsset(remote, "Remote/r.kasset", fetchWriting(themeRecord(remote, "Remote/r.kasset")));
    writeAsset(contentDir() / "Remote/r.kasset", themeRecord(remote, "Remote/r.kasset"));
    EXPECT_FALSE(cm.requestRemotePath("Remote/r.kasset"));
    std::filesystem::remove(contentDir() / "Remote/r.kasset");
    EXPECT_FALSE(cm.requestRemotePath("Remote/unknown.kasset"));
    EXPECT_TRUE(cm.requestRemotePath("Remote/r.kasset"));
    ASSERT_TRUE(pollUntil(cm, [&] { return cm.isLoaded(remote); }));
    EXPECT_EQ(fetches.load(), 1);
}

TEST_F(RemoteTest, EnsureResidentByWayOfArchiveFileAndRemote)
{
    const ThemeAsset packed = themeRecord({90, 1}, "P.kasset");
    PakBuilder().add(packed, "P.kasset").write(tmp / "game.kpak");
    ASSERT_TRUE(cm.mountPak((tmp / "game.kpak").string(), nullptr));
    const KE::UUID onDisk = addTheme("D.kasset");
    cm.scanContentDirectory();
    const KE::UUID remote = KE::UUID::generate();
    cm.registerRemoteAsset(remote, "R.kasset", fetchWriting(themeRecord(remote, "R.kasset")));

    EXPECT_TRUE(cm.ensureResident({90, 1}));
    EXPECT_TRUE(cm.ensureResident(onDisk));
    EXPECT_FALSE(cm.ensureResident(remote)); // starts the fetch
    EXPECT_FALSE(cm.ensureResident(KE::UUID::generate()));
    ASSERT_TRUE(pollUntil(cm, [&] { return cm.isLoaded(remote); }));
    EXPECT_EQ(fetches.load(), 1);
    EXPECT_TRUE(cm.ensureResident(remote));

    // A packed id whose archive has no open reader cannot be made resident.
    const ThemeAsset closed = themeRecord({90, 2}, "Q.kasset");
    PakBuilder().add(closed, "Q.kasset").write(tmp / "other.kpak");
    ASSERT_TRUE(cm.mountPak((tmp / "other.kpak").string(), nullptr));
    cm.mountedPaks.back().reader.reset();
    EXPECT_FALSE(cm.ensureResident({90, 2}));
    EXPECT_FALSE(cm.detachedMountedEntryReader({90, 2}));
    EXPECT_FALSE(cm.detachedMountedEntryReader(KE::UUID::generate()));
    auto read = cm.detachedMountedEntryReader({90, 1});
    ASSERT_TRUE(read);
    EXPECT_FALSE(read().empty());
}

TEST_F(RemoteTest, StreamingMountedAssetsSkipsLoadedExcludedAndIndexEntries)
{
    const ThemeAsset a = themeRecord({91, 1}, "A.kasset");
    const ThemeAsset b = themeRecord({91, 2}, "B.kasset");
    const ThemeAsset c = themeRecord({91, 3}, "C.kasset");
    PakBuilder().add(a, "A.kasset").add(b, "B.kasset").add(c, "C.kasset").write(tmp / "game.kpak");
    ASSERT_TRUE(cm.mountPak((tmp / "game.kpak").string(), nullptr));
    ASSERT_TRUE(cm.pakIndexById.contains(sceneUuidForPath("__asset_index__")));
    ASSERT_TRUE(cm.ensureResident({91, 1}));

    EXPECT_EQ(cm.streamMountedAssets({KE::UUID{91, 2}}), 1u);
    ASSERT_TRUE(pollUntil(cm, [&] { return cm.asyncInFlightCount() == 0; }));
    EXPECT_TRUE(cm.isLoaded(KE::UUID{91, 3}));
    EXPECT_FALSE(cm.isLoaded(KE::UUID{91, 2}));
    EXPECT_EQ(cm.streamMountedAssets({}), 1u);
    ASSERT_TRUE(pollUntil(cm, [&] { return cm.asyncInFlightCount() == 0; }));
    EXPECT_EQ(cm.streamMountedAssets({}), 0u);
}

TEST_F(RemoteTest, TheLandscapeArrayDepthMismatchWarnsOncePerProcess)
{
    auto texture = [&](const std::string& path, uint32_t layers) {
        TextureAsset t = makeRecord<TextureAsset>(KE::AssetType::Texture, KE::UUID::generate(), "T", path);
        t.width = t.height = 1;
        t.channels = 4;
        t.layerCount = layers;
        t.pixels.assign(4 * layers, 0);
        writeAsset(contentDir() / path, t);
    };
    const std::string albedo = "Engine/Textures/Landscape/T_Landscape_Albedo_Array.kasset";
    const std::string normal = "Engine/Textures/Landscape/T_Landscape_Normal_Array.kasset";
    const std::string mask = "Engine/Textures/Landscape/T_Landscape_Mask_Array.kasset";
    texture(albedo, 4);
    texture(normal, 4);
    texture(mask, 3);
    const char* message =
        "Auto landscape arrays differ in depth (Albedo 4, Normal 4, Mask 3 slices): the variants "
        "of a layer will not line up across the maps";
    ASSERT_NE(cm.resolveTextureRef({}, albedo), nullptr);
    ASSERT_NE(cm.resolveTextureRef({}, normal), nullptr);
    EXPECT_EQ(capture.count(message), 0);
    ASSERT_NE(cm.resolveTextureRef({}, mask), nullptr);
    ASSERT_NE(cm.resolveTextureRef({}, mask), nullptr);
    EXPECT_EQ(capture.count(KE::Log::Cat::Asset, KE::LogLevel::Warning, message), 1);

    EXPECT_EQ(cm.resolveTextureRef({}, ""), nullptr);
    EXPECT_EQ(cm.resolveMaterialRef({}, ""), nullptr);
    EXPECT_NE(cm.resolveMaterialRef({3, 1}, "ignored"), nullptr); // the built-in default material
    EXPECT_EQ(cm.resolveTextureRef({3, 1}, ""), nullptr);         // an id of another type
}

TEST_F(RemoteTest, AFetchedParentReDerivesItsLoadedInstances)
{
    MaterialAsset parent =
        makeRecord<MaterialAsset>(KE::AssetType::Material, KE::UUID::generate(), "P", "Remote/parent.kasset");
    parent.paramNames = {"Tint"};
    parent.paramValues = {0.25f, 0.5f, 0.75f, 1.0f};
    parent.baseColor = {0.1f, 0.2f, 0.3f};
    cm.registerRemoteAsset(parent.uuid, parent.path, fetchWriting(parent));

    MaterialAsset child =
        makeRecord<MaterialAsset>(KE::AssetType::Material, KE::UUID::generate(), "C", "child.kasset");
    child.parentPath = parent.path;
    writeAsset(contentDir() / "child.kasset", child);
    // Loading the child asks for its parent, which starts the fetch.
    const KE::UUID childId = cm.loadAsset("child.kasset");
    ASSERT_FALSE(childId.isNull());
    EXPECT_TRUE(cm.getMaterial(childId)->paramNames.empty());
    ASSERT_TRUE(pollUntil(cm, [&] { return cm.isLoaded(parent.uuid); }));
    EXPECT_EQ(fetches.load(), 1);
    const MaterialAsset* derived = cm.getMaterial(childId);
    EXPECT_EQ(derived->paramNames, parent.paramNames);
    EXPECT_EQ(derived->paramValues, parent.paramValues);
    EXPECT_EQ(derived->baseColor, parent.baseColor);
}

TEST_F(RemoteTest, RegisteringAnAssetPrefetchesTheRemoteAssetsItNames)
{
    const MaterialAsset remote =
        makeRecord<MaterialAsset>(KE::AssetType::Material, KE::UUID::generate(), "R", "Remote/m.kasset");
    cm.registerRemoteAsset(remote.uuid, remote.path, fetchWriting(remote));
    StaticMeshAsset mesh =
        makeRecord<StaticMeshAsset>(KE::AssetType::StaticMesh, KE::UUID::generate(), "Mesh", "mesh.kasset");
    mesh.materialPath = remote.path;
    writeAsset(contentDir() / "mesh.kasset", mesh);

    ASSERT_EQ(cm.loadAsset("mesh.kasset"), mesh.uuid);
    ASSERT_TRUE(pollUntil(cm, [&] { return cm.isLoaded(remote.uuid); }));
    EXPECT_EQ(fetches.load(), 1);
    cm.prefetchRemoteReferences(mesh.uuid); // already here: nothing more to fetch
    EXPECT_EQ(fetches.load(), 1);
}

} // namespace
