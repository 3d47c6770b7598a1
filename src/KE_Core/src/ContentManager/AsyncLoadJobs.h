#pragma once
// The two load jobs of the content manager: "AssetLoad" reads one asset file,
// "AssetLoadPak" one entry of a mounted archive. A job only reads bytes and
// opens the container; it never touches the manager's stores. Every scheduled
// job pushes exactly one result into its sink: from its body (also when the
// body throws), from its cancelled handler when it never ran (nobody wants
// it, or the pool shut down), or, should neither run, a failed one when the
// job is released.

#include "ContentManager/AsyncLoadTypes.h"
#include "Kpak/KpakReader.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class ThreadPool;

namespace KE::AsyncLoad {

// Files are read in chunks of this size; a load whose requesters all withdrew
// stops within one chunk.
inline constexpr uint64_t kReadChunkBytes = 4194304;

inline constexpr const char* kPathJobName = "AssetLoad";
inline constexpr const char* kPakJobName = "AssetLoadPak";

// What every load job reports back with.
struct LoadJobBase {
    std::string path;     // content path, or the in-flight key of an archive load
    std::string filePath; // path loads only
    KE::UUID id;          // archive loads only
    std::shared_ptr<AsyncSink> sink;
    std::shared_ptr<LoadInterest> interest;
    LoadCallback onLoaded;
};

struct PathLoadJob : LoadJobBase {
    std::shared_ptr<AsyncProgress> progress;
};

struct PakLoadJob : LoadJobBase {
    std::string pakPath;
    bool hasKey = false;
    std::array<uint8_t, 32> key{};
    std::shared_ptr<const KpakReader::Toc> toc; // the mounted archive's, reused
};

void schedulePathLoad(ThreadPool& pool, PathLoadJob job, JobPriority priority);
void schedulePakLoad(ThreadPool& pool, PakLoadJob job, JobPriority priority);

// The bodies' work on a result that already carries path, filePath, id and
// onLoaded: read the bytes and open the container.
void readPathLoad(const PathLoadJob& job, AsyncResult& result);
void readPakLoad(const PakLoadJob& job, AsyncResult& result);

// The completion handed to a remote asset's fetch function. Its first call, on
// any thread, queues the outcome for the main thread; later calls are
// ignored. When every copy is gone without a call, a failed outcome is queued.
std::function<void(bool)> makeRemoteCompletion(std::shared_ptr<RemoteReadySink> sink, KE::UUID id,
                                               std::string path, std::string key, LoadCallback onLoaded);

// Runs `work` on `result` and pushes it into `sink`. Any exception that
// escapes `work` turns the result into a failed one (logged), so the request
// still ends.
void deliverGuarded(AsyncSink& sink, AsyncResult&& result, const std::function<void(AsyncResult&)>& work,
                    const char* jobName);

} // namespace KE::AsyncLoad
