#pragma once
// The entity half of a component storage: a packed array of entities and a
// paged sparse array from entity index to packed position.

#include "entity.hpp"
#include "iterator.hpp"
#include "sigh.hpp"
#include "type_info.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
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

    sparse_set(type_info info, registry& owner) noexcept : empty_(empty_page()), owner_(&owner), info_(info)
    {
        sparse_.fill(empty_);
    }
    virtual ~sparse_set()
    {
        for (const std::uint32_t* page : sparse_) {
            if (page != empty_)
                delete[] page;
        }
    }
    sparse_set(const sparse_set&) = delete;
    sparse_set& operator=(const sparse_set&) = delete;

    type_info type() const noexcept { return info_; }
    size_type size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0u; }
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
    iterator begin() const noexcept { return iterator{entity_at{&packed_}, size_}; }
    iterator end() const noexcept { return iterator{entity_at{&packed_}, 0u}; }

    // Removes the entity's element when it has one; storages tell their
    // destroy listeners first. Returns whether it had one.
    virtual bool remove(entity e) = 0;
    // Removes every element, the last packed first.
    virtual void clear() = 0;

protected:
    registry& owner() const noexcept { return *owner_; }

    // The sparse slot of an entity about to be added, its page made when
    // missing. A slot already in use (this handle or another version of its
    // index) is a broken precondition.
    std::uint32_t& free_slot(entity e)
    {
        const std::uint32_t index = to_entity(e);
        const size_type page = index / sparse_page;
        if (sparse_[page] == empty_) [[unlikely]]
            make_page(page);
        std::uint32_t& slot = writable(page)[index % sparse_page];
        if (slot != null_slot) [[unlikely]]
            slot_taken(e);
        return slot;
    }

    // Packs the entity last and points its slot (from free_slot) there.
    void push_entity(entity e, std::uint32_t& slot)
    {
        if (size_ == packed_.size()) [[unlikely]]
            grow_packed();
        packed_[size_] = e;
        slot = slot_of(e, size_++);
    }

    // Swap-and-pop: the last packed entity takes the place of the one at `pos`.
    void pop_entity(size_type pos) noexcept
    {
        const entity gone = packed_[pos];
        const entity last = packed_[size_ - 1u];
        packed_[pos] = last;
        sparse_ref(last) = slot_of(last, pos);
        sparse_ref(gone) = null_slot;
        --size_;
    }

private:
    friend class basic_registry<entity>;

    // A sparse slot holds the packed position in the index bits and the
    // entity's version in the version bits, so one load answers `contains`.
    static constexpr size_type sparse_page = 4096u;
    static constexpr size_type sparse_pages = (size_type{internal::index_mask} + 1u) / sparse_page;
    static constexpr std::uint32_t null_slot = 0xFFFFFFFFu;

    // Every entity index has a sparse page: one of the storage's own, or this
    // shared page of empty slots, which is never written. So a lookup needs
    // no bounds or null test.
    static const std::uint32_t* empty_page() noexcept
    {
        static const std::array<std::uint32_t, sparse_page> empty = [] {
            std::array<std::uint32_t, sparse_page> slots;
            slots.fill(null_slot);
            return slots;
        }();
        return empty.data();
    }
    // Pages other than the empty one were allocated writable.
    std::uint32_t* writable(size_type page) noexcept { return const_cast<std::uint32_t*>(sparse_[page]); }

    static std::uint32_t slot_of(entity e, size_type pos) noexcept
    {
        return (to_integral(e) & ~internal::index_mask) | static_cast<std::uint32_t>(pos);
    }

    std::uint32_t sparse_slot(entity e) const noexcept
    {
        const std::uint32_t index = to_entity(e);
        return sparse_[index / sparse_page][index % sparse_page];
    }

    // The rare paths stay out of line, so that the common ones inline small.
    [[gnu::noinline]] void make_page(size_type page)
    {
        auto* made = new std::uint32_t[sparse_page];
        std::fill_n(made, sparse_page, null_slot);
        sparse_[page] = made;
    }

    [[gnu::noinline]] void grow_packed() { packed_.resize(std::max<size_type>(2u * packed_.size(), 64u)); }

    [[noreturn, gnu::noinline]] void slot_taken(entity e) const noexcept
    {
        internal::fail(contains(e) ? "the entity already has this component"
                                   : "an older handle of this entity index still has this component",
                       info_.name(), e);
    }

    std::uint32_t& sparse_ref(entity e) noexcept
    {
        const std::uint32_t index = to_entity(e);
        return writable(index / sparse_page)[index % sparse_page];
    }

    std::array<const std::uint32_t*, sparse_pages> sparse_;
    // The empty page as this storage knows it (each shared object might have its own).
    const std::uint32_t* empty_;
    // The packed entities are the first size_ of packed_; growing it only in
    // grow_packed keeps the append on the emplace path small enough to inline.
    std::vector<entity> packed_;
    size_type size_ = 0;
    registry* owner_; // the registry passed to listeners
    type_info info_;
};

} // namespace entt
