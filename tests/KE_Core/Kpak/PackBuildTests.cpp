// Packing whole content folders: discovery and filters, id registration and
// the duplicate and unresolved warnings, cooking and source-path stripping,
// reuse of the previous archive, and the result mounted and loaded by the
// content manager.

#include "ContentManager/AssetEncode.h"
#include "ContentManager/ContentManager.h"
#include "ContentManager/KAssetMeta.h"
#include "ContentManager/SceneIdentity.h"
#include "Kpak/GlobMatch.h"
#include "Kpak/KpakReader.h"
#include "Kpak/KpakWriter.h"
#include "MaterialGraph/MaterialGraphJson.h"

#include "KpakTestData.h"
#include "PackTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>

namespace {

using namespace ke::test;
using KE::AssetType;
using KE::UUID;
namespace fs = std::filesystem;

const UUID kTexture{0x1111, 1}, kMaterial{0x2222, 2}, kInstance{0x2222, 3}, kMesh{0x3333, 4},
    kScene{0x4444, 5};

std::string idText(UUID id)
{
    return std::to_string(id.hi) + ":" + std::to_string(id.lo);
}

template <class Record>
Record record(AssetType type, UUID id, const std::string& path)
{
    Record r;
    r.type = type;
    r.uuid = id;
    r.name = fs::path(path).stem().string();
    r.path = path;
    return r;
}

void save(const fs::path& file, const RuntimeAsset& asset)
{
    KAsset::Writer w;
    ASSERT_TRUE(encodeAssetChunks(asset, w));
    fs::create_directories(file.parent_path());
    ASSERT_TRUE(w.write(file, static_cast<uint16_t>(asset.type)));
}

// A small project: a texture, a graph material using it, an instance of that
// material, a mesh, a scene; a copy of the mesh under a second name, an
// excluded folder and files that are not assets.
class PackBuild : public ::testing::Test {
protected:
    void SetUp() override
    {
        home_.emplace("HOME", tmp.path().string());
        data_.emplace("XDG_DATA_HOME", (tmp / "data").string());
        config_.emplace("KE_CONFIG_DIR", (tmp / "config").string());

        TextureAsset texture = record<TextureAsset>(AssetType::Texture, kTexture, "Textures/Checker.kasset");
        texture.sourceFile = "/home/artist/checker.png";
        texture.width = texture.height = 8;
        texture.channels = 4;
        texture.pixels = gradient(8, 8);
        save(content() / "Textures/Checker.kasset", texture);

        saveMaterial(0.5f);
        MaterialAsset instance =
            record<MaterialAsset>(AssetType::Material, kInstance, "Materials/RedInstance.kasset");
        instance.parentPath = "Materials/Red.kasset";
        save(content() / "Materials/RedInstance.kasset", instance);

        StaticMeshAsset mesh = record<StaticMeshAsset>(AssetType::StaticMesh, kMesh, "Meshes/Box.kasset");
        mesh.materialPath = "Materials/Red.kasset";
        mesh.sections = {{0, 3, "Missing/Gone.kasset", {}}};
        mesh.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        mesh.indices = {0, 1, 2};
        save(content() / "Meshes/Box.kasset", mesh);
        save(content() / "Meshes/Copy.kasset", mesh);

        SceneAsset scene = record<SceneAsset>(AssetType::Scene, kScene, "Scenes/Level.kasset");
        scene.referencedPaths = {"Meshes/Box.kasset", "Textures/Checker.kasset"};
        save(content() / "Scenes/Level.kasset", scene);

        save(content() / "Excluded/Secret.kasset",
             record<SceneAsset>(AssetType::Scene, {9, 9}, "Excluded/Secret.kasset"));
        fs::copy_file(content() / "Scenes/Level.kasset", content() / "Scenes/Upper.KASSET");
        writeFile(content() / "notes.txt", "not an asset");
    }

    // `plainGraph` swaps the default graph for an empty one, which
    // approximates to another base colour.
    void saveMaterial(float metallic, bool plainGraph = false)
    {
        MaterialAsset m = record<MaterialAsset>(AssetType::Material, kMaterial, "Materials/Red.kasset");
        m.graphJson =
            KE::materialGraphToJson(plainGraph ? KE::MaterialGraph{} : KE::MaterialGraph::makeDefault());
        m.texturePaths = {"Textures/Checker.kasset"};
        m.metallic = metallic;
        save(content() / "Materials/Red.kasset", m);
    }

    fs::path content() const { return tmp / "Content"; }

    Kpak::PackSettings settings()
    {
        Kpak::PackSettings s;
        s.codec = 2;
        s.cook = true;
        s.textureFormat = 4;
        s.exclude = {"", "Excluded/*"};
        s.onWarning = [this](const std::string& text) { seenWarnings.push_back(text); };
        s.onEntryPacked = [this](const std::string& path, bool reused) { packed.emplace_back(path, reused); };
        return s;
    }

    // The exporter's part: the reserved index entries, then the file.
    void writeArchive(KpakWriter& w, const fs::path& file)
    {
        nlohmann::json index = nlohmann::json::object(), types = nlohmann::json::object();
        for (const auto& [path, id] : w.assetIndex())
            index[path] = idText(id);
        for (const auto& [id, type] : w.assetTypes())
            types[idText(id)] = static_cast<uint32_t>(type);
        const std::string indexText = index.dump(), typesText = types.dump();
        w.addEntry(sceneUuidForPath("__asset_index__"), bytesOf(indexText), {});
        w.addEntry(sceneUuidForPath("__asset_types__"), bytesOf(typesText), {});
        ASSERT_TRUE(w.write(file.string()));
    }

    // What the exporter keeps from a build for the next one.
    struct Previous {
        KpakReader reader;
        Kpak::IncrementalCache cache;
    };
    std::unique_ptr<Previous> remember(const KpakWriter& w, const fs::path& archive)
    {
        auto p = std::make_unique<Previous>();
        EXPECT_TRUE(p->reader.open(archive.string()));
        p->cache.reader = &p->reader;
        for (const auto& [id, hash] : w.srcHashes())
            p->cache.srcHashes[id] = hash;
        for (const auto& [id, entry] : w.cacheEntries())
            p->cache.entries[id] = entry;
        return p;
    }

    TempDir tmp;
    std::vector<std::string> seenWarnings;
    std::vector<std::pair<std::string, bool>> packed;

private:
    std::optional<ScopedEnv> home_, data_, config_;
};

TEST_F(PackBuild, AFixtureProjectPacksMountsAndLoads)
{
    KpakWriter w;
    std::vector<std::tuple<int, int, std::string>> progress;
    const int added = w.addDirectory(
        content(), settings(),
        [&](int done, int total, const std::string& path) { progress.emplace_back(done, total, path); },
        nullptr);
    EXPECT_EQ(added, 5);

    const std::vector<std::string> expectedWarnings = {
        "Meshes/Copy.kasset: UUID " + idText(kMesh) +
            " is already taken by Meshes/Box.kasset - not packed, references to it resolve to nothing",
        "Meshes/Box.kasset: reference to Missing/Gone.kasset is in no packed root - baked as a null UUID",
    };
    EXPECT_EQ(w.warnings(), expectedWarnings);
    EXPECT_EQ(seenWarnings, expectedWarnings);
    // Folders in name order: Materials, Meshes, Scenes, Textures.
    const std::vector<std::tuple<int, int, std::string>> expectedProgress = {
        {0, 5, "Materials/Red.kasset"}, {1, 5, "Materials/RedInstance.kasset"}, {2, 5, "Meshes/Box.kasset"},
        {3, 5, "Scenes/Level.kasset"},  {4, 5, "Textures/Checker.kasset"},      {5, 5, ""}};
    EXPECT_EQ(progress, expectedProgress);
    EXPECT_EQ(packed.size(), 5u);
    EXPECT_EQ(w.reusedCount(), 0);
    EXPECT_EQ(w.assetIndex().at("Meshes/Box.kasset"), kMesh);
    EXPECT_EQ(w.assetIndex().count("Excluded/Secret.kasset"), 0u);
    EXPECT_EQ(w.assetTypes().at(kScene), AssetType::Scene);
    ASSERT_EQ(w.cacheEntries().size(), 5u);
    for (const auto& [id, entry] : w.cacheEntries())
        if (id == kMesh)
            EXPECT_EQ(entry.refs, (std::vector<std::pair<std::string, UUID>>{
                                      {"Materials/Red.kasset", kMaterial}, {"Missing/Gone.kasset", {}}}));

    const fs::path archive = tmp / "Game.kpak";
    writeArchive(w, archive);

    ContentManager cm((tmp / "Elsewhere").string());
    ASSERT_TRUE(cm.mountPak(archive.string(), nullptr));
    EXPECT_EQ(cm.loadAsset("Meshes/Box.kasset"), kMesh);
    const StaticMeshAsset* mesh = cm.getStaticMesh(kMesh);
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(mesh->interleaved);
    EXPECT_EQ(mesh->vertexCount, 3u);
    EXPECT_EQ(mesh->materialUuid, kMaterial);
    EXPECT_TRUE(mesh->materialPath.empty());

    EXPECT_EQ(cm.loadAsset("Textures/Checker.kasset"), kTexture);
    const TextureAsset* texture = cm.getTexture(kTexture);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->format, TextureFormat::BC1);
    EXPECT_EQ(texture->mipCount, 4u);
    EXPECT_EQ(texture->pixels.size(), 32u + 8 + 8 + 8);
    EXPECT_TRUE(texture->sourceFile.empty()) << "no builder path in the archive";

    EXPECT_EQ(cm.loadAsset("Materials/Red.kasset"), kMaterial);
    const MaterialAsset* material = cm.getMaterial(kMaterial);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->textureUuids, std::vector<UUID>{kTexture});
    EXPECT_TRUE(material->texturePaths.empty());
    EXPECT_EQ(cm.loadAsset("Scenes/Level.kasset"), kScene);
    EXPECT_EQ(cm.assetType(kScene), AssetType::Scene);

    // Every packed META has an empty source path.
    KpakReader reader;
    ASSERT_TRUE(reader.open(archive.string()));
    for (const UUID id : {kTexture, kMaterial, kInstance, kMesh, kScene}) {
        KAsset::Reader r;
        ASSERT_TRUE(r.openData(reader.readEntry(id, nullptr)));
        KAsset::MetaInfo meta;
        ASSERT_TRUE(KAsset::decodeMeta(r.find(KAsset::kTagMeta)->data, 2, meta));
        EXPECT_TRUE(meta.sourceFile.empty());
        EXPECT_EQ(meta.uuid, id);
    }
}

TEST_F(PackBuild, RebuildsReuseWhatDidNotChange)
{
    const fs::path first = tmp / "first.kpak", second = tmp / "second.kpak";
    KpakWriter a;
    a.addDirectory(content(), settings(), {}, nullptr);
    writeArchive(a, first);
    const auto previous = remember(a, first);

    // Unchanged: every asset is copied from the previous archive, byte for byte.
    packed.clear();
    KpakWriter b;
    EXPECT_EQ(b.addDirectory(content(), settings(), {}, &previous->cache), 5);
    EXPECT_EQ(b.reusedCount(), 5);
    for (const auto& [path, reused] : packed)
        EXPECT_TRUE(reused) << path;
    EXPECT_EQ(b.warnings().size(), 2u) << "the cached unresolved reference is reported again";
    writeArchive(b, second);
    EXPECT_EQ(readBytes(first), readBytes(second));

    // The material changed: it is packed again. Its instance's parent changed,
    // but the instance comes out the same and is still copied.
    saveMaterial(0.25f);
    packed.clear();
    KpakWriter c;
    c.addDirectory(content(), settings(), {}, &previous->cache);
    EXPECT_EQ(c.reusedCount(), 4);
    EXPECT_EQ(packed[0], (std::pair<std::string, bool>{"Materials/Red.kasset", false}));
    EXPECT_EQ(packed[1], (std::pair<std::string, bool>{"Materials/RedInstance.kasset", true}));
    // With another graph the instance's approximation changes and it is packed again.
    saveMaterial(0.25f, true);
    packed.clear();
    KpakWriter regraphed;
    regraphed.addDirectory(content(), settings(), {}, &previous->cache);
    EXPECT_EQ(regraphed.reusedCount(), 3);
    EXPECT_EQ(packed[1], (std::pair<std::string, bool>{"Materials/RedInstance.kasset", false}));

    // Only the stripped source path differs: the packed bytes are the same.
    TextureAsset texture = record<TextureAsset>(AssetType::Texture, kTexture, "Textures/Checker.kasset");
    texture.sourceFile = "/somewhere/else.png";
    texture.width = texture.height = 8;
    texture.channels = 4;
    texture.pixels = gradient(8, 8);
    save(content() / "Textures/Checker.kasset", texture);
    packed.clear();
    KpakWriter d;
    d.addDirectory(content(), settings(), {}, &previous->cache);
    EXPECT_EQ(packed.back(), (std::pair<std::string, bool>{"Textures/Checker.kasset", true}));

    // Encryption on: nothing stored in plain form can be reused.
    Kpak::PackSettings encrypted = settings();
    encrypted.encrypt = true;
    encrypted.key.fill(3);
    KpakWriter e;
    e.addDirectory(content(), encrypted, {}, &previous->cache);
    EXPECT_EQ(e.reusedCount(), 0);
}

TEST_F(PackBuild, RootsPrefixesAndDuplicatePaths)
{
    const fs::path other = tmp / "Other";
    auto saveOther = [&](UUID id, const std::string& recorded) {
        save(other / "Textures/Checker.kasset", record<TextureAsset>(AssetType::Texture, id, recorded));
    };
    saveOther({7, 7}, "Textures/X.kasset");
    Kpak::PackSettings s = settings();
    s.exclude.clear();
    s.cook = false;

    // A pack path an earlier root produced: the later file is ignored.
    KpakWriter w;
    EXPECT_EQ(w.addDirectories({{content(), "", false}, {other, "", true}, {fs::path(), "", false}}, s, {},
                               nullptr),
              6);
    EXPECT_EQ(w.warnings().size(), 2u);
    EXPECT_EQ(w.assetTypes().count({7, 7}), 0u);

    // Read after all: its new id is packed, the path stays with the first file.
    KpakWriter v;
    EXPECT_EQ(v.addDirectories({{content(), "", false}, {other, "", false}}, s, {}, nullptr), 7);
    EXPECT_EQ(v.assetIndex().at("Textures/Checker.kasset"), kTexture);
    EXPECT_EQ(v.assetIndex().at("Textures/X.kasset"), (UUID{7, 7}));

    // Recorded paths are indexed only inside the root's prefix.
    KpakWriter p;
    saveOther({7, 7}, "Game/Textures/X.kasset");
    p.addDirectories({{other, "Game/", false}}, s, {}, nullptr);
    EXPECT_EQ(p.assetIndex(), (std::map<std::string, UUID>{{"Game/Textures/Checker.kasset", {7, 7}},
                                                           {"Game/Textures/X.kasset", {7, 7}}}));
    saveOther({7, 7}, "Textures/X.kasset");
    p.addDirectories({{other, "Game/", false}}, s, {}, nullptr);
    EXPECT_EQ(p.assetIndex(), (std::map<std::string, UUID>{{"Game/Textures/Checker.kasset", {7, 7}}}));

    // The same id twice with the flag clear: refused as a duplicate.
    saveOther(kTexture, "Textures/Checker.kasset");
    KpakWriter u;
    EXPECT_EQ(u.addDirectories({{content(), "", false}, {other, "", false}}, s, {}, nullptr), 6);
    EXPECT_EQ(u.warnings().size(), 3u);
    EXPECT_EQ(u.warnings()[1],
              "Textures/Checker.kasset: UUID " + idText(kTexture) +
                  " is already taken by Textures/Checker.kasset - not packed, references to it "
                  "resolve to nothing");
}

TEST_F(PackBuild, EmptyRunsAndUnusableFilesAddNothing)
{
    KpakWriter w;
    w.addDirectory(content(), settings(), {}, nullptr); // leaves bookkeeping behind

    const fs::path junk = tmp / "Junk";
    fs::create_directories(junk);
    writeFile(junk / "text.kasset", "not a container at all, just some text");
    KAsset::Writer empty;
    writeFile(junk / "nometa.kasset",
              std::string(reinterpret_cast<const char*>(empty.toBytes(3).data()), 32));
    const Bytes nullId = container(AssetType::Texture, {}, "Null.kasset", {});
    writeFile(junk / "null.kasset", std::string(nullId.begin(), nullId.end()));
    KAsset::Writer shortMeta;
    shortMeta.addChunk(KAsset::kTagMeta, Bytes(20, 1));
    const Bytes shortImage = shortMeta.toBytes(3);
    writeFile(junk / "short.kasset", std::string(shortImage.begin(), shortImage.end()));
    writeFile(junk / "file", "x");

    for (const std::vector<KpakWriter::SourceRoot>& roots :
         {std::vector<KpakWriter::SourceRoot>{}, {{junk, "", false}}, {{junk / "file", "", false}}}) {
        std::vector<std::tuple<int, int, std::string>> progress;
        seenWarnings.clear();
        EXPECT_EQ(w.addDirectories(
                      roots, settings(),
                      [&](int d, int t, const std::string& p) { progress.emplace_back(d, t, p); }, nullptr),
                  0);
        EXPECT_EQ(progress, (std::vector<std::tuple<int, int, std::string>>{{0, 0, ""}}));
        EXPECT_TRUE(w.warnings().empty());
        EXPECT_TRUE(seenWarnings.empty());
        EXPECT_TRUE(w.assetIndex().empty());
        EXPECT_TRUE(w.srcHashes().empty());
        EXPECT_TRUE(w.cacheEntries().empty());
    }
    EXPECT_EQ(w.entries().size(), 5u) << "entries added earlier stay";
}

TEST(PackGlob, WholeTextMatches)
{
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    };
    const Case cases[] = {
        {"*a", "*ba", false}, // the leading '*' is taken literally first
        {"*a", "xba", true},
        {"*.kasset", "Deep/Folder/File.kasset", true},
        {"Folder/*", "Folder/Nested/File.kasset", true},
        {"Folder/*", "Other/File.kasset", false},
        {"", "", true},
        {"", "a", false},
        {"**", "", true},
        {"?", "", false},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"*.KASSET", "a.kasset", false},
        {"a*b*c", "aXbYbZc", true},
        {"a*b", "aXbY", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Kpak::globMatch(c.pattern, c.text), c.match) << c.pattern << " / " << c.text;
}

} // namespace
