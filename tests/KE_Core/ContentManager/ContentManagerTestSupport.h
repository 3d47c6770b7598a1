#pragma once
// Content manager tests: a project folder of their own, asset files and
// archives written with the container and archive writers (not the manager
// under test), and hand-made container images for damaged files.

#include "AssetChunkTestSupport.h"
#include "ContentManager/ContentManager.h"
#include "ContentManager/SceneIdentity.h"
#include "Kpak/KpakWriter.h"
#include "LogCapture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ke::test {

// A temporary project "<tmp>/Project/Content", with HOME and the XDG folders
// inside it so that the engine-content cache is private to the test.
class ContentTest : public LogTest {
protected:
    void SetUp() override
    {
        LogTest::SetUp();
        std::filesystem::create_directories(contentDir());
        home_.emplace("HOME", tmp.path().string());
        data_.emplace("XDG_DATA_HOME", (tmp / "data").string());
        config_.emplace("XDG_CONFIG_HOME", (tmp / "config").string());
        keConfig_.emplace("KE_CONFIG_DIR", (tmp / "config").string());
    }

    std::filesystem::path projectDir() const { return tmp / "Project"; }
    std::filesystem::path contentDir() const { return projectDir() / "Content"; }
    std::filesystem::path engineDir() const { return tmp / "Engine"; }

    TempDir tmp;

private:
    std::optional<ScopedEnv> home_, data_, config_, keConfig_;
};

// Writes the record as a container file with the writer and the chunk
// encoders, creating folders.
inline void writeAsset(const std::filesystem::path& file, const RuntimeAsset& asset)
{
    KAsset::Writer writer;
    ASSERT_TRUE(encodeAssetChunks(asset, writer));
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(writer.write(file, static_cast<uint16_t>(asset.type)));
}

template <class T>
T makeRecord(KE::AssetType type, KE::UUID id, const std::string& name, const std::string& path = {})
{
    T record;
    record.type = type;
    record.uuid = id;
    record.name = name;
    record.path = path;
    return record;
}

// A META payload: type, the id (from version 2 on), then the given strings.
inline std::vector<uint8_t> metaPayload(uint16_t type, std::optional<KE::UUID> id,
                                        const std::vector<std::string>& strings)
{
    Payload meta;
    meta.put(type);
    if (id)
        meta.uuid(*id);
    for (const auto& s : strings)
        meta.str(s);
    return meta;
}

inline ThemeAsset themeRecord(KE::UUID id, const std::string& contentPath = {},
                              const std::string& json = "{}")
{
    ThemeAsset t = makeRecord<ThemeAsset>(KE::AssetType::Theme, id, "Theme", contentPath);
    t.json = json;
    return t;
}

inline void writeBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes)
{
    std::filesystem::create_directories(file.parent_path());
    writeFile(file, std::string(bytes.begin(), bytes.end()));
}

// An archive of records with the index entries the archive builder adds:
// "__asset_index__" (content path to id) and "__asset_types__" (id to type),
// generated from the records unless given as raw text.
class PakBuilder {
public:
    PakBuilder& add(const RuntimeAsset& asset, const std::string& contentPath)
    {
        writer.addEntry(asset.uuid, imageOf(asset), settings);
        const std::string id = std::to_string(asset.uuid.hi) + ":" + std::to_string(asset.uuid.lo);
        index[contentPath] = id;
        types[id] = static_cast<uint32_t>(asset.type);
        return *this;
    }
    PakBuilder& indexText(const std::string& text)
    {
        rawIndex = text;
        return *this;
    }
    PakBuilder& typesText(const std::string& text)
    {
        rawTypes = text;
        return *this;
    }
    void write(const std::filesystem::path& file)
    {
        std::string indexJson = rawIndex, typesJson = rawTypes;
        if (indexJson.empty()) {
            for (const auto& [path, id] : index)
                indexJson += (indexJson.empty() ? "{\"" : ",\"") + path + "\":\"" + id + "\"";
            indexJson += indexJson.empty() ? "{}" : "}";
        }
        if (typesJson.empty()) {
            for (const auto& [id, type] : types)
                typesJson += (typesJson.empty() ? "{\"" : ",\"") + id + "\":" + std::to_string(type);
            typesJson += typesJson.empty() ? "{}" : "}";
        }
        writer.addEntry(sceneUuidForPath("__asset_index__"), bytesOf(indexJson), settings);
        writer.addEntry(sceneUuidForPath("__asset_types__"), bytesOf(typesJson), settings);
        std::filesystem::create_directories(file.parent_path());
        ASSERT_TRUE(writer.write(file.string()));
    }

    Kpak::PackSettings settings;
    KpakWriter writer;
    std::map<std::string, std::string> index;
    std::map<std::string, uint32_t> types;
    std::string rawIndex, rawTypes;
};

} // namespace ke::test
