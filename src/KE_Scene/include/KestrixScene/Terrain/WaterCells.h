#pragma once
// The stored form of a landscape's water grid and the repair of water read
// from a file.
//
// Cell runs: consecutive cells (in entry order) with the same coverage byte
// and body id form one run of an unsigned varint length (7 bits per byte,
// lowest group first, never 0, at most five bytes), the body id as two
// little-endian bytes and the coverage byte.

#include "KestrixScene/Components/TerrainWater.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct TerrainComponent;

namespace KE::water {

// The runs of the grid; empty when `res` is 0, the lists do not hold res²
// entries or no cell has a non-zero coverage byte.
std::vector<uint8_t> encodeCells(const Field& field);
// Empties both lists, then fills them from the runs for a grid of `res` (1 to
// 4096) cells per side. False, with both lists empty, for any other size,
// empty or truncated input, a zero or over-long run length, runs that pass
// the end of the grid or do not cover it exactly.
bool decodeCells(Field& field, const uint8_t* data, size_t size);
// Brings water read from a file into its ranges: grid size, settings, bodies
// (dropping those without a usable id or level and duplicates), lake and
// brush ground patches that do not fit the height grid, cells of missing
// bodies; recounts the next id and marks present water for a rebuild.
void sanitize(TerrainComponent& terrain);

} // namespace KE::water
