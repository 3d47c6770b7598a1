#pragma once
// Splitting a scene into a base scene plus one cell file per non-empty grid
// cell, and merging the cells of a split scene back into one world.
//
// The split works on scene documents and touches no file: cell documents go
// to a caller-supplied writer under the paths of the manifest. The merge
// reads them back through a caller-supplied reader. Both change a world only
// once everything else succeeded and restore it from a snapshot when the new
// scene does not load.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class KestrixWorld;

namespace KE {

struct CellSplitOptions {
    float cellSize = 0.0f;     // above zero and finite
    float loadRadius = 0.0f;   // 0 or below: 1.5 x cellSize
    float unloadRadius = 0.0f; // 0 or below: 1.25 x load radius; else at least the load radius
    float lookaheadSec = 2.0f; // written into the manifest unchanged
    std::string dir;           // folder of the cell files: not empty, relative, without ".."
};

struct CellSplitResult {
    struct Cell {
        int32_t x = 0;
        int32_t y = 0;
        nlohmann::json document; // the whole cell file
        uint32_t entities = 0;   // records, the cell root not counted
        uint32_t bodies = 0;
    };
    nlohmann::json base;     // the base scene; null when the split was refused
    std::vector<Cell> cells; // manifest order: x, then y, ascending
    size_t movedEntities = 0;
    size_t linkedKept = 0;   // streamable groups kept in the base by links to base content
    size_t clusterCount = 0; // clusters of two or more groups
    std::string message;     // empty on success, else why nothing (or not all) happened
};

// (path, compact JSON text) -> whether the file was written.
using CellFileWriter = std::function<bool(const std::string& path, const std::string& text)>;
// (path, bytes out) -> whether the whole file was read.
using CellFileReader = std::function<bool(const std::string& path, std::vector<uint8_t>& bytes)>;

// Pure: reads the scene document, builds the base scene and the cell files.
CellSplitResult splitSceneIntoCells(const nlohmann::json& scene, const CellSplitOptions& options);

// Splits the scene open in the world, hands each cell file to the writer and
// reloads the world from the base scene. The world changes only when every
// cell file was written.
CellSplitResult splitWorldIntoCells(KestrixWorld& world, const CellSplitOptions& options,
                                    const CellFileWriter& writer);

// Reads every cell of the world's manifest, puts the cells' entities back
// where they came from and reloads the world from the merged scene. False
// leaves the world as it was, with the reason in `error`; a manifest folder
// that is absolute or has a ".." segment is refused (logged) before any read.
bool mergeCellsIntoWorld(KestrixWorld& world, const CellFileReader& reader, std::string* error = nullptr,
                         size_t* count = nullptr);

// A writer that resolves cell paths against `folder`, creates missing
// folders and replaces each file atomically ("<file>.tmp", then a rename).
CellFileWriter cellFileWriter(const std::filesystem::path& folder);
// A reader that resolves cell paths against `folder`.
CellFileReader cellFileReader(const std::filesystem::path& folder);

} // namespace KE
