#include "AnimationFormats/UuidJson.h"

namespace KE::graph {

nlohmann::json uuidToJson(const UUID& id)
{
    // Both halves as unsigned numbers, so a half at or above 2^63 stays positive.
    return nlohmann::json{{"hi", id.hi}, {"lo", id.lo}};
}

} // namespace KE::graph
