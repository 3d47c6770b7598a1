#pragma once
// Entity handles: 32 bits, a 20-bit index and a 12-bit version above it.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace entt {

enum class entity : std::uint32_t {};

namespace internal {

inline constexpr std::uint32_t index_mask = 0xFFFFFu;
inline constexpr std::uint32_t version_mask = 0xFFFu;
inline constexpr unsigned version_shift = 20u;

} // namespace internal

constexpr std::uint32_t to_integral(entity e) noexcept
{
    return static_cast<std::uint32_t>(e);
}

// The index part.
constexpr std::uint32_t to_entity(entity e) noexcept
{
    return to_integral(e) & internal::index_mask;
}

constexpr std::uint32_t to_version(entity e) noexcept
{
    return to_integral(e) >> internal::version_shift;
}

// The null entity: every index bit set. Any handle with that index compares
// equal to it, whatever its version.
struct null_t {
    constexpr operator entity() const noexcept { return entity{0xFFFFFFFFu}; }
    constexpr bool operator==(null_t) const noexcept { return true; }
    friend constexpr bool operator==(null_t, entity e) noexcept
    {
        return to_entity(e) == internal::index_mask;
    }
};

// A handle whose version bits are all set; no live entity ever carries it.
struct tombstone_t {
    constexpr operator entity() const noexcept { return entity{0xFFFFFFFFu}; }
    constexpr bool operator==(tombstone_t) const noexcept { return true; }
    friend constexpr bool operator==(tombstone_t, entity e) noexcept
    {
        return to_version(e) == internal::version_mask;
    }
};

inline constexpr null_t null{};
inline constexpr tombstone_t tombstone{};

namespace internal {

constexpr entity make_entity(std::uint32_t index, std::uint32_t version) noexcept
{
    return entity{(index & index_mask) | ((version & version_mask) << version_shift)};
}

// The handle a slot hands out after its entity died. The tombstone version is
// skipped, so a live entity never compares equal to the tombstone.
constexpr entity next_version(entity e) noexcept
{
    const std::uint32_t version = to_version(e) + 1u;
    return make_entity(to_entity(e), version == version_mask ? 0u : version);
}

// A broken precondition (a missing component, a dead entity) would otherwise
// read or write memory that is not there, so it stops the process loudly.
[[noreturn]] inline void fail(std::string_view what, std::string_view type, entity e) noexcept
{
    std::fprintf(stderr,
                 "Entity registry: %.*s (component '%.*s', entity index %u, version %u) — aborting.\n",
                 static_cast<int>(what.size()), what.data(), static_cast<int>(type.size()), type.data(),
                 static_cast<unsigned>(to_entity(e)), static_cast<unsigned>(to_version(e)));
    std::abort();
}

} // namespace internal

} // namespace entt
