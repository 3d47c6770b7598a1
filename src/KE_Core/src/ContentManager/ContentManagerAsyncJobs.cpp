// Bodies, stale tests and cancelled handlers of the "AssetLoad" and
// "AssetLoadPak" jobs.

#include "ContentManager/AsyncLoadJobs.h"

#include "ContentManager/KAssetReader.h"
#include "Diagnostics/Log.h"
#include "JobSystem/ThreadPool.h"
#include "Kpak/KpakReader.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <fstream>

namespace KE::AsyncLoad {

namespace {

// A buffer is never reserved beyond this up front: the size a file system
// reports (a directory, a file that shrinks while read) may lie, so the
// buffer otherwise grows only with the bytes actually read.
constexpr uint64_t kMaxUpfrontReserve = 64ull * 1024 * 1024;

AsyncResult startResult(LoadJobBase& job)
{
    AsyncResult r;
    r.path = std::move(job.path);
    r.filePath = std::move(job.filePath);
    r.id = job.id;
    r.onLoaded = std::move(job.onLoaded);
    return r;
}

void pushNoThrow(AsyncSink& sink, AsyncResult&& result, const char* jobName)
{
    try {
        sink.push(std::move(result));
    } catch (...) {
        KE_LOG(Asset, Error,
               "The result of job '%s' could not be queued (out of memory) — its requesters are not told",
               jobName);
    }
}

// Keeps the bytes when the container reader refuses them, so the main thread
// can decide; frees them once the reader holds its own copy of the chunks.
void openContainer(AsyncResult& r)
{
    auto reader = std::make_shared<KAsset::Reader>();
    if (reader->openData(r.bytes)) {
        r.reader = std::move(reader);
        std::vector<uint8_t>().swap(r.bytes);
    }
}

// Shared by a job's body and its cancelled handler: whichever runs first
// delivers the job's one result; when neither ran by the time the job is
// released, the release delivers a failed one.
template <class Job>
struct OnceJob {
    Job job;
    const char* name;
    std::atomic<bool> delivered{false};

    OnceJob(Job j, const char* n) : job(std::move(j)), name(n) {}
    OnceJob(const OnceJob&) = delete;
    OnceJob& operator=(const OnceJob&) = delete;

    bool claim() { return !delivered.exchange(true); }

    void run(void (*read)(const Job&, AsyncResult&))
    {
        if (!claim() || !job.sink)
            return;
        deliverGuarded(
            *job.sink, startResult(job), [&](AsyncResult& r) { read(job, r); }, name);
    }

    void cancelled()
    {
        if (!claim() || !job.sink)
            return;
        AsyncResult r = startResult(job);
        // Nobody wants it any more: an ordinary cancellation. Otherwise the job
        // system dropped a wanted job (its pool shut down): that load failed.
        r.cancelled = !job.interest || job.interest->stale();
        if (!r.cancelled) {
            r.failed = true;
            KE_LOG(Asset, Debug,
                   "Job '%s' for '%s' was cancelled by the job system before it ran — the load failed", name,
                   r.path.c_str());
        }
        pushNoThrow(*job.sink, std::move(r), name);
    }

    ~OnceJob()
    {
        if (!claim() || !job.sink)
            return;
        AsyncResult r = startResult(job);
        r.failed = true;
        KE_LOG(Asset, Error, "Job '%s' for '%s' was released without running — the load failed", name,
               r.path.c_str());
        pushNoThrow(*job.sink, std::move(r), name);
    }
};

template <class Job>
void scheduleLoad(ThreadPool& pool, Job job, JobPriority priority, const char* name,
                  void (*read)(const Job&, AsyncResult&))
{
    auto state = std::make_shared<OnceJob<Job>>(std::move(job), name);
    JobDesc desc;
    desc.name = name;
    desc.priority = priority;
    desc.stale = [interest = state->job.interest] { return interest && interest->stale(); };
    desc.onCancelled = [state] { state->cancelled(); };
    // Should scheduling throw, the last reference to `state` goes with it and
    // delivers the failed result.
    pool.scheduleFn([state, read] { state->run(read); }, std::move(desc));
}

} // namespace

void deliverGuarded(AsyncSink& sink, AsyncResult&& result, const std::function<void(AsyncResult&)>& work,
                    const char* jobName)
{
    try {
        work(result);
    } catch (const std::exception& e) {
        KE_LOG(Asset, Error, "Job '%s' for '%s' threw std::exception: %s — the load failed", jobName,
               result.path.c_str(), e.what());
        result.failed = true;
    } catch (...) {
        KE_LOG(Asset, Error, "Job '%s' for '%s' threw a non-std exception — the load failed", jobName,
               result.path.c_str());
        result.failed = true;
    }
    if (result.failed) {
        result.cancelled = false;
        result.reader.reset();
        std::vector<uint8_t>().swap(result.bytes);
    }
    pushNoThrow(sink, std::move(result), jobName);
}

void readPathLoad(const PathLoadJob& job, AsyncResult& r)
{
    std::ifstream in(r.filePath, std::ios::binary | std::ios::ate);
    if (!in) {
        r.failed = true;
        return;
    }
    const std::streamoff end = in.tellg();
    const uint64_t size = end < 0 ? 0 : static_cast<uint64_t>(end);
    if (job.progress)
        job.progress->bytesTotal.store(size, std::memory_order_relaxed);
    in.seekg(0);

    r.bytes.reserve(static_cast<size_t>(std::min(size, kMaxUpfrontReserve)));
    uint64_t done = 0;
    for (bool first = true; done < size; first = false) {
        if (!first && job.interest && job.interest->stale()) {
            r.cancelled = true;
            std::vector<uint8_t>().swap(r.bytes);
            return;
        }
        const uint64_t want = std::min(kReadChunkBytes, size - done);
        r.bytes.resize(static_cast<size_t>(done + want));
        in.read(reinterpret_cast<char*>(r.bytes.data() + done), static_cast<std::streamsize>(want));
        const uint64_t got = static_cast<uint64_t>(std::max<std::streamsize>(in.gcount(), 0));
        done += got;
        if (got < want) {
            r.bytes.resize(static_cast<size_t>(done));
            break;
        }
        if (job.progress)
            job.progress->bytesDone.store(done, std::memory_order_relaxed);
    }
    if (r.bytes.empty()) {
        r.failed = true;
        return;
    }
    openContainer(r);
}

void readPakLoad(const PakLoadJob& job, AsyncResult& r)
{
    KpakReader reader;
    const bool opened = (job.toc && reader.openShared(job.pakPath, job.toc)) || reader.open(job.pakPath);
    if (!opened) {
        r.failed = true;
        return;
    }
    bool stopped = false;
    const std::shared_ptr<LoadInterest>& interest = job.interest;
    std::vector<uint8_t> bytes = reader.readEntry(
        job.id, job.hasKey ? job.key.data() : nullptr, [&interest] { return interest && interest->stale(); },
        &stopped);
    if (bytes.empty()) {
        if (stopped)
            r.cancelled = true;
        else
            r.failed = true;
        return;
    }
    r.bytes = std::move(bytes);
    openContainer(r);
}

namespace {

struct RemoteCompletion {
    std::shared_ptr<RemoteReadySink> sink;
    PendingRemoteReady record;
    std::atomic<bool> called{false};

    void complete(bool ok)
    {
        if (called.exchange(true) || !sink)
            return;
        record.ok = ok;
        try {
            std::lock_guard<std::mutex> lock(sink->mutex);
            sink->ready.push_back(std::move(record));
        } catch (...) {
            KE_LOG(Asset, Error,
                   "The fetch result of remote asset '%s' could not be queued (out of memory) — its "
                   "requesters are not told",
                   record.path.c_str());
        }
    }

    ~RemoteCompletion()
    {
        if (!called.load())
            KE_LOG(Asset, Warning, "The fetch of remote asset '%s' ended without reporting — the load failed",
                   record.path.c_str());
        complete(false);
    }
};

} // namespace

std::function<void(bool)> makeRemoteCompletion(std::shared_ptr<RemoteReadySink> sink, KE::UUID id,
                                               std::string path, std::string key, LoadCallback onLoaded)
{
    auto state = std::make_shared<RemoteCompletion>();
    state->sink = std::move(sink);
    state->record.id = id;
    state->record.path = std::move(path);
    state->record.key = std::move(key);
    state->record.onLoaded = std::move(onLoaded);
    return [state](bool ok) { state->complete(ok); };
}

void schedulePathLoad(ThreadPool& pool, PathLoadJob job, JobPriority priority)
{
    scheduleLoad(pool, std::move(job), priority, kPathJobName, &readPathLoad);
}

void schedulePakLoad(ThreadPool& pool, PakLoadJob job, JobPriority priority)
{
    scheduleLoad(pool, std::move(job), priority, kPakJobName, &readPakLoad);
}

} // namespace KE::AsyncLoad
