#pragma once
// The rows of a material's MTRL payload as the pack rewrite needs them: the
// path fields it resolves, the graph and parent it follows, and where each row
// ends so the rows it keeps can be copied byte for byte.

#include "ContentManager/KAssetFormat.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Kpak {

struct MaterialRows {
    static constexpr int kRowCount = 20; // rows before the approximation block

    int rowsRead = 0;                          // rows that fit, in order (0 to 20)
    std::array<uint64_t, kRowCount + 1> end{}; // end[i]: offset after row i; end[0] is 0

    std::string linkedPath;                // row 1
    std::vector<std::string> texturePaths; // row 2
    std::string fragmentSource;            // row 4
    std::string graphJson;                 // row 5
    std::vector<std::string> slotPaths;    // row 7
    std::vector<std::string> paramNames;   // row 8
    std::string parentPath;                // row 13
    std::vector<std::string> switchNames;  // row 15
    std::vector<uint8_t> switchValues;     // row 16
    std::string vertexSource;              // row 18
};

// Reads rows until one does not fit; the rows after it stay empty.
MaterialRows scanMaterialRows(KAsset::ByteView payload);

} // namespace Kpak
