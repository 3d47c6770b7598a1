#pragma once
// Replication settings and run-time network state of an entity.

#include "KestrixCode/KestrixCode.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// How an entity takes part in multiplayer replication.
struct NetworkComponent {
    bool replicates = true;
    uint32_t netId = 0;             // run time: 0 until the replication layer registers the entity
    uint32_t ownerConnection = 0;   // run time
    float relevanceRadius = 150.0f; // metres within which a player receives updates
    bool replicateTransform = true;
    float maxSpeed = 0.0f;         // ground-plane m/s accepted from a client; 0 = the movement's own limit
    float maxVerticalSpeed = 0.0f; // m/s; 0 = unlimited
};

// Replicated variables that scripts declared on the entity itself, in the
// order of their first declaration; names are unique. Lives only at run time.
struct ReplicatedVarsComponent {
    struct Entry {
        std::string name;
        KestrixCode::Value value;
        bool repNotify = false;
    };

    std::vector<Entry> entries;

    // Returns the entry's index. A name already declared keeps its value and
    // only takes the new notify flag.
    size_t declare(const std::string& name, const KestrixCode::Value& value, bool repNotify)
    {
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].name == name) {
                entries[i].repNotify = repNotify;
                return i;
            }
        }
        entries.push_back(Entry{name, value, repNotify});
        return entries.size() - 1;
    }
};
