#pragma once
// Reading the bytes of a cell file: JSON text when the first byte after
// leading blanks is "{", CBOR otherwise.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <vector>

namespace KE::cells {

inline constexpr size_t kParallelParseBytes = 1u << 20;

// The parsed document; not an object when the bytes hold no scene.
nlohmann::json parseCellDocument(const std::vector<uint8_t>& bytes);

} // namespace KE::cells
