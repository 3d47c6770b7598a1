#pragma once
// The entity registry: live entities, one storage per component type, the
// signals of those storages and a context of per-registry objects.
//
// Storages come into being when first needed: emplace, get_or_emplace,
// storage<T>(), connecting a signal, and a view taken from a writable
// (non-const) registry, which creates its missing storages in the order the
// types are listed.
//
// Creation order is observable. destroy (and clear() without types) removes
// an entity's components storage by storage, the storage created last first,
// each storage telling its destroy listeners before it lets go; so a destroy
// listener of a type still sees the entity's components whose storages were
// created before its own, and no longer those created after.
//
// Lookups (get, try_get, all_of, any_of, storage by id), remove and every
// const member never create a storage. Several threads may read one registry
// while no one writes, through a const registry: a view of a non-const
// registry may create a storage, which is a write.

#include "context.hpp"
#include "pool_index.hpp"
#include "storage.hpp"
#include "view.hpp"

#include <cstddef>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace entt {

template <typename Entity>
class basic_registry {
    static_assert(std::is_same_v<Entity, entity>, "entity handles are entt::entity");

    template <typename T>
    using storage_for =
        std::conditional_t<std::is_const_v<T>, const entt::storage<std::remove_const_t<T>>, entt::storage<T>>;

public:
    using entity_type = Entity;
    using size_type = std::size_t;

    basic_registry() = default;
    basic_registry(const basic_registry&) = delete;
    basic_registry& operator=(const basic_registry&) = delete;
    basic_registry(basic_registry&& other) noexcept
        : ctx_(std::move(other.ctx_)), entities_(std::move(other.entities_)), pools_(std::move(other.pools_)),
          index_(std::move(other.index_))
    {
        rebind();
    }
    basic_registry& operator=(basic_registry&& other) noexcept
    {
        index_ = std::move(other.index_);
        pools_ = std::move(other.pools_);
        entities_ = std::move(other.entities_);
        ctx_ = std::move(other.ctx_);
        rebind();
        return *this;
    }

    // A new entity: the most recently destroyed index with its raised
    // version, or a fresh index with version 0.
    entity create() { return entities_.create(); }

    // Removes the entity's components storage by storage, the storage created
    // last first, each telling its destroy listeners; then frees the index.
    void destroy(entity e)
    {
        if (!valid(e))
            internal::fail("destroying an entity that is not alive", "entity", e);
        // Again while anything was removed, in case a listener added a component.
        for (bool removed = true; removed;) {
            removed = false;
            for (size_type pos = pools_.size(); pos > 0u; --pos)
                removed |= pools_[pos - 1u]->remove(e);
        }
        if (valid(e))
            entities_.release(e);
    }

    // The index is in the table, the version matches and the entity is alive.
    bool valid(entity e) const noexcept { return entities_.contains(e); }

    template <typename T, typename... Args>
    T& emplace(entity e, Args&&... args)
    {
        if (!valid(e))
            internal::fail("adding a component to an entity that is not alive", type_id<T>().name(), e);
        return assure<T>().emplace(e, std::forward<Args>(args)...);
    }

    // Emplace (construct signal) or replace (update signal).
    template <typename T, typename... Args>
    T& emplace_or_replace(entity e, Args&&... args)
    {
        if (auto* pool = find<T>(); pool && pool->contains(e))
            return pool->replace(e, std::forward<Args>(args)...);
        return emplace<T>(e, std::forward<Args>(args)...);
    }

    // The entity must have the component; update signal.
    template <typename T, typename... Args>
    T& replace(entity e, Args&&... args)
    {
        return checked<T>(e).replace(e, std::forward<Args>(args)...);
    }

    template <typename T, typename... Func>
    T& patch(entity e, Func&&... func)
    {
        return checked<T>(e).patch(e, std::forward<Func>(func)...);
    }

    template <typename T, typename... Args>
    T& get_or_emplace(entity e, Args&&... args)
    {
        if (auto* pool = find<T>(); pool && pool->contains(e))
            return pool->get(e);
        return emplace<T>(e, std::forward<Args>(args)...);
    }

    // A reference for one type, a tuple of references for several; the
    // entity must have them.
    template <typename... T>
    decltype(auto) get(entity e)
    {
        if constexpr (sizeof...(T) == 1u)
            return checked<T...>(e).get(e);
        else
            return std::forward_as_tuple(get<T>(e)...);
    }
    template <typename... T>
    decltype(auto) get(entity e) const
    {
        if constexpr (sizeof...(T) == 1u)
            return checked<const T...>(e).get(e);
        else
            return std::forward_as_tuple(get<T>(e)...);
    }

    // A pointer (null when absent) for one type, a tuple of pointers for several.
    template <typename... T>
    auto try_get(entity e)
    {
        if constexpr (sizeof...(T) == 1u)
            return try_get_one<T...>(*this, e);
        else
            return std::make_tuple(try_get<T>(e)...);
    }
    template <typename... T>
    auto try_get(entity e) const
    {
        if constexpr (sizeof...(T) == 1u)
            return try_get_one<T...>(*this, e);
        else
            return std::make_tuple(try_get<T>(e)...);
    }

    template <typename... T>
    bool all_of(entity e) const noexcept
    {
        return (has<T>(e) && ...);
    }
    template <typename... T>
    bool any_of(entity e) const noexcept
    {
        return (has<T>(e) || ...);
    }

    // Removes the components the entity has, in the order listed, each after
    // its destroy signal; returns how many it had.
    template <typename... T>
    size_type remove(entity e)
    {
        size_type removed = 0;
        ((removed += remove_one<T>(e)), ...);
        return removed;
    }

    // Like remove, but the entity must have every one of them.
    template <typename... T>
    void erase(entity e)
    {
        const auto erase_one = [this, e]<typename C>() {
            if (!has<C>(e))
                internal::fail("the entity has no such component", type_id<C>().name(), e);
            remove_one<C>(e);
        };
        (erase_one.template operator()<T>(), ...);
    }

    // With types: removes every component of those types. Without: removes
    // every component, storage by storage from the last created, then every entity.
    template <typename... T>
    void clear()
    {
        if constexpr (sizeof...(T) == 0u) {
            // Again while a listener left a component behind.
            for (bool left = true; left;) {
                for (size_type pos = pools_.size(); pos > 0u; --pos)
                    pools_[pos - 1u]->clear();
                left = false;
                for (const auto& pool : pools_)
                    left = left || !pool->empty();
            }
            while (entities_.in_use() > 0u)
                entities_.release(*entities_.begin());
        } else {
            (clear_one<T>(), ...);
        }
    }

    // The storage of T, created when missing; storage<entt::entity>() is the
    // registry's entity storage.
    template <typename T>
    auto& storage()
    {
        if constexpr (std::is_same_v<std::remove_const_t<T>, entity>)
            return entities_;
        else
            return assure<std::remove_const_t<T>>();
    }
    // Never creates: null when the storage does not exist.
    template <typename T>
    auto storage() const noexcept
    {
        if constexpr (std::is_same_v<std::remove_const_t<T>, entity>)
            return &entities_;
        else
            return find<const T>();
    }

    // A component storage by type id (type_id<T>().hash()); null when absent.
    sparse_set* storage(id_type id) noexcept { return index_.find(id); }
    const sparse_set* storage(id_type id) const noexcept { return index_.find(id); }

    // A view of a writable registry creates the storages it lacks, in the
    // order listed, so it sees components emplaced later; a view of a const
    // registry never creates and is empty while a storage is missing.
    // `const T` gives read-only components.
    template <typename... T>
    basic_view<storage_for<T>...> view()
    {
        return basic_view<storage_for<T>...>{&assure<std::remove_const_t<T>>()...};
    }
    template <typename... T>
    basic_view<const entt::storage<std::remove_const_t<T>>...> view() const
    {
        return basic_view<const entt::storage<std::remove_const_t<T>>...>{find<const T>()...};
    }

    // Signals of T's storage (created when missing).
    template <typename T>
    sink on_construct()
    {
        return sink{assure<T>().construct_};
    }
    template <typename T>
    sink on_update()
    {
        return sink{assure<T>().update_};
    }
    template <typename T>
    sink on_destroy()
    {
        return sink{assure<T>().destroy_};
    }

    context& ctx() noexcept { return ctx_; }
    const context& ctx() const noexcept { return ctx_; }

private:
    template <typename T>
    entt::storage<T>& assure()
    {
        static_assert(std::is_same_v<T, std::decay_t<T>>, "a component type is a plain object type");
        if (auto* pool = find<T>()) [[likely]]
            return *pool;
        return make_storage<T>();
    }

    // Out of line, so that assure inlines small.
    template <typename T>
    [[gnu::noinline]] entt::storage<T>& make_storage()
    {
        pools_.push_back(std::make_unique<entt::storage<T>>(*this));
        auto* pool = static_cast<entt::storage<T>*>(pools_.back().get());
        try {
            index_.insert(type_hash<T>::value(), pool);
        } catch (...) {
            pools_.pop_back();
            throw;
        }
        return *pool;
    }

    // The storage of T (const T: read-only), or null; never creates.
    template <typename T>
    storage_for<T>* find() const noexcept
    {
        return static_cast<entt::storage<std::remove_const_t<T>>*>(index_.find(type_hash<T>::value()));
    }

    template <typename T>
    storage_for<T>& checked(entity e) const
    {
        auto* pool = find<T>();
        if (!pool)
            internal::fail("the entity has no such component", type_id<T>().name(), e);
        return *pool;
    }

    template <typename T>
    bool has(entity e) const noexcept
    {
        const auto* pool = find<const T>();
        return pool && pool->contains(e);
    }

    template <typename T, typename Self>
    static auto try_get_one(Self& self, entity e) noexcept
    {
        using type = std::conditional_t<std::is_const_v<Self>, const T, T>;
        auto* pool = self.template find<type>();
        return pool && pool->contains(e) ? &pool->get(e) : nullptr;
    }

    template <typename T>
    bool remove_one(entity e)
    {
        auto* pool = find<T>();
        return pool && pool->remove(e);
    }

    template <typename T>
    void clear_one()
    {
        if (auto* pool = find<T>())
            pool->clear();
    }

    void rebind() noexcept
    {
        for (auto& pool : pools_)
            pool->owner_ = this;
    }

    context ctx_;
    entt::storage<entity> entities_;
    std::vector<std::unique_ptr<sparse_set>> pools_; // in creation order
    internal::pool_index index_;
};

using registry = basic_registry<entity>;

} // namespace entt
