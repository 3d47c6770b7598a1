#pragma once
// Views over the entities that have every one of one to three component types.
// The smallest storage (on equal sizes the first listed) leads, chosen when the
// view is made; it is walked from its last packed entity to its first, and
// the other storages are asked through their sparse arrays. A view over a
// storage that does not exist (only a const registry gives one) is empty.
// Removing the current entity's components while walking is safe: only
// entities already visited move.

#include "storage.hpp"

#include <cstddef>
#include <iterator>
#include <tuple>
#include <type_traits>
#include <utility>

namespace entt {

template <typename... Storage>
class basic_view {
    static_assert(sizeof...(Storage) >= 1u, "a view needs a component type");
    static constexpr std::size_t count = sizeof...(Storage);
    using pools_type = std::tuple<Storage*...>;
    using indices = std::index_sequence_for<Storage...>;

    template <std::size_t I>
    using storage_at = std::tuple_element_t<I, std::tuple<Storage...>>;

    // The component at a packed position of pool I (none for tags), as a tuple to concatenate.
    template <std::size_t I>
    static auto ref_of(const pools_type& pools, std::size_t pos)
    {
        if constexpr (storage_at<I>::is_tag)
            return std::tuple<>{};
        else
            return std::forward_as_tuple(std::get<I>(pools)->element_at(pos));
    }
    // The components of a contained entity.
    template <std::size_t... I>
    static auto refs_of(const pools_type& pools, entity e, std::index_sequence<I...>)
    {
        return std::tuple_cat(ref_of<I>(pools, std::get<I>(pools)->index(e))...);
    }
    template <std::size_t... I>
    static auto refs_at(const pools_type& pools, const std::size_t (&pos)[count], std::index_sequence<I...>)
    {
        return std::tuple_cat(ref_of<I>(pools, pos[I])...);
    }

    // The entity's packed position in every pool, the leading one given;
    // false when a pool does not contain it.
    template <std::size_t L, std::size_t... I>
    static bool positions_of(const pools_type& pools, entity e, std::size_t (&pos)[count],
                             std::index_sequence<I...>) noexcept
    {
        return ((I == L || (pos[I] = std::get<I>(pools)->find(e)) != sparse_set::npos) && ...);
    }

    template <typename S>
    using ref_tuple =
        std::conditional_t<S::is_tag, std::tuple<>, std::tuple<decltype(std::declval<S&>().element_at(0u))>>;
    using refs_type = decltype(std::tuple_cat(std::declval<ref_tuple<Storage>>()...));

    template <std::size_t... I>
    static bool all_contain(const pools_type& pools, entity e, std::index_sequence<I...>) noexcept
    {
        return (std::get<I>(pools)->contains(e) && ...);
    }

    template <typename F, typename Tuple>
    struct applicable;
    template <typename F, typename... A>
    struct applicable<F, std::tuple<A...>> : std::is_invocable<F, A...> {
    };

    template <bool Components>
    class walker {
    public:
        using difference_type = std::ptrdiff_t;
        using value_type = std::conditional_t<
            Components,
            decltype(std::tuple_cat(std::declval<std::tuple<entity>>(), std::declval<refs_type>())), entity>;
        using reference = value_type;
        using pointer = void;
        using iterator_category = std::input_iterator_tag;

        walker() = default;
        walker(const pools_type& pools, const sparse_set* lead, std::size_t offset) noexcept
            : pools_(pools), lead_(lead), offset_(offset)
        {
            settle();
        }

        value_type operator*() const
        {
            const entity e = lead_->data()[offset_ - 1u];
            if constexpr (Components)
                return std::tuple_cat(std::tuple<entity>{e}, refs_of(pools_, e, indices{}));
            else
                return e;
        }
        walker& operator++() noexcept
        {
            --offset_;
            settle();
            return *this;
        }
        walker operator++(int) noexcept
        {
            walker copy = *this;
            ++*this;
            return copy;
        }
        bool operator==(const walker& other) const noexcept { return offset_ == other.offset_; }

    private:
        void settle() noexcept
        {
            if (lead_ && offset_ > lead_->size())
                offset_ = lead_->size();
            while (offset_ > 0u && !all_contain(pools_, lead_->data()[offset_ - 1u], indices{}))
                --offset_;
        }

        pools_type pools_{};
        const sparse_set* lead_ = nullptr;
        std::size_t offset_ = 0;
    };

public:
    using iterator = walker<false>;

    explicit basic_view(Storage*... pools) noexcept : pools_{pools...}
    {
        if (!(pools && ...))
            return;
        const sparse_set* candidates[] = {pools...};
        for (std::size_t i = 0; i < count; ++i) {
            if (!lead_ || candidates[i]->size() < lead_->size()) {
                lead_ = candidates[i];
                lead_index_ = i;
            }
        }
    }

    // Calls func(entity, components...) or func(components...); tags pass no component.
    template <typename Func>
    void each(Func func) const
    {
        if (lead_)
            dispatch<0>(func);
    }

    // (entity, components...) tuples in view order.
    auto each() const noexcept
    {
        using it = walker<true>;
        return internal::iterable<it>{it{pools_, lead_, lead_ ? lead_->size() : 0u}, it{pools_, lead_, 0u}};
    }

    // Entities in view order.
    iterator begin() const noexcept { return {pools_, lead_, lead_ ? lead_->size() : 0u}; }
    iterator end() const noexcept { return {pools_, lead_, 0u}; }

    bool contains(entity e) const noexcept { return lead_ && all_contain(pools_, e, indices{}); }

    // One component (a reference), several (a tuple), or with no type every
    // non-tag component; the entity must be in the view.
    template <typename... T>
    decltype(auto) get(entity e) const
    {
        if constexpr (sizeof...(T) == 0u) {
            if (!contains(e))
                internal::fail("the entity is not in the view", "view", e);
            return refs_of(pools_, e, indices{});
        } else if constexpr (sizeof...(T) == 1u) {
            auto* pool = std::get<index_of<T...>()>(pools_);
            if (!pool)
                internal::fail("the view has no storage of this type", type_id<T...>().name(), e);
            return pool->get(e);
        } else {
            return std::forward_as_tuple(get<T>(e)...);
        }
    }

private:
    template <typename T>
    static constexpr std::size_t index_of() noexcept
    {
        constexpr bool same[] = {std::is_same_v<typename Storage::value_type, std::remove_const_t<T>>...};
        for (std::size_t i = 0; i < count; ++i) {
            if (same[i])
                return i;
        }
        return count;
    }

    template <std::size_t L, typename Func>
    void dispatch(Func& func) const
    {
        if constexpr (L < count) {
            if (lead_index_ == L)
                walk<L>(func);
            else
                dispatch<L + 1u>(func);
        }
    }

    template <std::size_t L, typename Func>
    void walk(Func& func) const
    {
        const auto& lead = *std::get<L>(pools_);
        std::size_t pos = lead.size();
        while (pos > 0u) {
            // A callback that removed more than its own entity shrank the lead.
            if (pos > lead.size()) {
                pos = lead.size();
                continue;
            }
            --pos;
            const entity e = lead.data()[pos];
            std::size_t at[count];
            at[L] = pos;
            if (!positions_of<L>(pools_, e, at, indices{}))
                continue;
            const refs_type refs = refs_at(pools_, at, indices{});
            if constexpr (applicable<Func&, decltype(std::tuple_cat(std::tuple<entity>{e}, refs))>::value)
                std::apply(func, std::tuple_cat(std::tuple<entity>{e}, refs));
            else
                std::apply(func, refs);
        }
    }

    pools_type pools_;
    const sparse_set* lead_ = nullptr;
    std::size_t lead_index_ = 0;
};

} // namespace entt
