#include "Platform/UUID.h"

#include <random>

namespace KE {

namespace {

// Each thread owns its generator, seeded on first use, so generate() never
// takes a lock and threads never share state.
struct ThreadGenerator {
    std::mt19937_64 engine;
    bool seeded = false;
};

thread_local ThreadGenerator t_generator;

constexpr char kHexDigits[] = "0123456789abcdef";

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void writeHalf(uint64_t value, char* out)
{
    for (int i = 15; i >= 0; --i) {
        out[i] = kHexDigits[value & 0xf];
        value >>= 4;
    }
}

std::optional<uint64_t> readHalf(std::string_view digits)
{
    uint64_t value = 0;
    for (char c : digits) {
        const int v = hexValue(c);
        if (v < 0)
            return std::nullopt;
        value = (value << 4) | static_cast<uint64_t>(v);
    }
    return value;
}

} // namespace

UUID UUID::generate()
{
    ThreadGenerator& gen = t_generator;
    if (!gen.seeded) {
        std::random_device device;
        gen.engine.seed(static_cast<std::mt19937_64::result_type>(device()));
        gen.seeded = true;
    }
    const uint64_t a = gen.engine();
    const uint64_t b = gen.engine();
    UUID id;
    id.hi = (a & ~0xf000ULL) | 0x4000ULL;       // version 4
    id.lo = (b & ~(3ULL << 62)) | (2ULL << 62); // variant 10
    return id;
}

std::string UUID::toString() const
{
    std::string text(32, '0');
    writeHalf(hi, text.data());
    writeHalf(lo, text.data() + 16);
    return text;
}

std::optional<UUID> UUID::fromString(std::string_view text)
{
    if (text.size() != 32)
        return std::nullopt;
    const auto hi = readHalf(text.substr(0, 16));
    const auto lo = readHalf(text.substr(16));
    if (!hi || !lo)
        return std::nullopt;
    return UUID{*hi, *lo};
}

} // namespace KE
