#pragma once
// The streaming-cell manifest of a split scene: square cells of the X-Z plane
// (cell (x, y) spans X from x * cellSize and Z from y * cellSize, one
// cellSize wide), the cell file of each non-empty cell, and the distance
// queries that decide which cells an anchor (camera, player, pin) wants.
// Height (Y) never plays a part.

#include <glm/vec3.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace KE {

// A point cells stream around. A scale above zero multiplies its reach.
struct CellAnchor {
    glm::dvec3 position{0.0, 0.0, 0.0};   // world metres
    glm::vec3 velocity{0.0f, 0.0f, 0.0f}; // metres per second
    float scale = 1.0f;
};

// What one anchor reaches for a given look-ahead time.
struct CellReach {
    glm::dvec3 position{0.0, 0.0, 0.0};
    glm::dvec3 ahead{0.0, 0.0, 0.0}; // position + velocity * lookahead
    double scale = 1.0;              // the anchor's scale when above zero, else 1
};

// One reach per anchor, in anchor order.
std::vector<CellReach> reachesOf(const std::vector<CellAnchor>& anchors, float lookaheadSec);

struct CellManifest {
    struct Cell {
        int32_t x = 0;
        int32_t y = 0;
        uint32_t entities = 0; // records of the cell file, its root not counted
        uint32_t bodies = 0;   // records with a "rigidbody" or "collider" component
    };
    // One row of an `around` answer.
    struct View {
        int32_t x = 0;
        int32_t y = 0;
        uint32_t entities = 0;
        double distance = 0.0;
        uint8_t band = 0;    // 0 within loadRadius, 1 within unloadRadius, 2 beyond
        uint32_t slices = 1; // estimated build steps
    };

    int32_t version = 1;
    float cellSize = 0.0f;
    float loadRadius = 0.0f;
    float unloadRadius = 0.0f;
    float lookaheadSec = 2.0f;
    // Folder of the cell files, verbatim. The streamer and the merge refuse
    // one that is absolute or has a ".." segment (outside the project).
    std::string dir;
    std::vector<Cell> list; // cells that have a file, in manifest order

    // Reads the text of a "cells" object; on false `out` holds the defaults.
    // Logs nothing.
    static bool parse(const std::string& text, CellManifest& out);
    // dir + "/cell_<x>_<y>.kescene".
    std::string cellPath(int32_t x, int32_t y) const;
    // floor(coordinate / cellSize) in doubles, saturated to the int32 range.
    static int32_t cellIndex(double coordinate, float cellSize);

    // Distance of a point to the square of cell (x, y); 0 inside or on it.
    double distanceTo(const glm::dvec3& point, int32_t x, int32_t y) const;
    // The smallest reach-scaled distance of the cell to the anchors
    // (+infinity without anchors).
    double distanceTo(const std::vector<CellAnchor>& anchors, int32_t x, int32_t y) const;
    // The same over reaches already derived from the anchors.
    double distanceTo(const std::vector<CellReach>& reaches, int32_t x, int32_t y) const;

    // Cells of `list` within radius, nearest first (ties by x, then y).
    std::vector<View> around(const glm::dvec3& point, double radius) const;
    std::vector<View> around(const std::vector<CellAnchor>& anchors, double radius) const;
};

} // namespace KE
