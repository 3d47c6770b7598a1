#pragma once
// The registry's context: at most one object of each type, for per-registry
// state that belongs to no entity.

#include "type_info.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace entt {

class context {
    struct holder_base {
        virtual ~holder_base() = default;
    };
    template <typename T>
    struct holder final : holder_base {
        template <typename... Args>
        explicit holder(Args&&... args) : value(std::forward<Args>(args)...)
        {
        }
        T value;
    };

public:
    // The object of type T, made from `args` when there is none yet; an
    // existing object is returned as it is.
    template <typename T, typename... Args>
    T& emplace(Args&&... args)
    {
        using type = std::remove_cvref_t<T>;
        if (type* found = find<type>())
            return *found;
        auto made = std::make_unique<holder<type>>(std::forward<Args>(args)...);
        type& value = made->value;
        data_.emplace(type_hash<type>::value(), std::move(made));
        return value;
    }

    template <typename T>
    std::remove_cvref_t<T>& insert_or_assign(T&& value)
    {
        using type = std::remove_cvref_t<T>;
        if (type* found = find<type>())
            return *found = std::forward<T>(value);
        return emplace<type>(std::forward<T>(value));
    }

    template <typename T>
    bool erase()
    {
        return data_.erase(type_hash<T>::value()) != 0u;
    }

    template <typename T>
    T* find() noexcept
    {
        const auto it = data_.find(type_hash<T>::value());
        return it == data_.end() ? nullptr : &static_cast<holder<std::remove_cvref_t<T>>&>(*it->second).value;
    }
    template <typename T>
    const T* find() const noexcept
    {
        const auto it = data_.find(type_hash<T>::value());
        return it == data_.end() ? nullptr
                                 : &static_cast<const holder<std::remove_cvref_t<T>>&>(*it->second).value;
    }

    template <typename T>
    bool contains() const noexcept
    {
        return data_.find(type_hash<T>::value()) != data_.end();
    }

    // The object must exist.
    template <typename T>
    T& get()
    {
        T* found = find<T>();
        if (!found)
            missing(type_id<T>().name());
        return *found;
    }
    template <typename T>
    const T& get() const
    {
        const T* found = find<T>();
        if (!found)
            missing(type_id<T>().name());
        return *found;
    }

private:
    [[noreturn]] static void missing(std::string_view name) noexcept
    {
        std::fprintf(stderr, "Entity registry: the context holds no '%.*s' — aborting.\n",
                     static_cast<int>(name.size()), name.data());
        std::abort();
    }

    std::unordered_map<id_type, std::unique_ptr<holder_base>> data_;
};

} // namespace entt
