// Asynchronous loading: requests, folding of requests per load key, the
// launching of load jobs and the queries over loads in flight.

#include "ContentManager/AsyncLoadJobs.h"
#include "ContentManager/ContentManager.h"
#include "ContentManager/ContentPaths.h"
#include "Diagnostics/Log.h"
#include "JobSystem/ThreadPool.h"
#include "Kpak/KpakReader.h"

#include <algorithm>

using KE::AsyncLoad::LoadRequester;

ThreadPool& ContentManager::loadPool()
{
    return loadJobPool ? *loadJobPool : globalPool();
}

void ContentManager::loadAssetAsync(const std::string& contentPath, LoadCallback onLoaded)
{
    loadPathAsync(contentPath, std::move(onLoaded), LoadRequester::from(KE::AsyncLoadOptions{}));
}

void ContentManager::loadAssetAsync(const std::string& contentPath, LoadCallback onLoaded,
                                    const KE::AsyncLoadOptions& options)
{
    loadPathAsync(contentPath, std::move(onLoaded), LoadRequester::from(options));
}

void ContentManager::loadAssetAsync(KE::UUID id, LoadCallback onLoaded)
{
    loadUuidAsync(id, std::move(onLoaded), LoadRequester::from(KE::AsyncLoadOptions{}));
}

void ContentManager::loadAssetAsync(KE::UUID id, LoadCallback onLoaded, const KE::AsyncLoadOptions& options)
{
    loadUuidAsync(id, std::move(onLoaded), LoadRequester::from(options));
}

bool ContentManager::joinInFlight(const std::string& key, const LoadRequester& requester,
                                  LoadCallback& onLoaded)
{
    {
        std::lock_guard<std::mutex> lock(asyncMutex);
        if (!inFlight.contains(key))
            return false;
        auto it = interests.find(key);
        if (it != interests.end())
            it->second->join(requester);
    }
    // Answered together with the load it joined.
    if (onLoaded)
        joinedCallbacks[key].push_back(std::move(onLoaded));
    return true;
}

void ContentManager::loadPathAsync(const std::string& contentPath, LoadCallback onLoaded,
                                   const LoadRequester& requester)
{
    if (auto it = idByPath.find(contentPath); it != idByPath.end() && isLoaded(it->second)) {
        if (onLoaded)
            onLoaded(it->second);
        return;
    }
    if (auto it = pakIdByPath.find(contentPath); it != pakIdByPath.end()) {
        loadUuidAsync(it->second, std::move(onLoaded), requester);
        return;
    }
    if (joinInFlight(contentPath, requester, onLoaded))
        return;
    if (!KE::isContainedContentPath(contentPath)) {
        KE_LOG(Asset, Error,
               "Refusing to load asset '%s': the path is absolute or leaves the content folder — use a path "
               "relative to the content folder",
               contentPath.c_str());
        if (onLoaded)
            onLoaded(KE::UUID{});
        return;
    }
    {
        std::lock_guard<std::mutex> lock(asyncMutex);
        inFlight.insert(contentPath);
        progress[contentPath] = std::make_shared<AsyncProgress>();
    }
    auto interest = std::make_shared<LoadInterest>();
    interest->join(requester);
    interests[contentPath] = interest;
    launchPathLoad(contentPath, resolveAbsolutePath(contentPath), std::move(onLoaded), interest);
}

void ContentManager::loadUuidAsync(KE::UUID id, LoadCallback onLoaded, const LoadRequester& requester)
{
    if (isLoaded(id)) {
        if (onLoaded)
            onLoaded(id);
        return;
    }
    if (pakIndexById.contains(id)) {
        const std::string key = KE::AsyncLoad::uuidCoalesceKey(KE::AsyncLoad::kPakKeyPrefix, id);
        if (joinInFlight(key, requester, onLoaded))
            return;
        {
            std::lock_guard<std::mutex> lock(asyncMutex);
            inFlight.insert(key);
        }
        auto interest = std::make_shared<LoadInterest>();
        interest->join(requester);
        interests[key] = interest;
        if (!launchPakLoad(id, key, onLoaded, interest)) {
            {
                std::lock_guard<std::mutex> lock(asyncMutex);
                inFlight.erase(key);
            }
            interests.erase(key);
            finishRequests(key, std::move(onLoaded), KE::UUID{});
        }
        return;
    }
    if (auto it = diskPathById.find(id); it != diskPathById.end()) {
        const std::string path = it->second; // the request may change the index
        loadPathAsync(path, std::move(onLoaded), requester);
        return;
    }
    if (auto it = remoteEntries.find(id); it != remoteEntries.end()) {
        startRemoteFetch(id, it->second, std::move(onLoaded));
        return;
    }
    if (onLoaded)
        onLoaded(KE::UUID{});
}

void ContentManager::launchPathLoad(const std::string& contentPath, const std::string& filePath,
                                    LoadCallback onLoaded, const std::shared_ptr<LoadInterest>& interest)
{
    KE::AsyncLoad::PathLoadJob job;
    {
        std::lock_guard<std::mutex> lock(asyncMutex);
        std::shared_ptr<AsyncProgress>& record = progress[contentPath];
        if (!record)
            record = std::make_shared<AsyncProgress>();
        record->bytesDone.store(0, std::memory_order_relaxed);
        record->bytesTotal.store(0, std::memory_order_relaxed);
        job.progress = record;
    }
    job.path = contentPath;
    job.filePath = filePath;
    job.sink = asyncSink;
    job.interest = interest;
    job.onLoaded = std::move(onLoaded);
    KE::AsyncLoad::schedulePathLoad(loadPool(), std::move(job), interest->snapshot().priority);
}

bool ContentManager::launchPakLoad(KE::UUID id, const std::string& key, const LoadCallback& onLoaded,
                                   const std::shared_ptr<LoadInterest>& interest)
{
    auto it = pakIndexById.find(id);
    if (it == pakIndexById.end() || it->second >= mountedPaks.size())
        return false;
    const MountedPak& pak = mountedPaks[it->second];
    KE::AsyncLoad::PakLoadJob job;
    job.path = key;
    job.id = id;
    job.sink = asyncSink;
    job.interest = interest;
    job.onLoaded = onLoaded;
    job.pakPath = pak.path;
    job.hasKey = pak.hasKey;
    job.key = pak.key;
    if (pak.reader)
        job.toc = pak.reader->toc();
    KE::AsyncLoad::schedulePakLoad(loadPool(), std::move(job), interest->snapshot().priority);
    return true;
}

bool ContentManager::isAsyncPending(const std::string& key) const
{
    std::lock_guard<std::mutex> lock(asyncMutex);
    return inFlight.contains(key);
}

size_t ContentManager::asyncInFlightCount() const
{
    std::lock_guard<std::mutex> lock(asyncMutex);
    return inFlight.size();
}

std::vector<std::string> ContentManager::asyncInFlightPaths(size_t maxCount) const
{
    std::vector<std::string> keys;
    {
        std::lock_guard<std::mutex> lock(asyncMutex);
        keys.assign(inFlight.begin(), inFlight.end());
    }
    const size_t n = std::min(maxCount, keys.size());
    std::partial_sort(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(n), keys.end());
    keys.resize(n);
    return keys;
}

bool ContentManager::asyncProgress(const std::string& contentPath, uint64_t& done, uint64_t& total) const
{
    std::shared_ptr<AsyncProgress> record;
    {
        std::lock_guard<std::mutex> lock(asyncMutex);
        auto it = progress.find(contentPath);
        if (it == progress.end())
            return false;
        record = it->second;
    }
    done = record->bytesDone.load(std::memory_order_relaxed);
    total = record->bytesTotal.load(std::memory_order_relaxed);
    return true;
}
