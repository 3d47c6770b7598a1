#pragma once
// The log's ring of recent lines. Not part of the public interface: only the
// Log*.cpp files and the log's own tests include it.
//
// Writers are serialised by the log mutex, and readers that hold that mutex
// see every line whole. The crash handler reads the ring from inside a signal
// handler, where it may have interrupted a writer on its own thread, so that
// reader takes no lock: every slot carries a sequence number (odd while a line
// is being written into it), text and level are kept in lock-free atomics, and
// a line whose writer does not finish is handed out torn but always within its
// slot and NUL-terminated.

#include "Diagnostics/Log.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace KE::Log::detail {

class RecentRing {
public:
    // Under the log mutex: stores the first 511 characters of `line` as the
    // newest line, pushing out the oldest once the ring holds kRingSize lines.
    void push(const char* line, size_t length, uint8_t level);

    // Under the log mutex: the number of lines held, and the level and text of
    // the line `back` steps before the newest (0 = newest, below `size()`).
    int size() const;
    uint8_t level(int back) const;
    std::string text(int back) const;

    // Without any lock, async-signal-safe: calls `fn` for each line held,
    // oldest first. A line overwritten meanwhile by a newer one is left out;
    // the newest may be torn when its writer stops mid-line.
    void forEachUnlocked(RecentFn fn, void* user) const;

private:
    static constexpr int kWords = kLineSize / 8;
    static_assert(kLineSize % 8 == 0);
    static_assert(std::atomic<uint64_t>::is_always_lock_free && std::atomic<uint8_t>::is_always_lock_free);

    struct Slot {
        // 2n + 1 while line n is written into the slot, 2n + 2 once it is whole.
        std::atomic<uint64_t> sequence{0};
        std::atomic<uint8_t> level{0};
        // The NUL-terminated text, eight bytes to a word.
        std::atomic<uint64_t> words[kWords] = {};
    };

    // Copies the slot's text up to its NUL; `out` always ends in a NUL.
    static void copyText(const Slot& slot, char (&out)[kLineSize]);
    // Without a lock: copies line `n` into `out`; false when a newer line has
    // taken its slot.
    bool readUnlocked(uint64_t n, char (&out)[kLineSize]) const;
    const Slot& slotOf(int back) const;

    Slot slots_[kRingSize];
    // Lines ever pushed; line n lives in slot n % kRingSize. Raised before the
    // line is written, so an unlocked reader also sees a line in progress.
    std::atomic<uint64_t> pushed_{0};
};

} // namespace KE::Log::detail
