#pragma once
// Run-time network state of an entity.

#include "KestrixCode/KestrixCode.h"

#include <cstddef>
#include <string>
#include <vector>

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
