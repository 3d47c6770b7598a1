#pragma once
// One foliage layer's stored form, shared by the "foliage" component codec
// and by the landscape tools that copy layers. `visibleKey` names the key of
// the layer's visibility: "visible" inside "layers", "layerVisible" in the
// single-layer form where "visible" belongs to the component.

#include "KestrixScene/Components/FoliageComponents.h"

#include <nlohmann/json.hpp>

nlohmann::json foliageLayerToJson(const FoliageLayer& layer, const char* visibleKey);
// Throws nlohmann::json::type_error for values of the wrong type; shapes
// that do not fit are skipped and numbers out of range clamped.
FoliageLayer foliageLayerFromJson(const nlohmann::json& in, const char* visibleKey);
