// The ring of recent log lines; see LogRing.h for who may read it how.

#include "Diagnostics/LogRing.h"

#include <algorithm>
#include <cstring>

namespace KE::Log::detail {
namespace {

// How often an unlocked reader copies a line whose writer is mid-line before
// taking it torn: the writer may be the very thread the reader interrupted.
constexpr int kReadAttempts = 1000;

} // namespace

void RecentRing::push(const char* line, size_t length, uint8_t level)
{
    length = std::min(length, static_cast<size_t>(kLineSize - 1));
    const uint64_t n = pushed_.load(std::memory_order_relaxed);
    Slot& slot = slots_[n % kRingSize];
    slot.sequence.store(2 * n + 1, std::memory_order_relaxed);
    pushed_.store(n + 1, std::memory_order_release);
    // No text store may become visible before the odd sequence.
    std::atomic_thread_fence(std::memory_order_release);

    // Whole words up to and including the one that holds the NUL.
    for (size_t at = 0;; at += 8) {
        const size_t take = std::min<size_t>(8, length - at);
        uint64_t word = 0;
        memcpy(&word, line + at, take);
        slot.words[at / 8].store(word, std::memory_order_relaxed);
        if (take < 8)
            break;
    }
    slot.level.store(level, std::memory_order_relaxed);
    slot.sequence.store(2 * n + 2, std::memory_order_release);
}

int RecentRing::size() const
{
    return static_cast<int>(std::min<uint64_t>(pushed_.load(std::memory_order_relaxed), kRingSize));
}

const RecentRing::Slot& RecentRing::slotOf(int back) const
{
    const uint64_t n = pushed_.load(std::memory_order_relaxed) - 1 - static_cast<uint64_t>(back);
    return slots_[n % kRingSize];
}

uint8_t RecentRing::level(int back) const
{
    return slotOf(back).level.load(std::memory_order_relaxed);
}

std::string RecentRing::text(int back) const
{
    char line[kLineSize];
    copyText(slotOf(back), line);
    return line;
}

void RecentRing::copyText(const Slot& slot, char (&out)[kLineSize])
{
    for (int i = 0; i < kWords; ++i) {
        const uint64_t word = slot.words[i].load(std::memory_order_relaxed);
        memcpy(out + 8 * i, &word, 8);
        if (memchr(out + 8 * i, '\0', 8))
            return;
    }
    out[kLineSize - 1] = '\0'; // a torn copy may hold no NUL of its own
}

bool RecentRing::readUnlocked(uint64_t n, char (&out)[kLineSize]) const
{
    const Slot& slot = slots_[n % kRingSize];
    const uint64_t writing = 2 * n + 1;
    const uint64_t whole = 2 * n + 2;
    for (int attempt = 1;; ++attempt) {
        const uint64_t before = slot.sequence.load(std::memory_order_acquire);
        if (before != writing && before != whole)
            return false;
        copyText(slot, out);
        std::atomic_thread_fence(std::memory_order_acquire);
        const uint64_t after = slot.sequence.load(std::memory_order_relaxed);
        if (before == whole && after == whole)
            return true;
        if (after != writing && after != whole)
            return false;
        if (after == writing && attempt >= kReadAttempts)
            return true; // its writer does not finish: take the line torn
    }
}

void RecentRing::forEachUnlocked(RecentFn fn, void* user) const
{
    const uint64_t pushed = pushed_.load(std::memory_order_acquire);
    const uint64_t first = pushed > kRingSize ? pushed - kRingSize : 0;
    char line[kLineSize];
    for (uint64_t n = first; n < pushed; ++n)
        if (readUnlocked(n, line))
            fn(line, user);
}

} // namespace KE::Log::detail
