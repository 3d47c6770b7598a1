#pragma once
// The entity half of a component storage: a packed array of entities and a
// paged sparse array from entity index to packed position.

#include "entity.hpp"
#include "iterator.hpp"
#include "sigh.hpp"
#include "type_info.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace entt {

class sparse_set {
    struct entity_at {
        const std::vector<entity>* packed = nullptr;
        entity operator()(std::size_t pos) const noexcept { return (*packed)[pos]; }
    };

public:
    using size_type = std::size_t;
    using iterator = internal::rev_iterator<entity_at>;

    sparse_set(type_info info, registry& owner) noexcept : owner_(&owner), info_(info) {}
    virtual ~sparse_set() = default;
    sparse_set(const sparse_set&) = delete;
    sparse_set& operator=(const sparse_set&) = delete;

    type_info type() const noexcept { return info_; }
    size_type size() const noexcept { return packed_.size(); }
    bool empty() const noexcept { return packed_.empty(); }
    // The packed entities in packed order (iteration runs the other way).
    const entity* data() const noexcept { return packed_.data(); }

    // True only for this very handle: a stale handle of a reused index is not contained.
    bool contains(entity e) const noexcept
    {
        const std::uint32_t slot = sparse_slot(e);
        return slot != null_slot && ((slot ^ to_integral(e)) >> internal::version_shift) == 0u;
    }

    // Packed position of a contained entity.
    size_type index(entity e) const noexcept { return sparse_slot(e) & internal::index_mask; }

    // Packed position of the entity, or npos when it is not contained.
    static constexpr size_type npos = ~size_type{0};
    size_type find(entity e) const noexcept
    {
        const std::uint32_t slot = sparse_slot(e);
        const bool found = slot != null_slot && ((slot ^ to_integral(e)) >> internal::version_shift) == 0u;
        return found ? slot & internal::index_mask : npos;
    }

    // Entities from the last packed to the first.
    iterator begin() const noexcept { return iterator{entity_at{&packed_}, packed_.size()}; }
    iterator end() const noexcept { return iterator{entity_at{&packed_}, 0u}; }

    // Removes the entity's element when it has one; storages tell their
    // destroy listeners first. Returns whether it had one.
    virtual bool remove(entity e) = 0;
    // Removes every element, the last packed first.
    virtual void clear() = 0;

protected:
    registry& owner() const noexcept { return *owner_; }

    void push_entity(entity e)
    {
        const std::uint32_t index = to_entity(e);
        const size_type page = index / sparse_page;
        if (page >= sparse_.size())
            sparse_.resize(page + 1u);
        if (!sparse_[page]) {
            sparse_[page] = std::make_unique<std::uint32_t[]>(sparse_page);
            std::fill_n(sparse_[page].get(), sparse_page, null_slot);
        }
        packed_.push_back(e);
        sparse_[page][index % sparse_page] = slot_of(e, packed_.size() - 1u);
    }

    // Swap-and-pop: the last packed entity takes the place of the one at `pos`.
    void pop_entity(size_type pos) noexcept
    {
        const entity gone = packed_[pos];
        const entity last = packed_.back();
        packed_[pos] = last;
        sparse_ref(last) = slot_of(last, pos);
        sparse_ref(gone) = null_slot;
        packed_.pop_back();
    }

private:
    friend class basic_registry<entity>;

    // A sparse slot holds the packed position in the index bits and the
    // entity's version in the version bits, so one load answers `contains`.
    static constexpr size_type sparse_page = 4096u;
    static constexpr std::uint32_t null_slot = 0xFFFFFFFFu;

    static std::uint32_t slot_of(entity e, size_type pos) noexcept
    {
        return (to_integral(e) & ~internal::index_mask) | static_cast<std::uint32_t>(pos);
    }

    std::uint32_t sparse_slot(entity e) const noexcept
    {
        const std::uint32_t index = to_entity(e);
        const size_type page = index / sparse_page;
        return page < sparse_.size() && sparse_[page] ? sparse_[page][index % sparse_page] : null_slot;
    }

    std::uint32_t& sparse_ref(entity e) noexcept
    {
        const std::uint32_t index = to_entity(e);
        return sparse_[index / sparse_page][index % sparse_page];
    }

    std::vector<std::unique_ptr<std::uint32_t[]>> sparse_;
    std::vector<entity> packed_;
    registry* owner_; // the registry passed to listeners
    type_info info_;
};

} // namespace entt
