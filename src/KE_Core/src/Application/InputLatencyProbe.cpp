#include "Application/InputLatencyProbe.h"

#include "Diagnostics/Log.h"
#include "Window/WindowEnvironment.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

namespace KE::inputLatencyProbe {

namespace {

// Leading decimal digits, with an optional minus sign; no digits read as 0.
int64_t signedValue(const char* text)
{
    int64_t value = 0;
    std::from_chars(text, text + std::strlen(text), value);
    return value;
}

double percentile(std::vector<double> values, double q)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const size_t index = std::min(n - 1, size_t(std::floor(double(n - 1) * q + 0.5)));
    return values[index];
}

struct Probe {
    int32_t hz = 0;
    uint32_t eventType = 0;
    uint64_t warmupFrames = 300;
    std::thread pusher;
    std::atomic<bool> running{false};
    std::atomic<uint64_t> pushed{0};
    std::vector<std::pair<uint64_t, uint64_t>> samples; // (event time, poll time)
    std::vector<double> eventToPoll, pollToCommit, eventToCommit;
    uint64_t framesMeasured = 0;
    uint64_t firstFrame = 0;
    uint64_t startTicks = 0;
    uint64_t pushedAtStart = 0;

    ~Probe() { joinPusher(); }

    void joinPusher()
    {
        running.store(false);
        if (pusher.joinable())
            pusher.join();
    }

    void push()
    {
        const auto period = std::chrono::nanoseconds(1000000000LL / hz);
        auto deadline = std::chrono::steady_clock::now() + period;
        while (running.load()) {
            SDL_Event event;
            std::memset(&event, 0, sizeof(event));
            event.type = eventType;
            event.user.code = 179;
            SDL_PushEvent(&event);
            pushed.fetch_add(1);
            std::this_thread::sleep_until(deadline);
            deadline += period; // fixed grid: late wake-ups do not drift it
        }
    }

    void report(const char* label)
    {
        if (hz <= 0 || framesMeasured == 0)
            return;
        const double elapsed = double(SDL_GetTicksNS() - startTicks) * 1e-9;
        const double rate = elapsed > 0.0 ? double(pushed.load() - pushedAtStart) / elapsed : 0.0;
        KE_LOG(Core, Info,
               "KE_PERF_INPUT_LATENCY (%s): %zu events over %llu frames (from frame %llu, pushed %.0f Hz) | "
               "event->commit p50 %.2f p90 %.2f p99 %.2f ms | event->poll p50 %.2f p90 %.2f | poll->commit "
               "p50 %.2f p90 %.2f",
               label, eventToCommit.size(), (unsigned long long)framesMeasured,
               (unsigned long long)firstFrame, rate, percentile(eventToCommit, 0.5),
               percentile(eventToCommit, 0.9), percentile(eventToCommit, 0.99), percentile(eventToPoll, 0.5),
               percentile(eventToPoll, 0.9), percentile(pollToCommit, 0.5), percentile(pollToCommit, 0.9));
    }
};

Probe probe;

} // namespace

void start()
{
    const char* hzText = std::getenv("KE_PERF_INPUT_LATENCY_HZ");
    if (!hzText || !*hzText)
        return;
    const int64_t hz = signedValue(hzText);
    if (hz < 1)
        return;
    if (const char* synthetic = std::getenv("KE_PERF_INPUT_EVENTS");
        synthetic && signedValue(synthetic) > 0) {
        KE_LOG(Core, Warning, "KE_PERF_INPUT_LATENCY_HZ ignored: KE_PERF_INPUT_EVENTS is on too");
        return;
    }
    if (const char* warmup = std::getenv("KE_PROFILE_WARMUP"))
        probe.warmupFrames = envUnsigned(warmup);
    const uint32_t type = SDL_RegisterEvents(1);
    if (type == 0)
        return;
    probe.hz = int32_t(std::min<int64_t>(hz, 1000000000LL));
    probe.eventType = type;
    KE_LOG(
        Core, Info,
        "KE_PERF_INPUT_LATENCY_HZ=%d: pushing timestamped events from a thread, measuring after frame %llu",
        probe.hz, (unsigned long long)probe.warmupFrames);
    probe.running.store(true);
    probe.pusher = std::thread([] { probe.push(); });
}

bool handleEvent(const SDL_Event& event)
{
    if (probe.hz <= 0 || event.type != probe.eventType)
        return false;
    probe.samples.emplace_back(event.common.timestamp, SDL_GetTicksNS());
    return true;
}

void sampleFrame(uint64_t frame)
{
    if (probe.hz <= 0)
        return;
    const uint64_t commit = SDL_GetTicksNS();
    if (frame > probe.warmupFrames) {
        if (probe.framesMeasured == 0) {
            probe.firstFrame = frame;
            probe.startTicks = commit;
            probe.pushedAtStart = probe.pushed.load();
        }
        ++probe.framesMeasured;
        for (const auto& [eventNs, pollNs] : probe.samples) {
            probe.eventToPoll.push_back(double(int64_t(pollNs - eventNs)) * 1e-6);
            probe.pollToCommit.push_back(double(int64_t(commit - pollNs)) * 1e-6);
            probe.eventToCommit.push_back(double(int64_t(commit - eventNs)) * 1e-6);
        }
        if (probe.framesMeasured % 600 == 0)
            probe.report("so far");
    }
    probe.samples.clear();
}

void stop()
{
    probe.joinPusher();
    probe.report("final");
}

} // namespace KE::inputLatencyProbe
