#pragma once
// The plain values that prefab operations of the SceneSerializer hand back:
// what a synchronisation did, the records of a prefab payload, and how one
// placement differs from its prefab in structure. SceneSerializer names them
// as SceneSerializer::PrefabSyncReport, ::PrefabRecordIndex and ::PrefabStructure.

#include "Platform/UUID.h"

#include <entt/entity.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace KE {

// Counters of prefab synchronisation. A sync only adds to them; zero a report
// to start afresh.
struct PrefabSyncReport {
    uint64_t instances = 0;           // instances that got past the payload checks
    uint64_t componentsApplied = 0;   // components written (a changed name counts as one)
    uint64_t componentsRemoved = 0;   // components the prefab dropped, removed from entities
    uint64_t entitiesCreated = 0;     // entities created for records the prefab gained
    uint64_t overridesKept = 0;       // times an override protected a value
    uint64_t overridesAdopted = 0;    // overrides recorded while adopting an instance without bindings
    uint64_t entitiesRemoved = 0;     // entities destroyed (with their subtrees) for records the prefab lost
    uint64_t entitiesKeptAsAdded = 0; // entities of lost records kept because they were changed here
    uint64_t assetsUnresolved = 0;    // instances whose prefab had no payload
};

// The records of a prefab payload.
struct PrefabRecordIndex {
    struct Record {
        UUID uuid;                   // the record's key
        UUID parent;                 // nil when the record has no parent reference
        std::string name = "Entity"; // "name", or "Entity"
    };
    std::vector<Record> records; // records that are objects with a "uuid", in payload order
    bool valid = false;          // the payload decoded to an object with an "entities" array
};

// How a placement differs from its prefab in structure.
struct PrefabStructure {
    struct Removed {
        UUID record;
        std::string name;
    };
    std::vector<Removed> removed;    // records removed here, top of each removed branch, in record order
    std::vector<entt::entity> added; // entities added here, top of each added branch, in walk order
};

} // namespace KE
