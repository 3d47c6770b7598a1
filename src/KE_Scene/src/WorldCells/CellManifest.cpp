// Reading the "cells" object of a split scene and the distance queries over
// its grid.

#include "KestrixScene/CellManifest.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace KE {
namespace {

using json = nlohmann::json;

int32_t saturateToInt32(double v)
{
    if (std::isnan(v))
        return 0;
    if (v <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (v >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(v);
}

int32_t integerAsInt32(const json& v)
{
    if (v.is_number_unsigned())
        return saturateToInt32(static_cast<double>(v.get<uint64_t>()));
    return saturateToInt32(static_cast<double>(v.get<int64_t>()));
}

// Present, integer and not negative; larger than 32 bits saturates.
uint32_t countOf(const json& entry, size_t at)
{
    if (entry.size() <= at || !entry[at].is_number_integer())
        return 0;
    if (entry[at].is_number_unsigned())
        return static_cast<uint32_t>(std::min<uint64_t>(entry[at].get<uint64_t>(), UINT32_MAX));
    const int64_t v = entry[at].get<int64_t>();
    return v < 0 ? 0u : static_cast<uint32_t>(std::min<int64_t>(v, UINT32_MAX));
}

float numberOr(const json& object, const char* key, float fallback)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number())
        return fallback;
    // Beyond float's range a narrowing cast is undefined: give the infinity of its sign.
    const double d = it->get<double>();
    if (std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
        return d > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
}

uint32_t slicesFor(uint32_t entities)
{
    if (entities <= 128)
        return 1;
    return static_cast<uint32_t>((static_cast<uint64_t>(entities) + 127) / 128 + 1);
}

} // namespace

std::vector<CellReach> reachesOf(const std::vector<CellAnchor>& anchors, float lookaheadSec)
{
    std::vector<CellReach> out;
    out.reserve(anchors.size());
    const double ahead = static_cast<double>(lookaheadSec);
    for (const CellAnchor& a : anchors) {
        CellReach r;
        r.position = a.position;
        r.ahead = a.position + glm::dvec3(a.velocity) * ahead;
        r.scale = a.scale > 0.0f ? static_cast<double>(a.scale) : 1.0;
        out.push_back(r);
    }
    return out;
}

bool CellManifest::parse(const std::string& text, CellManifest& out)
{
    out = CellManifest{};
    const json doc = json::parse(text, nullptr, false);
    if (!doc.is_object())
        return false;

    CellManifest m;
    m.cellSize = numberOr(doc, "cellSize", 0.0f);
    m.loadRadius = numberOr(doc, "loadRadius", m.cellSize);
    m.unloadRadius = numberOr(doc, "unloadRadius", m.loadRadius * 1.25f);
    if (m.unloadRadius < m.loadRadius)
        m.unloadRadius = m.loadRadius;
    m.lookaheadSec = numberOr(doc, "lookaheadSec", 2.0f);
    if (m.lookaheadSec < 0.0f)
        m.lookaheadSec = 0.0f;
    if (const auto v = doc.find("version"); v != doc.end() && v->is_number_integer())
        m.version = std::max(1, integerAsInt32(*v));
    if (const auto d = doc.find("dir"); d != doc.end() && d->is_string())
        m.dir = d->get<std::string>();

    if (!(m.cellSize > 0.0f) || !std::isfinite(m.cellSize) || m.dir.empty())
        return false;
    const auto list = doc.find("list");
    if (list == doc.end() || !list->is_array())
        return false;
    m.list.reserve(list->size());
    for (const json& entry : *list) {
        if (!entry.is_array() || entry.size() < 2 || !entry[0].is_number_integer() ||
            !entry[1].is_number_integer())
            return false;
        Cell c;
        c.x = integerAsInt32(entry[0]);
        c.y = integerAsInt32(entry[1]);
        c.entities = countOf(entry, 2);
        c.bodies = countOf(entry, 3);
        m.list.push_back(c);
    }
    out = std::move(m);
    return true;
}

std::string CellManifest::cellPath(int32_t x, int32_t y) const
{
    return dir + "/cell_" + std::to_string(x) + "_" + std::to_string(y) + ".kescene";
}

int32_t CellManifest::cellIndex(double coordinate, float cellSize)
{
    return saturateToInt32(std::floor(coordinate / static_cast<double>(cellSize)));
}

double CellManifest::distanceTo(const glm::dvec3& point, int32_t x, int32_t y) const
{
    const double size = static_cast<double>(cellSize);
    const double x0 = static_cast<double>(x) * size;
    const double x1 = x0 + size;
    const double z0 = static_cast<double>(y) * size;
    const double z1 = z0 + size;
    const double dx = std::max(std::max(0.0, x0 - point.x), point.x - x1);
    const double dz = std::max(std::max(0.0, z0 - point.z), point.z - z1);
    return std::sqrt(dx * dx + dz * dz);
}

double CellManifest::distanceTo(const std::vector<CellReach>& reaches, int32_t x, int32_t y) const
{
    double best = std::numeric_limits<double>::infinity();
    for (const CellReach& r : reaches) {
        const double d = std::min(distanceTo(r.position, x, y), distanceTo(r.ahead, x, y)) / r.scale;
        best = std::min(best, d);
    }
    return best;
}

double CellManifest::distanceTo(const std::vector<CellAnchor>& anchors, int32_t x, int32_t y) const
{
    return distanceTo(reachesOf(anchors, lookaheadSec), x, y);
}

std::vector<CellManifest::View> CellManifest::around(const std::vector<CellAnchor>& anchors,
                                                     double radius) const
{
    std::vector<View> rows;
    if (list.empty() || !(cellSize > 0.0f))
        return rows;
    const std::vector<CellReach> reaches = reachesOf(anchors, lookaheadSec);
    for (const Cell& c : list) {
        const double d = distanceTo(reaches, c.x, c.y);
        if (!(d <= radius))
            continue;
        View v;
        v.x = c.x;
        v.y = c.y;
        v.entities = c.entities;
        v.distance = d;
        v.band = d <= loadRadius ? 0 : (d <= unloadRadius ? 1 : 2);
        v.slices = slicesFor(c.entities);
        rows.push_back(v);
    }
    std::sort(rows.begin(), rows.end(), [](const View& a, const View& b) {
        if (a.distance != b.distance)
            return a.distance < b.distance;
        if (a.x != b.x)
            return a.x < b.x;
        return a.y < b.y;
    });
    return rows;
}

std::vector<CellManifest::View> CellManifest::around(const glm::dvec3& point, double radius) const
{
    CellAnchor anchor;
    anchor.position = point;
    return around(std::vector<CellAnchor>{anchor}, radius);
}

} // namespace KE
