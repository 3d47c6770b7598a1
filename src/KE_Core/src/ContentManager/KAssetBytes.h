#pragma once
// Little-endian loads and stores of the container's fixed-width values.
// Internal to the container code.

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace KAsset::detail {

template <class T>
inline void storeLE(uint8_t* dst, T value)
{
    static_assert(std::is_trivially_copyable_v<T>);
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(dst, &value, sizeof(T));
    } else {
        uint8_t raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        for (size_t i = 0; i < sizeof(T); ++i)
            dst[i] = raw[sizeof(T) - 1 - i];
    }
}

template <class T>
inline T loadLE(const uint8_t* src)
{
    static_assert(std::is_trivially_copyable_v<T>);
    T value;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&value, src, sizeof(T));
    } else {
        uint8_t raw[sizeof(T)];
        for (size_t i = 0; i < sizeof(T); ++i)
            raw[i] = src[sizeof(T) - 1 - i];
        std::memcpy(&value, raw, sizeof(T));
    }
    return value;
}

} // namespace KAsset::detail
