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
        // Every id-keyed map of the engine hashes this way, so iteration
        // orders over such maps are the same wherever they are compared.
        return static_cast<std::size_t>(id.hi ^ (id.lo << 1));
    }
};
