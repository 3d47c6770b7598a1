#pragma once
// The registry's map from component type id to storage: open addressing on
// the id itself (ids are already hashes), so finding a storage on every
// emplace or lookup costs a mask and a compare or two. Storages are never
// removed, so no tombstones are needed.

#include "type_info.hpp"

#include <cstddef>
#include <utility>
#include <vector>

namespace entt {

class sparse_set;

namespace internal {

class pool_index {
public:
    pool_index() = default;
    pool_index(pool_index&& other) noexcept
        : slots_(std::move(other.slots_)), count_(std::exchange(other.count_, 0u))
    {
        other.slots_.clear();
    }
    pool_index& operator=(pool_index&& other) noexcept
    {
        slots_ = std::move(other.slots_);
        other.slots_.clear();
        count_ = std::exchange(other.count_, 0u);
        return *this;
    }

    sparse_set* find(id_type id) const noexcept
    {
        if (slots_.empty())
            return nullptr;
        for (std::size_t at = id & mask();; at = (at + 1u) & mask()) {
            const slot& s = slots_[at];
            if (s.pool == nullptr || s.id == id)
                return s.pool;
        }
    }

    // `id` must not be present yet.
    void insert(id_type id, sparse_set* pool)
    {
        // At most half full, so that probe runs stay short.
        if (2u * (count_ + 1u) > slots_.size())
            grow();
        place(slots_, id, pool);
        ++count_;
    }

private:
    struct slot {
        id_type id = 0;
        sparse_set* pool = nullptr;
    };

    std::size_t mask() const noexcept { return slots_.size() - 1u; }

    static void place(std::vector<slot>& slots, id_type id, sparse_set* pool) noexcept
    {
        const std::size_t mask = slots.size() - 1u;
        std::size_t at = id & mask;
        while (slots[at].pool != nullptr)
            at = (at + 1u) & mask;
        slots[at] = {id, pool};
    }

    void grow()
    {
        std::vector<slot> bigger(slots_.empty() ? 32u : 2u * slots_.size());
        for (const slot& s : slots_) {
            if (s.pool != nullptr)
                place(bigger, s.id, s.pool);
        }
        slots_ = std::move(bigger);
    }

    std::vector<slot> slots_; // size zero or a power of two
    std::size_t count_ = 0;
};

} // namespace internal

} // namespace entt
