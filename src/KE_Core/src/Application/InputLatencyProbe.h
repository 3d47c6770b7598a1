#pragma once
// The input-latency probe of automated performance runs: a thread pushes
// timestamped events at KE_PERF_INPUT_LATENCY_HZ, and the frame loop measures
// how long they take to be polled and then presented. One per process; used
// only by the application's frame loop on the main thread.

#include <cstdint>

union SDL_Event;

namespace KE::inputLatencyProbe {

// Reads the switches and starts the pusher when asked for.
void start();
// Consumes the probe's own events (true) and records when they were polled.
bool handleEvent(const SDL_Event& event);
// After the buffer swap of a rendered frame.
void sampleFrame(uint64_t frame);
// Stops and joins the pusher and writes the final report.
void stop();

} // namespace KE::inputLatencyProbe
