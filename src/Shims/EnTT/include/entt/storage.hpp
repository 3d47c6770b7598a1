#pragma once
// Component storage: the entities of a sparse set with their components in
// pages parallel to the packed array, plus the construct, update and destroy
// signals. Components keep their address while others are added; a removal
// moves the last packed component into the hole (swap-and-pop).

#include "sigh.hpp"
#include "sparse_set.hpp"

#include <memory>
#include <new>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace entt {

namespace internal {

// Aggregates are built with braces, everything else with parentheses; no
// arguments always value-initialises.
template <typename T, typename... Args>
T* construct_at(T* where, Args&&... args)
{
    if constexpr (std::is_aggregate_v<T> && (sizeof...(Args) != 0u || !std::is_default_constructible_v<T>))
        return ::new (static_cast<void*>(where)) T{std::forward<Args>(args)...};
    else
        return ::new (static_cast<void*>(where)) T(std::forward<Args>(args)...);
}

template <typename T, typename... Args>
T make(Args&&... args)
{
    if constexpr (std::is_aggregate_v<T> && (sizeof...(Args) != 0u || !std::is_default_constructible_v<T>))
        return T{std::forward<Args>(args)...};
    else
        return T(std::forward<Args>(args)...);
}

} // namespace internal

template <typename T>
class storage final : public sparse_set {
    static_assert(std::is_same_v<T, std::decay_t<T>>, "a component type is a plain object type");

public:
    using value_type = T;
    // Empty types (tags) store nothing; views hand no reference to them.
    static constexpr bool is_tag = std::is_empty_v<T>;

private:
    template <typename Self>
    struct component_at {
        Self* self = nullptr;
        decltype(auto) operator()(size_type pos) const noexcept { return self->element_at(pos); }
    };
    template <typename Self>
    struct pair_at {
        Self* self = nullptr;
        auto operator()(size_type pos) const noexcept
        {
            if constexpr (is_tag)
                return std::tuple<entity>{self->data()[pos]};
            else
                return std::tuple<entity, decltype(self->element_at(pos))>{self->data()[pos],
                                                                           self->element_at(pos)};
        }
    };
    template <typename Self>
    using element_iterator =
        std::conditional_t<is_tag, sparse_set::iterator, internal::rev_iterator<component_at<Self>>>;

public:
    using iterator = element_iterator<storage>;
    using const_iterator = element_iterator<const storage>;

    explicit storage(registry& owner) : sparse_set(type_id<T>(), owner) {}
    ~storage() override
    {
        if constexpr (!is_tag) {
            for (size_type pos = 0; pos < size(); ++pos)
                std::destroy_at(slot(pos));
            for (T* page : pages_)
                std::allocator<T>{}.deallocate(page, page_size);
        }
    }

    T& get(entity e) { return element_at(checked_index(e)); }
    const T& get(entity e) const { return element_at(checked_index(e)); }

    // Components (entities for tags) from the last packed to the first.
    iterator begin() noexcept { return make_begin(this); }
    iterator end() noexcept { return make_end(this); }
    const_iterator begin() const noexcept { return make_begin(this); }
    const_iterator end() const noexcept { return make_end(this); }

    // (entity, component&) tuples, or (entity) for tags, from the last packed to the first.
    auto each() noexcept { return make_each(this); }
    auto each() const noexcept { return make_each(this); }

    // Adds the component, built in place in its page, and then tells the
    // construct listeners.
    template <typename... Args>
    T& emplace(entity e, Args&&... args)
    {
        std::uint32_t& sparse = free_slot(e);
        const size_type pos = size();
        if constexpr (is_tag) {
            [[maybe_unused]] const T value = internal::make<T>(std::forward<Args>(args)...);
            push_entity(e, sparse);
        } else {
            if (pos / page_size == pages_.size()) [[unlikely]]
                add_page();
            internal::construct_at(slot(pos), std::forward<Args>(args)...);
            try {
                push_entity(e, sparse);
            } catch (...) {
                std::destroy_at(slot(pos));
                throw;
            }
        }
        if (!construct_.empty()) [[unlikely]]
            return announce(e);
        return element_at(pos);
    }

    // Runs the functions on the component, then tells the update listeners.
    template <typename... Func>
    T& patch(entity e, Func&&... func)
    {
        T& value = get(e);
        (std::forward<Func>(func)(value), ...);
        update_.publish(owner(), e);
        return get(e);
    }

    template <typename... Args>
    T& replace(entity e, Args&&... args)
    {
        return patch(e, [&](T& value) {
            if constexpr (!is_tag)
                value = internal::make<T>(std::forward<Args>(args)...);
        });
    }

    bool remove(entity e) override
    {
        if (!contains(e))
            return false;
        destroy_.publish(owner(), e);
        if (contains(e))
            erase_at(index(e));
        return true;
    }

    void clear() override
    {
        while (!empty())
            remove(data()[size() - 1u]);
    }

    // Unchecked access by packed position, for views.
    T& element_at(size_type pos) noexcept
    {
        if constexpr (is_tag)
            return tag_;
        else
            return *slot(pos);
    }
    const T& element_at(size_type pos) const noexcept
    {
        if constexpr (is_tag)
            return tag_;
        else
            return *slot(pos);
    }

private:
    friend class basic_registry<entity>;
    static constexpr size_type page_size = 1024u;

    T* slot(size_type pos) const noexcept { return pages_[pos / page_size] + pos % page_size; }

    size_type checked_index(entity e) const
    {
        const size_type pos = find(e);
        if (pos == npos) [[unlikely]]
            internal::fail("the entity has no such component", type().name(), e);
        return pos;
    }

    [[gnu::noinline]] void add_page()
    {
        pages_.push_back(nullptr);
        try {
            pages_.back() = std::allocator<T>{}.allocate(page_size);
        } catch (...) {
            pages_.pop_back();
            throw;
        }
    }

    // Tells the construct listeners of a new component and finds it again
    // afterwards, since a listener may have moved or removed it.
    [[gnu::noinline]] T& announce(entity e)
    {
        construct_.publish(owner(), e);
        return get(e);
    }

    void erase_at(size_type pos)
    {
        if constexpr (!is_tag) {
            const size_type last = size() - 1u;
            if (pos != last)
                *slot(pos) = std::move(*slot(last));
            std::destroy_at(slot(last));
        }
        pop_entity(pos);
    }

    template <typename Self>
    static auto make_begin(Self* self) noexcept
    {
        if constexpr (is_tag)
            return self->sparse_set::begin();
        else
            return internal::rev_iterator<component_at<Self>>{{self}, self->size()};
    }
    template <typename Self>
    static auto make_end(Self* self) noexcept
    {
        if constexpr (is_tag)
            return self->sparse_set::end();
        else
            return internal::rev_iterator<component_at<Self>>{{self}, 0u};
    }
    template <typename Self>
    static auto make_each(Self* self) noexcept
    {
        using it = internal::rev_iterator<pair_at<Self>>;
        return internal::iterable<it>{it{{self}, self->size()}, it{{self}, 0u}};
    }

    struct no_tag {};
    std::vector<T*> pages_;
    [[no_unique_address]] mutable std::conditional_t<is_tag, T, no_tag> tag_{};
    sigh construct_;
    sigh update_;
    sigh destroy_;
};

// The registry's own entity storage. Live entities fill the front of the
// packed array (the in-use part); destroyed ones wait behind it, already
// carrying their next version, and the most recently destroyed is reused first.
template <>
class storage<entity> {
    struct entity_at {
        const std::vector<entity>* packed = nullptr;
        entity operator()(std::size_t pos) const noexcept { return (*packed)[pos]; }
    };
    struct tuple_at {
        const std::vector<entity>* packed = nullptr;
        std::tuple<entity> operator()(std::size_t pos) const noexcept { return {(*packed)[pos]}; }
    };

public:
    using size_type = std::size_t;
    using iterator = internal::rev_iterator<entity_at>;

    // Slots ever used, live or not.
    size_type size() const noexcept { return packed_.size(); }
    // Live entities.
    size_type in_use() const noexcept { return in_use_; }

    bool contains(entity e) const noexcept
    {
        const std::uint32_t index = to_entity(e);
        if (index >= position_.size())
            return false;
        const size_type pos = position_[index];
        return pos < in_use_ && packed_[pos] == e;
    }

    // Live entities, the last in the in-use part first.
    iterator begin() const noexcept { return {entity_at{&packed_}, in_use_}; }
    iterator end() const noexcept { return {entity_at{&packed_}, 0u}; }
    auto each() const noexcept
    {
        using it = internal::rev_iterator<tuple_at>;
        return internal::iterable<it>{it{tuple_at{&packed_}, in_use_}, it{tuple_at{&packed_}, 0u}};
    }

private:
    friend class basic_registry<entity>;

    entity create()
    {
        if (in_use_ < packed_.size())
            return packed_[in_use_++];
        const size_type index = packed_.size();
        if (index >= internal::index_mask)
            internal::fail("every entity index is in use", "entity", null);
        const entity e = internal::make_entity(static_cast<std::uint32_t>(index), 0u);
        position_.push_back(static_cast<std::uint32_t>(index));
        try {
            packed_.push_back(e);
        } catch (...) {
            position_.pop_back();
            throw;
        }
        ++in_use_;
        return e;
    }

    // `e` must be live: it swaps places with the last live entity and drops
    // out of the in-use part with its version raised.
    void release(entity e) noexcept
    {
        const size_type pos = position_[to_entity(e)];
        const size_type last = --in_use_;
        const entity moved = packed_[last];
        packed_[pos] = moved;
        position_[to_entity(moved)] = static_cast<std::uint32_t>(pos);
        packed_[last] = internal::next_version(e);
        position_[to_entity(e)] = static_cast<std::uint32_t>(last);
    }

    std::vector<entity> packed_;
    std::vector<std::uint32_t> position_; // by entity index
    size_type in_use_ = 0;
};

} // namespace entt
