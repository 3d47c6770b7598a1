#pragma once
// Engine events (lifecycle, widget element, application, network, level,
// physics and animation notifications), the built-in engine classes, and the
// process-wide interning of event names into ids.

#include <cstdint>
#include <string>
#include <vector>

#include "KestrixCode/KestrixCode.h"

namespace KestrixCode {

struct EngineEventDesc {
    const char* name;    // as Event nodes and documents spell it
    const char* handler; // the handler a compiled class overrides
    PinType argType;     // Exec: no payload
    bool perElement;     // an Event node may name a widget element for it
};

struct EngineClassMember {
    const char* label; // menu entry
    const char* api;   // engine-API function, "family.function"
    const char* reserved;
};

struct EngineClassDesc {
    const char* name;
    const char* base; // "" for the root
    std::vector<const char*> events;
    std::vector<EngineClassMember> members;
};

// The 62 engine events in table order (also the order of compiled handlers).
const std::vector<EngineEventDesc>& engineEvents();
// Exact, case-sensitive lookup; null when the name is not an engine event.
const EngineEventDesc* findEngineEvent(const std::string& name);

// Object, Entity, PlayerCharacter, PlayerController.
const std::vector<EngineClassDesc>& engineClasses();
// An empty name means "Object"; null for a name that is not an engine class.
const EngineClassDesc* findEngineClass(const std::string& name);
// True when equal (empty counts as "Object") or the base chain reaches the ancestor.
bool engineClassIsA(const std::string& className, const std::string& ancestor);
// Events and members contributed by every class from the root down; empty
// for an unknown class.
std::vector<const char*> engineClassEvents(const std::string& className);
std::vector<EngineClassMember> engineClassMembers(const std::string& className);

// 0 for the empty name; otherwise the name's id, assigned on first sight and
// kept for the rest of the process. Safe from any thread.
uint32_t eventId(const std::string& name);
// The name interned under `id`; empty for 0 and ids not handed out.
std::string eventName(uint32_t id);

} // namespace KestrixCode
