#pragma once
// A run of bytes that someone else owns: how a message travels in parts (a
// header here, a body there) to or from the socket without being joined or
// split by a copy.

#include <cstddef>
#include <cstdint>

namespace KE::Net {

struct ByteSpan {
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// Room to receive into.
struct MutableByteSpan {
    uint8_t* data = nullptr;
    size_t size = 0;
};

} // namespace KE::Net
