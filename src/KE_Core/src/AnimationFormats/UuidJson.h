#pragma once
// The JSON form of a KE::UUID shared by the animation asset formats:
// {"hi": unsigned, "lo": unsigned}.

#include "Platform/UUID.h"

#include <nlohmann/json.hpp>

namespace KE::graph {

nlohmann::json uuidToJson(const UUID& id);

} // namespace KE::graph
