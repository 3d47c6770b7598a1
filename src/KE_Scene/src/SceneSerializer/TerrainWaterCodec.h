#pragma once
// The water keys inside a "terrain" object: written after the terrain's own
// keys and read after them, followed by the water repair.

#include <nlohmann/json.hpp>

struct TerrainComponent;

void writeTerrainWater(const TerrainComponent& terrain, nlohmann::json& out);
// Throws nlohmann::json::type_error only for a non-numeric "waterRes" or
// "waterNextId" and for non-number elements of a two-element "sourceSpline";
// every other malformed piece is skipped where it stands.
void readTerrainWater(const nlohmann::json& in, TerrainComponent& terrain);
