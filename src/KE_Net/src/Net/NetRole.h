#pragma once

#include <cstdint>

namespace KE::Net {

// The role of one end of a session. The value 2 also marks an end with
// authority (the relay fan-out treats it like Host).
enum class NetRole : uint8_t { Client = 1, Host = 3 };

} // namespace KE::Net
