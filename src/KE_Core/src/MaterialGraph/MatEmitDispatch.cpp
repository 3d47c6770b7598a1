#include "MaterialGraph/MatEmit.h"

#include <array>

namespace KE {
namespace {

// Filled during static initialisation by each emitter family's own file and
// only read afterwards, so no lock is needed.
std::array<MatNodeEmitter, static_cast<size_t>(MatEmitterSlot::Count)>& emitterTable()
{
    static std::array<MatNodeEmitter, static_cast<size_t>(MatEmitterSlot::Count)> table{};
    return table;
}

} // namespace

bool registerMatEmitter(MatEmitterSlot slot, MatNodeEmitter emitter)
{
    if (slot >= MatEmitterSlot::Count)
        return false;
    emitterTable()[static_cast<size_t>(slot)] = emitter;
    return true;
}

MatNodeEmitter matEmitter(MatEmitterSlot slot)
{
    return slot < MatEmitterSlot::Count ? emitterTable()[static_cast<size_t>(slot)] : nullptr;
}

} // namespace KE
