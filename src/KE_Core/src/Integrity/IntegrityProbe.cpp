#include "Integrity/IntegrityProbe.h"

#include "Diagnostics/Log.h"
#include "JobSystem/ThreadPool.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

namespace KE::Integrity {

IntegrityProbe& IntegrityProbe::instance()
{
    // The pool is made first so that it outlives the probe, whose destructor
    // waits for its job.
    globalPool();
    static IntegrityProbe probe;
    return probe;
}

IntegrityProbe::IntegrityProbe() = default;

IntegrityProbe::~IntegrityProbe()
{
    waitForJob();
}

IntegrityProbe::Compute IntegrityProbe::currentCompute() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return compute_ ? compute_ : Compute(&probe);
}

void IntegrityProbe::setCompute(Compute compute)
{
    std::lock_guard<std::mutex> lock(mutex_);
    compute_ = std::move(compute);
}

void IntegrityProbe::start(Inputs inputs)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (state_.load() == ProbeState::Running)
        return;
    const ProbeState before = state_.load();
    state_.store(ProbeState::Running);
    Compute compute = compute_ ? compute_ : Compute(&probe);
    KE::JobDesc desc;
    desc.name = "IntegrityProbe";
    desc.priority = KE::JobPriority::Normal;
    job_ = globalPool().scheduleFn([this, inputs = std::move(inputs), compute = std::move(compute),
                                    before] { computeAndPublish(compute, inputs, before); },
                                   std::move(desc));
}

void IntegrityProbe::runNow(const Inputs& inputs)
{
    waitForJob();
    const ProbeState before = state_.load();
    state_.store(ProbeState::Running);
    computeAndPublish(currentCompute(), inputs, before);
}

void IntegrityProbe::computeAndPublish(const Compute& compute, const Inputs& inputs, ProbeState before)
{
    std::string failure;
    try {
        publish(compute(inputs));
        return;
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "an unknown exception";
    }
    // Never left Running: a later start() tries again.
    state_.store(before);
    KE_LOG(AntiCheat, Error,
           "IntegrityProbe: computing the integrity manifest failed (%s) — no new manifest was published; "
           "start the "
           "probe again to retry",
           failure.c_str());
}

bool IntegrityProbe::setManifest(Manifest manifest)
{
    waitForJob();
    std::string reason;
    if (!checkManifest(manifest, &reason)) {
        KE_LOG(AntiCheat, Error,
               "IntegrityProbe: the manifest given is damaged: %s — kept the current manifest",
               reason.c_str());
        return false;
    }
    std::sort(manifest.begin(), manifest.end(), entryLess);
    publish(std::move(manifest));
    return true;
}

void IntegrityProbe::publish(Manifest manifest)
{
    const size_t count = manifest.size();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        manifest_ = std::move(manifest);
    }
    state_.store(ProbeState::Ready);
    KE_LOG(AntiCheat, Info, "IntegrityProbe: manifest ready, %zu entries", count);
}

Manifest IntegrityProbe::manifest() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return manifest_;
}

void IntegrityProbe::reset()
{
    waitForJob();
    std::lock_guard<std::mutex> lock(mutex_);
    manifest_.clear();
    state_.store(ProbeState::NotStarted);
}

void IntegrityProbe::waitForJob()
{
    JobHandle pending;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pending = std::move(job_);
        job_ = JobHandle();
    }
    if (!pending.valid())
        return;
    try {
        pending.wait();
    } catch (...) {
        // The job reports its own failures; nothing more to do here.
    }
}

} // namespace KE::Integrity
