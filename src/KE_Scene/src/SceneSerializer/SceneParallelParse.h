#pragma once
// Parsing large scene documents in slices on the job pool. A fast scan finds
// the byte span of every element of the top-level "entities" array; runs of
// elements are parsed as documents of their own in parallel, the rest of the
// document (the skeleton) on the calling thread, and the results are joined
// in order. Whatever the input, the result equals a plain parse of it.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ThreadPool;

namespace KE::SceneSplit {

// [begin, end) of one element of the "entities" array inside the input.
struct Span {
    size_t begin = 0;
    size_t end = 0;
};

// Where the "entities" array lies and where its elements are. Found only when
// the document can be split: otherwise the scan gives false.
struct EntitiesLayout {
    size_t arrayBegin = 0; // the "[" or the CBOR array head
    size_t arrayEnd = 0;   // the byte after the array
    std::vector<Span> elements;
};

// Scans JSON text; false when the text cannot be split (it is then parsed whole).
bool scanTextEntities(const std::string& text, EntitiesLayout& out);
// Scans one CBOR item; false when the bytes cannot be split.
bool scanCborEntities(const std::vector<uint8_t>& bytes, EntitiesLayout& out);

inline constexpr size_t kNoItem = static_cast<size_t>(-1);
// The offset after the CBOR item at `offset`, or kNoItem when it cannot be
// measured (cut short, reserved or indefinite lengths, tags, nesting past 512).
size_t skipCborItem(const std::vector<uint8_t>& bytes, size_t offset, unsigned depth);

// The slice boundaries: indexes into the elements, starting with 0 and ending
// with the element count. Fewer than three entries means one slice.
std::vector<size_t> sliceBoundaries(const EntitiesLayout& layout, size_t sliceBytes, size_t workers);

// The split parses on a given pool; KE::parseSceneText and KE::parseSceneCbor
// use the global pool.
nlohmann::json parseText(ThreadPool& pool, const std::string& text, size_t sliceBytes, size_t* sliceCount);
nlohmann::json parseCbor(ThreadPool& pool, const std::vector<uint8_t>& bytes, size_t sliceBytes,
                         size_t* sliceCount);

} // namespace KE::SceneSplit
