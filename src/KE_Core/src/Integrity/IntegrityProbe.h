#pragma once
// IntegrityProbe — computes this process's integrity manifest once, in the
// background on the global pool, and publishes it for the replication layer.
// NotStarted: this build has no manifest (the check is off); Running: wait;
// Ready: take manifest(). A computation that fails logs an error and goes
// back to the state it started from, so start() can try again.

#include "Integrity/IntegrityManifest.h"
#include "JobSystem/Job.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

namespace KE::Integrity {

enum class ProbeState : uint8_t { NotStarted = 0, Running = 1, Ready = 2 };

class IntegrityProbe {
public:
    using Compute = std::function<Manifest(const Inputs&)>;

    // The process-wide probe, created on first use.
    static IntegrityProbe& instance();

    IntegrityProbe();
    ~IntegrityProbe(); // waits for the pending job
    IntegrityProbe(const IntegrityProbe&) = delete;
    IntegrityProbe& operator=(const IntegrityProbe&) = delete;

    // Starts the "IntegrityProbe" job unless one is running (the inputs are
    // then dropped).
    void start(Inputs inputs);
    // Computes on the calling thread, after the pending job.
    void runNow(const Inputs& inputs);
    // Publishes a manifest that came from elsewhere (sorted first). A damaged
    // one (see checkManifest) is refused with an error logged, and the
    // published manifest and state stay as they were.
    bool setManifest(Manifest manifest);
    void publish(Manifest manifest);
    Manifest manifest() const;
    // Back to NotStarted with an empty manifest, after the pending job.
    void reset();
    // Waits for the pending job, if any; its failure is not raised here.
    void waitForJob();

    ProbeState state() const { return state_.load(std::memory_order_acquire); }

    // What the job computes; `probe` unless replaced (to simulate a failure).
    void setCompute(Compute compute);

private:
    Compute currentCompute() const;
    // Publishes the result, or on an exception logs it and returns to `before`.
    void computeAndPublish(const Compute& compute, const Inputs& inputs, ProbeState before);

    mutable std::mutex mutex_; // guards manifest_, job_ and compute_
    Manifest manifest_;
    JobHandle job_;
    Compute compute_;
    std::atomic<ProbeState> state_{ProbeState::NotStarted};
};

} // namespace KE::Integrity
