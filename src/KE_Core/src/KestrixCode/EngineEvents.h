#pragma once
// Engine events and the process-wide interning of event names into ids.

#include <cstdint>
#include <string>

namespace KestrixCode {

// 0 for the empty name; otherwise the name's id, assigned on first sight and
// kept for the rest of the process. Safe from any thread.
uint32_t eventId(const std::string& name);
// The name interned under `id`; empty for 0 and ids not handed out.
std::string eventName(uint32_t id);

} // namespace KestrixCode
