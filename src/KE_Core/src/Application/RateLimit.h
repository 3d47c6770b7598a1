#pragma once
// Warnings that could repeat every frame pass through one process-wide
// next-allowed time per warning: the caller that wins the compare-and-swap
// logs, every other caller before the next slot stays silent.

#include "Diagnostics/Log.h"

#include <atomic>
#include <cstdint>

namespace KE {

inline bool rateLimitPass(std::atomic<int64_t>& nextAllowedMs, int64_t intervalMs)
{
    const int64_t now = Log::detail::monotonicMillis();
    int64_t next = nextAllowedMs.load(std::memory_order_relaxed);
    if (now < next)
        return false;
    return nextAllowedMs.compare_exchange_strong(next, now + intervalMs, std::memory_order_relaxed);
}

} // namespace KE
