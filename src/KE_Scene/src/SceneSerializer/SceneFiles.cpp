// Scene files: saving and loading whole scenes as JSON text or CBOR, the
// figures of the last load, and the dispatch on the file format.

#include "KestrixScene/SceneSerializer.h"

#include "SceneSerializer/SceneDocument.h"
#include "SceneSerializer/SceneJsonIO.h"

#include "KestrixScene/KestrixWorld.h"

#include "Diagnostics/Log.h"

#include <chrono>
#include <mutex>

using json = nlohmann::json;

namespace {

constexpr size_t kSliceBytes = 1048576;

std::mutex& lastLoadMutex()
{
    static std::mutex mutex;
    return mutex;
}

SceneSerializer::LoadTiming& lastLoad()
{
    static SceneSerializer::LoadTiming timing;
    return timing;
}

double millisSince(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

bool saveScene(KestrixWorld& world, const std::filesystem::path& file, bool binary)
{
    KE::Log::ScopeTimer timer(KE::Log::Cat::Serialize, KE::LogLevel::Warning, 100.0, __FILE__, __LINE__,
                              __func__, binary ? "SceneSerializer::saveBinary" : "SceneSerializer::saveJSON");
    const std::string path = file.string();
    size_t entities = 0;
    std::string text;
    std::vector<uint8_t> bytes;
    try {
        json document = buildSceneJson(world);
        entities = sceneEntityCount(document);
        if (binary)
            bytes = dumpSceneCbor(document);
        else
            text = dumpSceneText(document);
    } catch (const json::exception& e) {
        // The text writer refuses strings that are not UTF-8 (read from CBOR).
        KE_LOG(Serialize, Error,
               "Scene save: '%s' cannot be written because %s — the previous file was kept.", path.c_str(),
               e.what());
        return false;
    }

    const void* data =
        binary ? static_cast<const void*>(bytes.data()) : static_cast<const void*>(text.data());
    const size_t size = binary ? bytes.size() : text.size();
    switch (writeFileAtomically(file, data, size)) {
    case FileWriteResult::CannotOpen:
        KE_LOG(Serialize, Error, "Scene save: cannot open '%s' for writing", path.c_str());
        return false;
    case FileWriteResult::WriteFailed:
        if (binary)
            KE_LOG(Serialize, Error, "Scene save: write to '%s' failed after %zu byte(s)", path.c_str(),
                   size);
        else
            KE_LOG(Serialize, Error, "Scene save: write to '%s' failed (disk full or read-only?)",
                   path.c_str());
        return false;
    case FileWriteResult::Written:
        break;
    }
    if (binary)
        KE_LOG(Serialize, Info, "Scene saved (binary): '%s', %zu entity/-ies, %zu byte(s)", path.c_str(),
               entities, size);
    else
        KE_LOG(Serialize, Info, "Scene saved (JSON): '%s', %zu entity/-ies", path.c_str(), entities);
    return true;
}

// Reads and parses the file; the discarded value (logged) when that fails.
json readSceneDocument(const std::filesystem::path& file, bool binary)
{
    const std::string path = file.string();
    if (binary) {
        std::vector<uint8_t> bytes;
        if (!readWholeFile(file, bytes)) {
            KE_LOG(Serialize, Error, "Scene load: cannot open '%s'", path.c_str());
            return json(json::value_t::discarded);
        }
        json document = KE::parseSceneCbor(bytes, kSliceBytes);
        if (document.is_discarded())
            KE_LOG(Serialize, Error, "Scene load: '%s' is not valid CBOR (%zu bytes)", path.c_str(),
                   bytes.size());
        return document;
    }
    std::string text;
    if (!readWholeFile(file, text)) {
        KE_LOG(Serialize, Error, "Scene load: cannot open '%s'", path.c_str());
        return json(json::value_t::discarded);
    }
    json document = KE::parseSceneText(text, kSliceBytes);
    if (document.is_discarded())
        KE_LOG(Serialize, Error, "Scene load: '%s' is not valid JSON", path.c_str());
    return document;
}

bool loadScene(KestrixWorld& world, const std::filesystem::path& file, bool binary)
{
    KE::Log::ScopeTimer timer(KE::Log::Cat::Serialize, KE::LogLevel::Warning, 100.0, __FILE__, __LINE__,
                              __func__, binary ? "SceneSerializer::loadBinary" : "SceneSerializer::loadJSON");
    const std::string path = file.string();
    const auto t0 = std::chrono::steady_clock::now();
    // The file's text or bytes are freed inside, before the document is built.
    json document = readSceneDocument(file, binary);
    if (document.is_discarded())
        return false;
    const auto t1 = std::chrono::steady_clock::now();
    const size_t entities = sceneEntityCount(document);
    try {
        applySceneJson(world, document);
    } catch (const json::exception& e) {
        KE_LOG(Serialize, Error,
               "Scene load: '%s' is damaged: %s — nothing was loaded and the world is unchanged.",
               path.c_str(), e.what());
        releaseOnWorker(document);
        return false;
    }
    const auto t2 = std::chrono::steady_clock::now();
    KE_LOG(Serialize, Info,
           binary ? "Scene loaded (binary): '%s', %zu entity/-ies"
                  : "Scene loaded (JSON): '%s', %zu entity/-ies",
           path.c_str(), entities);
    releaseOnWorker(document);

    const double parseMs = millisSince(t0, t1);
    const double buildMs = millisSince(t1, t2);
    if (binary)
        KE_LOG(Serialize, Info, "SceneLoadTiming: entities=%zu parseMs=%.2f buildMs=%.2f (binary)", entities,
               parseMs, buildMs);
    else
        KE_LOG(Serialize, Info, "SceneLoadTiming: entities=%zu parseMs=%.2f buildMs=%.2f", entities, parseMs,
               buildMs);
    std::lock_guard<std::mutex> lock(lastLoadMutex());
    lastLoad() = SceneSerializer::LoadTiming{entities, parseMs, buildMs, binary, path};
    return true;
}

} // namespace

bool SceneSerializer::save(KestrixWorld& world, const std::filesystem::path& file, KE::SerializeFormat format)
{
    if (format == KE::SerializeFormat::Binary)
        return saveBinary(world, file);
    if (format == KE::SerializeFormat::JSON)
        return saveJSON(world, file);
    KE_LOG(Serialize, Error, "Scene save to '%s': unknown format %d", file.string().c_str(),
           static_cast<int>(format));
    return false;
}

bool SceneSerializer::load(KestrixWorld& world, const std::filesystem::path& file, KE::SerializeFormat format)
{
    if (format == KE::SerializeFormat::Binary)
        return loadBinary(world, file);
    if (format == KE::SerializeFormat::JSON)
        return loadJSON(world, file);
    KE_LOG(Serialize, Error, "Scene load from '%s': unknown format %d", file.string().c_str(),
           static_cast<int>(format));
    return false;
}

bool SceneSerializer::saveJSON(KestrixWorld& world, const std::filesystem::path& file)
{
    return saveScene(world, file, false);
}

bool SceneSerializer::saveBinary(KestrixWorld& world, const std::filesystem::path& file)
{
    return saveScene(world, file, true);
}

bool SceneSerializer::loadJSON(KestrixWorld& world, const std::filesystem::path& file)
{
    return loadScene(world, file, false);
}

bool SceneSerializer::loadBinary(KestrixWorld& world, const std::filesystem::path& file)
{
    return loadScene(world, file, true);
}

SceneSerializer::LoadTiming SceneSerializer::lastLoadTiming()
{
    std::lock_guard<std::mutex> lock(lastLoadMutex());
    return lastLoad();
}
