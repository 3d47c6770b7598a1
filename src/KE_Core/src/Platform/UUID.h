#pragma once
// KE::UUID — the 128-bit identifier of assets, scenes, entities and most other
// persistent objects. The all-zero value means "no identifier".

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace KE {

struct UUID {
    uint64_t hi = 0;
    uint64_t lo = 0;

    // A random version-4 identifier (RFC 4122 variant) from this thread's own
    // generator: no lock, and never the all-zero value.
    static UUID generate();

    constexpr bool isNull() const { return hi == 0 && lo == 0; }
    constexpr bool isValid() const { return !isNull(); }

    // 32 lower-case hexadecimal digits, `hi` first, each half zero-padded.
    std::string toString() const;
    // Exactly 32 hexadecimal digits (either case), `hi` first; anything else
    // gives nothing.
    static std::optional<UUID> fromString(std::string_view text);

    friend constexpr bool operator==(const UUID&, const UUID&) = default;
    friend constexpr auto operator<=>(const UUID&, const UUID&) = default;
};

} // namespace KE

template <>
struct std::hash<KE::UUID> {
    std::size_t operator()(const KE::UUID& id) const noexcept
    {
        // Mix both halves so hand-made ids such as {0, 1} and {1, 0} differ.
        uint64_t h = id.hi * 0x9e3779b97f4a7c15ULL;
        h ^= id.lo + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        return static_cast<std::size_t>(h);
    }
};
