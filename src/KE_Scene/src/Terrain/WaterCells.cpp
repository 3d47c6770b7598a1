// The run encoding of a landscape's water cells.

#include "KestrixScene/Terrain/WaterCells.h"

#include <algorithm>

namespace KE::water {

namespace {

constexpr uint32_t kMaxRes = 4096;

void appendRun(std::vector<uint8_t>& out, uint64_t length, uint16_t body, uint8_t coverage)
{
    while (length >= 0x80) {
        out.push_back(static_cast<uint8_t>(length | 0x80));
        length >>= 7;
    }
    out.push_back(static_cast<uint8_t>(length));
    out.push_back(static_cast<uint8_t>(body & 0xFF));
    out.push_back(static_cast<uint8_t>(body >> 8));
    out.push_back(coverage);
}

} // namespace

std::vector<uint8_t> encodeCells(const Field& field)
{
    std::vector<uint8_t> out;
    const uint64_t cells = static_cast<uint64_t>(field.res) * field.res;
    if (cells == 0 || field.coverage.size() != cells || field.bodyIds.size() != cells)
        return out;
    if (std::all_of(field.coverage.begin(), field.coverage.end(), [](uint8_t c) { return c == 0; }))
        return out;
    size_t start = 0;
    for (size_t i = 1; i <= cells; ++i) {
        if (i < cells && field.coverage[i] == field.coverage[start] &&
            field.bodyIds[i] == field.bodyIds[start])
            continue;
        appendRun(out, i - start, field.bodyIds[start], field.coverage[start]);
        start = i;
    }
    return out;
}

bool decodeCells(Field& field, const uint8_t* data, size_t size)
{
    field.coverage.clear();
    field.bodyIds.clear();
    if (field.res < 1 || field.res > kMaxRes || (!data && size != 0) || size == 0)
        return false;
    const size_t cells = static_cast<size_t>(field.res) * field.res;
    std::vector<uint8_t> coverage;
    std::vector<uint16_t> bodies;
    coverage.reserve(cells);
    bodies.reserve(cells);
    size_t at = 0;
    while (at < size) {
        uint64_t length = 0;
        int shift = 0;
        bool ended = false;
        for (int b = 0; b < 5 && at < size; ++b) {
            const uint8_t byte = data[at++];
            length |= static_cast<uint64_t>(byte & 0x7F) << shift;
            shift += 7;
            if (!(byte & 0x80)) {
                ended = true;
                break;
            }
        }
        if (!ended || length == 0 || size - at < 3)
            return false;
        const uint16_t body = static_cast<uint16_t>(data[at] | (data[at + 1] << 8));
        const uint8_t cover = data[at + 2];
        at += 3;
        if (length > cells - coverage.size())
            return false;
        coverage.insert(coverage.end(), static_cast<size_t>(length), cover);
        bodies.insert(bodies.end(), static_cast<size_t>(length), body);
    }
    if (coverage.size() != cells)
        return false;
    field.coverage = std::move(coverage);
    field.bodyIds = std::move(bodies);
    return true;
}

} // namespace KE::water
