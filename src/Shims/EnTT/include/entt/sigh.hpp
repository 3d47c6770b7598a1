#pragma once
// Component signals: listeners of (registry&, entity), called synchronously,
// the last connected first.

#include "entity.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace entt {

template <typename Entity>
class basic_registry;
using registry = basic_registry<entity>;

namespace internal {

// Listeners may take (registry&, entity), (registry&) or nothing, after the
// bound instance if there is one.
template <typename F, typename... Bound>
void invoke_listener(F&& f, registry& owner, entity e, Bound&... bound)
{
    if constexpr (std::is_invocable_v<F, Bound&..., registry&, entity>)
        std::invoke(f, bound..., owner, e);
    else if constexpr (std::is_invocable_v<F, Bound&..., registry&>)
        std::invoke(f, bound..., owner);
    else
        std::invoke(f, bound...);
}

} // namespace internal

class sigh {
public:
    void publish(registry& owner, entity e) const
    {
        // By position, so that a listener may connect or disconnect others.
        std::size_t pos = calls_.size();
        while (pos > 0u) {
            if (pos > calls_.size()) {
                pos = calls_.size();
                continue;
            }
            const call c = calls_[--pos];
            c.fn(c.instance, owner, e);
        }
    }
    bool empty() const noexcept { return calls_.empty(); }

private:
    friend class sink;
    using fn_type = void (*)(void*, registry&, entity);
    struct call {
        fn_type fn;
        void* instance;
    };
    std::vector<call> calls_;
};

// Connects listeners to one signal of one storage. A listener is known by its
// function and instance; connecting it again first removes the earlier connection.
class sink {
public:
    explicit sink(sigh& signal) noexcept : signal_(&signal) {}

    template <auto Candidate>
    void connect()
    {
        add(&free_call<Candidate>, nullptr);
    }
    // `instance` is an object or a pointer to it, passed to a member function
    // or as first argument of a free function.
    template <auto Candidate, typename Instance>
    void connect(Instance&& instance)
    {
        using type = bound_type<Instance>;
        add(&bound_call<Candidate, type>, address(instance));
    }

    template <auto Candidate>
    void disconnect()
    {
        drop(&free_call<Candidate>, nullptr);
    }
    template <auto Candidate, typename Instance>
    void disconnect(Instance&& instance)
    {
        using type = bound_type<Instance>;
        drop(&bound_call<Candidate, type>, address(instance));
    }
    // Every listener bound to the instance.
    template <typename Instance>
    void disconnect(Instance&& instance)
    {
        void* target = address(instance);
        std::erase_if(signal_->calls_, [target](const sigh::call& c) { return c.instance == target; });
    }

private:
    template <typename Instance>
    using bound_type = std::remove_pointer_t<std::remove_reference_t<Instance>>;

    template <typename Instance>
    static void* address(Instance& instance) noexcept
    {
        if constexpr (std::is_pointer_v<std::remove_cvref_t<Instance>>)
            return const_cast<void*>(static_cast<const void*>(instance));
        else
            return const_cast<void*>(static_cast<const void*>(std::addressof(instance)));
    }

    template <auto Candidate>
    static void free_call(void*, registry& owner, entity e)
    {
        internal::invoke_listener(Candidate, owner, e);
    }
    template <auto Candidate, typename Type>
    static void bound_call(void* instance, registry& owner, entity e)
    {
        internal::invoke_listener(Candidate, owner, e, *static_cast<Type*>(instance));
    }

    void add(sigh::fn_type fn, void* instance)
    {
        drop(fn, instance);
        signal_->calls_.push_back({fn, instance});
    }
    void drop(sigh::fn_type fn, void* instance)
    {
        std::erase_if(signal_->calls_,
                      [&](const sigh::call& c) { return c.fn == fn && c.instance == instance; });
    }

    sigh* signal_;
};

} // namespace entt
