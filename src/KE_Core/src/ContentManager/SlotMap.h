#pragma once
// SlotMap — a generational store of records of one type. Records live packed
// in one array; a handle names a slot, and a slot remembers where its record
// is and which generation it is in. A handle resolves only while its
// generation equals its slot's, so handles of removed records never come back
// to life, even once their slot is reused.

#include <cstdint>
#include <utility>
#include <vector>

struct SlotHandle {
    uint32_t index = 0;
    uint32_t generation = 0; // slots start at 1 and only grow: 0 never resolves

    // The index in the low word, the generation in the high word.
    constexpr uint64_t packed() const { return (static_cast<uint64_t>(generation) << 32) | index; }
    static constexpr SlotHandle fromPacked(uint64_t bits)
    {
        return {static_cast<uint32_t>(bits & 0xffffffffu), static_cast<uint32_t>(bits >> 32)};
    }
    friend constexpr bool operator==(const SlotHandle&, const SlotHandle&) = default;
};

template <class T>
class SlotMap {
public:
    struct Slot {
        uint32_t itemIndex = 0; // meaningful only while the slot is live
        uint32_t generation = 1;
    };

    std::vector<Slot> slots;         // never shrinks; freed slots are reused
    std::vector<T> items;            // the records, without holes
    std::vector<uint32_t> itemSlots; // parallel to items: the owning slot
    std::vector<uint32_t> freeSlots; // the last slot freed is the first reused

    SlotHandle insert(T value)
    {
        uint32_t slot;
        if (freeSlots.empty()) {
            slot = static_cast<uint32_t>(slots.size());
            slots.push_back(Slot{});
        } else {
            slot = freeSlots.back();
            freeSlots.pop_back();
        }
        items.push_back(std::move(value));
        itemSlots.push_back(slot);
        slots[slot].itemIndex = static_cast<uint32_t>(items.size() - 1);
        slots[slot].generation += 1;
        return {slot, slots[slot].generation};
    }

    // Stale handles and handles naming no slot are ignored. The last record
    // moves into the hole, so the order of `items` is not kept.
    void remove(SlotHandle handle)
    {
        if (!live(handle))
            return;
        const uint32_t hole = slots[handle.index].itemIndex;
        const uint32_t last = static_cast<uint32_t>(items.size() - 1);
        if (hole != last) {
            items[hole] = std::move(items[last]);
            itemSlots[hole] = itemSlots[last];
            slots[itemSlots[hole]].itemIndex = hole;
        }
        items.pop_back();
        itemSlots.pop_back();
        slots[handle.index].generation += 1;
        freeSlots.push_back(handle.index);
    }

    // Destroys every record and makes every issued handle stale; the slots stay
    // (with new generations) but are not handed out again.
    void clear()
    {
        items.clear();
        itemSlots.clear();
        freeSlots.clear();
        for (Slot& s : slots)
            s.generation += 1;
    }

    // The record a live handle names, or null.
    T* resolve(SlotHandle handle) { return live(handle) ? &items[slots[handle.index].itemIndex] : nullptr; }
    const T* resolve(SlotHandle handle) const
    {
        return live(handle) ? &items[slots[handle.index].itemIndex] : nullptr;
    }

    size_t size() const { return items.size(); }

private:
    // A slot freed before a clear keeps an even generation that no handle
    // carries; the owner check keeps a forged handle from reaching another
    // slot's record all the same.
    bool live(SlotHandle handle) const
    {
        if (handle.index >= slots.size() || slots[handle.index].generation != handle.generation)
            return false;
        const uint32_t at = slots[handle.index].itemIndex;
        return at < items.size() && itemSlots[at] == handle.index;
    }
};
