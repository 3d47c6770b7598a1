// Applying asynchronous load results on the main thread: registration,
// relaunch or drop of cancelled loads, callbacks and the follow-up loads of
// referenced assets.

#include "AnimationFormats/SequenceJson.h"
#include "ContentManager/ContentManager.h"
#include "ContentManager/KAssetMeta.h"
#include "ContentManager/KAssetReader.h"
#include "Diagnostics/Log.h"

#include <chrono>
#include <exception>

using KE::AsyncLoad::LoadRequester;

namespace {

bool startsWith(const std::string& text, std::string_view prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// The content path stored in the container's first META chunk; empty when
// there is none or it cannot be read.
std::string storedContentPath(const KAsset::Reader& reader)
{
    const KAsset::Reader::Chunk* meta = reader.find(KAsset::kTagMeta);
    KAsset::MetaInfo info;
    if (!meta || !KAsset::decodeMeta(meta->data, reader.header.version, info))
        return {};
    return info.path;
}

// A throwing callback must not keep the other requesters of the load from
// being answered.
void invokeCallback(const ContentManager::LoadCallback& callback, KE::UUID id, const std::string& key)
{
    try {
        callback(id);
    } catch (const std::exception& e) {
        KE_LOG(Asset, Error,
               "A completion callback of the load of '%s' threw: %s — the other callbacks still run",
               key.c_str(), e.what());
    } catch (...) {
        KE_LOG(Asset, Error,
               "A completion callback of the load of '%s' threw a non-std exception — the other callbacks "
               "still run",
               key.c_str());
    }
}

} // namespace

void ContentManager::finishRequests(const std::string& key, LoadCallback first, KE::UUID id)
{
    std::vector<LoadCallback> joined;
    if (auto it = joinedCallbacks.find(key); it != joinedCallbacks.end()) {
        joined = std::move(it->second);
        joinedCallbacks.erase(it);
    }
    if (first)
        invokeCallback(first, id, key);
    for (const LoadCallback& callback : joined)
        invokeCallback(callback, id, key);
}

std::vector<KE::UUID> ContentManager::pollAsyncResults(size_t maxCount, double budgetMs)
{
    using Clock = std::chrono::steady_clock;
    const size_t noted = asyncSink->size();
    applyRemoteReady();

    const Clock::time_point start = Clock::now();
    auto elapsedMs = [&] { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); };
    std::vector<KE::UUID> registered;
    size_t taken = 0;
    size_t counted = 0;
    while (taken < noted && counted < maxCount) {
        if (budgetMs > 0.0 && counted > 0 && elapsedMs() >= budgetMs)
            break;
        AsyncResult result;
        if (!asyncSink->takeFront(result))
            break;
        ++taken;
        std::shared_ptr<LoadInterest> interest;
        if (auto it = interests.find(result.path); it != interests.end())
            interest = it->second;
        if (result.cancelled) {
            applyCancelledResult(result, interest);
            continue;
        }
        ++counted;
        applyFinishedResult(result, interest, registered);
    }

    lastPollMs = elapsedMs();
    lastPollProcessed = taken;
    lastPollBacklog = noted - taken;
    return registered;
}

void ContentManager::applyCancelledResult(AsyncResult& result, const std::shared_ptr<LoadInterest>& interest)
{
    // Somebody joined with a live request after the job gave up: run it again
    // under the same key, interest and callback.
    if (interest && !interest->stale()) {
        bool relaunched = true;
        if (result.id.isNull())
            launchPathLoad(result.path, result.filePath, std::move(result.onLoaded), interest);
        else
            relaunched = launchPakLoad(result.id, result.path, result.onLoaded, interest);
        if (relaunched) {
            ++asyncRelaunched;
            return;
        }
    }
    ++asyncDropped;
    {
        std::lock_guard<std::mutex> lock(asyncMutex);
        inFlight.erase(result.path);
        progress.erase(result.path);
    }
    interests.erase(result.path);
    KE_LOG(Asset, Debug, "Async load of '%s' dropped: no requester wants it any more", result.path.c_str());
    finishRequests(result.path, std::move(result.onLoaded), KE::UUID{});
}

void ContentManager::applyFinishedResult(AsyncResult& result, const std::shared_ptr<LoadInterest>& interest,
                                         std::vector<KE::UUID>& registered)
{
    {
        std::lock_guard<std::mutex> lock(asyncMutex);
        inFlight.erase(result.path);
        progress.erase(result.path);
    }
    interests.erase(result.path);

    KE::UUID id;
    if (!result.failed && (result.reader || !result.bytes.empty())) {
        std::shared_ptr<KAsset::Reader> reader = result.reader;
        if (!reader) {
            reader = std::make_shared<KAsset::Reader>();
            if (!reader->openData(result.bytes))
                reader.reset();
        }
        if (reader) {
            std::string contentPath = result.path;
            if (startsWith(result.path, KE::AsyncLoad::kPakKeyPrefix)) {
                std::string stored = storedContentPath(*reader);
                if (!stored.empty())
                    contentPath = std::move(stored);
            }
            id = parseAndRegisterAsset(contentPath, result.filePath, *reader);
        }
    }
    if (id.isNull()) {
        ++asyncFailed;
        finishRequests(result.path, std::move(result.onLoaded), KE::UUID{});
        return;
    }

    registered.push_back(id);
    expandFrontier(id, interest ? interest->snapshot() : LoadRequester::from(KE::AsyncLoadOptions{}));
    if (fetchedRemotePaths.erase(result.path) > 0 && assetType(id) == KE::AssetType::Material)
        syncMaterialInstancesOf(result.path);
    ++asyncLoaded;
    finishRequests(result.path, std::move(result.onLoaded), id);
}

void ContentManager::expandFrontier(KE::UUID id, const LoadRequester& requester)
{
    std::vector<KE::UUID> follow;
    auto followMaterials = [&follow](const auto* mesh) {
        if (!mesh)
            return;
        follow.push_back(mesh->materialUuid);
        for (const KE::MeshSection& section : mesh->sections)
            follow.push_back(section.materialId);
    };
    switch (assetType(id)) {
    case KE::AssetType::StaticMesh:
        followMaterials(getStaticMesh(id));
        break;
    case KE::AssetType::SkeletalMesh:
        followMaterials(getSkeletalMesh(id));
        break;
    case KE::AssetType::Material:
        if (const MaterialAsset* material = getMaterial(id)) {
            follow.push_back(material->linkedUuid);
            follow.insert(follow.end(), material->textureUuids.begin(), material->textureUuids.end());
        }
        break;
    case KE::AssetType::Sequence:
        if (const SequenceAsset* sequence = getSequence(id))
            KE::sequenceAssetRefs(*sequence, follow);
        break;
    default:
        break;
    }
    // Referenced assets load with the priority and under the tokens of the
    // asset that named them; ids already in flight just join.
    for (const KE::UUID& ref : follow)
        if (!ref.isNull() && !isLoaded(ref))
            loadUuidAsync(ref, nullptr, requester);
}

void ContentManager::applyRemoteReady()
{
    std::vector<PendingRemoteReady> ready;
    {
        std::lock_guard<std::mutex> lock(remoteReadySink->mutex);
        ready.swap(remoteReadySink->ready);
    }
    for (PendingRemoteReady& record : ready) {
        {
            std::lock_guard<std::mutex> lock(asyncMutex);
            inFlight.erase(record.key);
        }
        if (!record.ok) {
            // The entry stays registered: a later request fetches again.
            finishRequests(record.key, std::move(record.onLoaded), KE::UUID{});
            continue;
        }
        std::vector<LoadCallback> joined;
        if (auto it = joinedCallbacks.find(record.key); it != joinedCallbacks.end()) {
            joined = std::move(it->second);
            joinedCallbacks.erase(it);
        }
        diskPathById[record.id] = record.path;
        remoteEntries.erase(record.id);
        remotePaths.erase(record.path);
        fetchedRemotePaths.insert(record.path);
        ++fileGeneration;
        // The file is in place now: an ordinary path load, which the requests
        // that joined the fetch join in turn.
        loadAssetAsync(record.id, std::move(record.onLoaded));
        for (LoadCallback& callback : joined)
            loadAssetAsync(record.id, std::move(callback));
    }
}
