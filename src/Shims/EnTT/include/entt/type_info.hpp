#pragma once
// Type identifiers: a hash of the compiler's spelling of the type, so that the
// same type has the same id in every shared object of the process.

#include <cstdint>
#include <string_view>
#include <type_traits>

namespace entt {

using id_type = std::uint32_t;

namespace internal {

template <typename T>
constexpr std::string_view type_name_of() noexcept
{
    // GCC: "... [with T = Foo; ...]", Clang: "... [T = Foo]".
    constexpr std::string_view full = __PRETTY_FUNCTION__;
    constexpr auto first = full.find("T = ") + 4u;
    constexpr auto last = full.find_first_of(";]", first);
    return full.substr(first, last - first);
}

constexpr id_type fnv1a(std::string_view text) noexcept
{
    id_type hash = 2166136261u;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

} // namespace internal

template <typename T>
struct type_hash {
    static constexpr id_type value() noexcept
    {
        return internal::fnv1a(internal::type_name_of<std::remove_cvref_t<T>>());
    }
};

class type_info {
public:
    constexpr type_info(id_type hash, std::string_view name) noexcept : hash_(hash), name_(name) {}
    constexpr id_type hash() const noexcept { return hash_; }
    constexpr std::string_view name() const noexcept { return name_; }
    constexpr bool operator==(const type_info& other) const noexcept { return hash_ == other.hash_; }

private:
    id_type hash_;
    std::string_view name_;
};

template <typename T>
constexpr type_info type_id() noexcept
{
    using bare = std::remove_cvref_t<T>;
    return type_info{type_hash<bare>::value(), internal::type_name_of<bare>()};
}

} // namespace entt
