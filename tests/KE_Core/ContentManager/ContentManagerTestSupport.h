#pragma once
// Content manager tests: a project folder of their own, asset files written
// with the container writer (not the manager under test), and hand-made
// container images for damaged files.

#include "ContentManager/AssetEncode.h"
#include "ContentManager/ContentManager.h"
#include "ContentManager/KAssetWriter.h"
#include "LogCapture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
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

// Little-endian container bytes built by hand.
class Image {
public:
    template <class T>
    Image& put(T value)
    {
        uint8_t raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        bytes.insert(bytes.end(), raw, raw + sizeof(T));
        return *this;
    }
    Image& text(const std::string& s)
    {
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    Image& str(const std::string& s)
    {
        put<uint32_t>(static_cast<uint32_t>(s.size()));
        return text(s);
    }
    // A 32-byte container header.
    Image& header(uint16_t version, uint16_t type, uint32_t chunkCount)
    {
        text("KAST").put(version).put(type).put(chunkCount);
        bytes.resize(bytes.size() + 20, 0);
        return *this;
    }
    Image& chunk(const char* tag, const std::vector<uint8_t>& payload)
    {
        text(std::string(tag, 4)).put<uint64_t>(payload.size());
        bytes.insert(bytes.end(), payload.begin(), payload.end());
        return *this;
    }

    std::vector<uint8_t> bytes;
};

// A META payload: type, the id (from version 2 on), then the given strings.
inline std::vector<uint8_t> metaPayload(uint16_t type, std::optional<KE::UUID> id,
                                        const std::vector<std::string>& strings)
{
    Image meta;
    meta.put(type);
    if (id)
        meta.put(id->hi).put(id->lo);
    for (const auto& s : strings)
        meta.str(s);
    return meta.bytes;
}

inline void writeBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes)
{
    std::filesystem::create_directories(file.parent_path());
    writeFile(file, std::string(bytes.begin(), bytes.end()));
}

} // namespace ke::test
