#pragma once
// The root of a prefab instance: which prefab it comes from, which instance
// entity stands for which record of the prefab, and the values the instance
// keeps against the prefab.

#include "Platform/UUID.h"

#include <string>
#include <utility>
#include <vector>

struct PrefabInstanceComponent {
    // A prefab record and the instance entity that stands for it. A null or
    // dead `entityId` means the record was removed in this instance.
    struct Binding {
        KE::UUID templateId; // the record's "uuid" in the prefab payload
        KE::UUID entityId;
    };

    // A value the instance keeps. Always names the prefab-side record, never
    // the instance entity, so overrides follow the record across rebinding.
    struct Override {
        KE::UUID recordId;
        std::string component; // scene key, or "__name" for the entity's name
        std::string property;  // a key inside the component's object; empty = the whole component
    };

    KE::UUID asset;                  // null: the instance names no prefab
    std::vector<Binding> bindings;   // looked up linearly; the first match wins
    std::vector<Override> overrides; // no two equal in all three fields

    // A whole-component entry answers every property of that component.
    bool hasOverride(const KE::UUID& record, const std::string& componentKey,
                     const std::string& propertyKey) const
    {
        for (const Override& entry : overrides) {
            if (entry.recordId == record && entry.component == componentKey &&
                (entry.property.empty() || entry.property == propertyKey))
                return true;
        }
        return false;
    }

    // Appends the entry unless an equal one is listed; true when it was added.
    bool setOverride(const KE::UUID& record, std::string componentKey, std::string propertyKey)
    {
        for (const Override& entry : overrides) {
            if (entry.recordId == record && entry.component == componentKey && entry.property == propertyKey)
                return false;
        }
        overrides.push_back(Override{record, std::move(componentKey), std::move(propertyKey)});
        return true;
    }
};
