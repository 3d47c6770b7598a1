#pragma once
// The records of asynchronous asset loading that the content manager shares
// with its load jobs and remote fetches: who asked for a load (requester and
// interest), what a job hands back (result, progress) and the locked queues
// the results travel through. ContentManager exposes them under its own
// scope (ContentManager::LoadInterest, ContentManager::AsyncResult, ...).
//
// Lock order: the manager's asyncMutex, then one interest's mutex. A sink's
// mutex is never held together with either.

#include "JobSystem/CancelToken.h"
#include "JobSystem/Job.h"
#include "Platform/UUID.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class ThreadPool;
namespace KAsset {
class Reader;
}

namespace KE {

// What a caller of an asynchronous load says about itself: how urgent the load
// is and a token through which it may withdraw (an empty token never does).
struct AsyncLoadOptions {
    JobPriority priority = JobPriority::Low;
    CancelToken token;
};

namespace AsyncLoad {

// Called on the main thread with the loaded id, or the null id when the load
// failed or was dropped.
using LoadCallback = std::function<void(KE::UUID)>;

// One request's view of itself.
struct LoadRequester {
    std::vector<CancelToken> tokens;
    bool unconditional = false; // cannot withdraw: the load is always wanted
    JobPriority priority = JobPriority::Low;

    // The token counts only when it has cancel state; otherwise the requester
    // is unconditional. Default options give the default requester.
    static LoadRequester from(const AsyncLoadOptions& options);
};

// Everybody who asked for one load key. Shared by the manager and the load's
// job; every member function takes the interest's own mutex.
class LoadInterest {
public:
    void join(const LoadRequester& requester);
    // True when no requester is unconditional, at least one token is held and
    // every token is cancelled.
    bool stale() const;
    LoadRequester snapshot() const;

private:
    mutable std::mutex mutex_;
    std::vector<CancelToken> tokens_;
    bool unconditional_ = false;
    JobPriority priority_ = JobPriority::Low; // only ever becomes more urgent
};

// The outcome of one load, carried from a job to the main thread.
struct AsyncResult {
    std::string path;                       // content path or in-flight key
    std::string filePath;                   // the file read (path loads only)
    std::vector<uint8_t> bytes;             // kept only when no reader opened them
    std::shared_ptr<KAsset::Reader> reader; // the container, opened on the worker
    LoadCallback onLoaded;                  // carried uncalled to the main thread
    bool failed = false;
    bool cancelled = false;
    KE::UUID id; // the requested id of an archive load; null for path loads
};

// Bytes read so far of one path load, for display; written by the job alone.
struct AsyncProgress {
    std::atomic<uint64_t> bytesDone{0};
    std::atomic<uint64_t> bytesTotal{0};
};

// The queue of finished loads: jobs push at the back, the main thread takes
// from the front.
struct AsyncSink {
    std::mutex mutex;
    std::deque<AsyncResult> results;

    void push(AsyncResult&& result);
    size_t size();
    // Moves the oldest result into `out`; false when the queue is empty.
    bool takeFront(AsyncResult& out);
};

// A remote asset: its content path and the function that fetches its file.
// `fetch` is handed a completion to call once, on any thread, with true when
// the file is now where the content path resolves to.
struct RemoteAssetEntry {
    std::string path;
    std::function<void(std::function<void(bool)>)> fetch;
};

// One finished remote fetch waiting for the main thread.
struct PendingRemoteReady {
    KE::UUID id;
    std::string path;
    std::string key;
    bool ok = false;
    LoadCallback onLoaded;
};

struct RemoteReadySink {
    std::mutex mutex;
    std::vector<PendingRemoteReady> ready;
};

inline constexpr std::string_view kPakKeyPrefix = "pak://";
inline constexpr std::string_view kRemoteKeyPrefix = "remote://";

// The in-flight key of an id: the prefix, `hi` in decimal, "-", `lo` in decimal.
std::string uuidCoalesceKey(std::string_view prefix, const KE::UUID& id);

} // namespace AsyncLoad
} // namespace KE
