#pragma once
// Sequence evaluation: what a sequence asks of the world at one moment. The
// records here are what sequence players keep between frames.

#include <entt/entity.hpp>

#include <cstdint>

namespace KE {

struct SequenceEval {
    // An explicit binding of one slot to an entity; slot 0xFFFF entries are ignored.
    struct SlotOverride {
        uint16_t slot = 0;
        entt::entity entity = entt::null;
    };
};

} // namespace KE
