#include "KestrixScene/Spline.h"

#include "KestrixScene/Components/RopeTrailComponents.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace KE::spline {

namespace {

constexpr float kKnotEpsilon = 0.000001f;
constexpr int kArcStepsPerSpan = 32;
constexpr int kMaxRefineDepth = 12;

float lengthSquared(const glm::vec3& v)
{
    return glm::dot(v, v);
}

// The span of point list P from P[i] to P[i + 1]: wrapped on a closed list,
// with reflected end points on an open one.
CatmullRomSpan spanOf(const std::vector<glm::vec3>& p, size_t i, bool closed)
{
    const size_t n = p.size();
    if (closed)
        return CatmullRomSpan(p[(i + n - 1) % n], p[i], p[(i + 1) % n], p[(i + 2) % n]);
    const glm::vec3 before = i == 0 ? 2.0f * p[0] - p[1] : p[i - 1];
    const glm::vec3 after = i + 2 >= n ? 2.0f * p[n - 1] - p[n - 2] : p[i + 2];
    return CatmullRomSpan(before, p[i], p[i + 1], after);
}

// Distance from q to the segment a-b (to a when the segment has no length).
// Measured across the segment, so points on an axis-aligned line are exactly 0 away.
float distanceToSegment(const glm::vec3& q, const glm::vec3& a, const glm::vec3& b)
{
    const glm::vec3 d = b - a;
    const float dd = lengthSquared(d);
    if (dd == 0.0f)
        return glm::length(q - a);
    const float t = glm::dot(q - a, d) / dd;
    if (t <= 0.0f)
        return glm::length(q - a);
    if (t >= 1.0f)
        return glm::length(q - b);
    return glm::length(glm::cross(q - a, d)) / std::sqrt(dd);
}

void refine(const CatmullRomSpan& span, float ua, const glm::vec3& pa, float ub, const glm::vec3& pb,
            int depth, float tolerance, std::vector<glm::vec3>& out)
{
    if (depth < kMaxRefineDepth) {
        const float tests[3] = {0.75f * ua + 0.25f * ub, 0.5f * ua + 0.5f * ub, 0.25f * ua + 0.75f * ub};
        for (const float u : tests) {
            if (distanceToSegment(span.at(u), pa, pb) > tolerance) {
                const float um = (ua + ub) * 0.5f;
                const glm::vec3 pm = span.at(um);
                refine(span, ua, pa, um, pm, depth + 1, tolerance, out);
                refine(span, um, pm, ub, pb, depth + 1, tolerance, out);
                return;
            }
        }
    }
    out.push_back(pb);
}

// A unit vector across t, as close to `hint` as possible.
glm::vec3 perpendicularTo(const glm::vec3& t, const glm::vec3& hint)
{
    const glm::vec3 h = lengthSquared(hint) > 1e-12f ? glm::normalize(hint) : glm::vec3(0, 1, 0);
    glm::vec3 p = h - glm::dot(t, h) * t;
    if (lengthSquared(p) <= 1e-8f) {
        const glm::vec3 a = glm::abs(t);
        glm::vec3 axis(0, 0, 1);
        if (a.x <= a.y && a.x <= a.z)
            axis = glm::vec3(1, 0, 0);
        else if (a.y <= a.z)
            axis = glm::vec3(0, 1, 0);
        p = axis - glm::dot(axis, t) * t;
    }
    return glm::normalize(p);
}

} // namespace

CatmullRomSpan::CatmullRomSpan(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d)
    : p0(a), p1(b), p2(c), p3(d)
{
    t1 = std::sqrt(glm::length(p1 - p0));
    t2 = t1 + std::sqrt(glm::length(p2 - p1));
    t3 = t2 + std::sqrt(glm::length(p3 - p2));
    degenerate = t1 < kKnotEpsilon || t2 - t1 < kKnotEpsilon || t3 - t2 < kKnotEpsilon;
}

glm::vec3 CatmullRomSpan::at(float u) const
{
    if (degenerate)
        return (1.0f - u) * p1 + u * p2;
    const float t = t1 + u * (t2 - t1);
    const glm::vec3 a1 = ((t1 - t) * p0 + t * p1) / t1;
    const glm::vec3 a2 = ((t2 - t) * p1 + (t - t1) * p2) / (t2 - t1);
    const glm::vec3 a3 = ((t3 - t) * p2 + (t - t2) * p3) / (t3 - t2);
    const glm::vec3 b1 = ((t2 - t) * a1 + t * a2) / t2;
    const glm::vec3 b2 = ((t3 - t) * a2 + (t - t1) * a3) / (t3 - t1);
    return ((t2 - t) * b1 + (t - t1) * b2) / (t2 - t1);
}

glm::vec3 CatmullRomSpan::derivative(float u) const
{
    if (degenerate)
        return p2 - p1;
    const float t = t1 + u * (t2 - t1);
    const glm::vec3 a1 = ((t1 - t) * p0 + t * p1) / t1;
    const glm::vec3 a2 = ((t2 - t) * p1 + (t - t1) * p2) / (t2 - t1);
    const glm::vec3 a3 = ((t3 - t) * p2 + (t - t2) * p3) / (t3 - t2);
    const glm::vec3 da1 = (p1 - p0) / t1;
    const glm::vec3 da2 = (p2 - p1) / (t2 - t1);
    const glm::vec3 da3 = (p3 - p2) / (t3 - t2);
    const glm::vec3 b1 = ((t2 - t) * a1 + t * a2) / t2;
    const glm::vec3 b2 = ((t3 - t) * a2 + (t - t1) * a3) / (t3 - t1);
    const glm::vec3 db1 = (a2 - a1) / t2 + ((t2 - t) * da1 + t * da2) / t2;
    const glm::vec3 db2 = (a3 - a2) / (t3 - t1) + ((t3 - t) * da2 + (t - t1) * da3) / (t3 - t1);
    return (b2 - b1) / (t2 - t1) + ((t2 - t) * db1 + (t - t1) * db2) / (t2 - t1);
}

Curve::Curve(std::vector<glm::vec3> controlPoints, bool closedCurve)
    : points(std::move(controlPoints)), closed(closedCurve && points.size() >= 3)
{
    const size_t n = points.size();
    if (n < 2)
        return;
    const size_t spanCount = closed ? n : n - 1;
    spans.reserve(spanCount);
    for (size_t i = 0; i < spanCount; ++i)
        spans.push_back(spanOf(points, i, closed));

    arcLengths.reserve(spanCount * kArcStepsPerSpan + 1);
    arcLengths.push_back(0.0f);
    double total = 0.0;
    for (const CatmullRomSpan& span : spans) {
        glm::vec3 previous = span.p1;
        for (int step = 1; step <= kArcStepsPerSpan; ++step) {
            const glm::vec3 p =
                step == kArcStepsPerSpan ? span.p2 : span.at(static_cast<float>(step) / kArcStepsPerSpan);
            total += static_cast<double>(glm::length(p - previous));
            arcLengths.push_back(static_cast<float>(total));
            previous = p;
        }
    }
}

Curve::Curve(const SplineComponent& spline) : Curve(spline.points, spline.closed)
{
}

void Curve::locate(float s, int& span, float& local) const
{
    const float count = static_cast<float>(spans.size());
    if (!std::isfinite(s))
        s = 0.0f;
    if (closed) {
        s = std::fmod(s, count);
        if (s < 0.0f)
            s += count;
    } else {
        s = std::clamp(s, 0.0f, count);
    }
    const int last = std::max(static_cast<int>(spans.size()) - 1, 0);
    span = std::clamp(static_cast<int>(std::floor(s)), 0, last);
    local = std::clamp(s - static_cast<float>(span), 0.0f, 1.0f);
}

glm::vec3 Curve::position(float s) const
{
    if (spans.empty())
        return points.empty() ? glm::vec3(0.0f) : points.front();
    int index = 0;
    float local = 0.0f;
    locate(s, index, local);
    const CatmullRomSpan& span = spans[static_cast<size_t>(index)];
    if (local <= 0.0f)
        return span.p1;
    if (local >= 1.0f)
        return span.p2;
    return span.at(local);
}

glm::vec3 Curve::tangent(float s) const
{
    if (spans.empty())
        return glm::vec3(0, 0, 1);
    int index = 0;
    float local = 0.0f;
    locate(s, index, local);
    const CatmullRomSpan& span = spans[static_cast<size_t>(index)];
    const glm::vec3 d = span.derivative(local);
    if (lengthSquared(d) > 1e-12f)
        return glm::normalize(d);
    const glm::vec3 chord = span.p3 - span.p0;
    if (lengthSquared(chord) > 1e-12f)
        return glm::normalize(chord);
    return glm::vec3(0, 0, 1);
}

float Curve::paramAtLength(float length) const
{
    if (arcLengths.empty() || spans.empty())
        return 0.0f;
    const float total = arcLengths.back();
    if (total <= 0.000001f)
        return 0.0f;
    float l = std::isfinite(length) ? length : 0.0f;
    if (closed) {
        l = std::fmod(l, total);
        if (l < 0.0f)
            l += total;
    } else {
        l = std::clamp(l, 0.0f, total);
    }
    const size_t entries = arcLengths.size();
    size_t k =
        static_cast<size_t>(std::upper_bound(arcLengths.begin(), arcLengths.end(), l) - arcLengths.begin());
    k = std::clamp<size_t>(k, 1, entries - 1);
    const float a = arcLengths[k - 1];
    const float b = arcLengths[k];
    const float f = a < b ? std::min(std::max((l - a) / (b - a), 0.0f), 1.0f) : 0.0f;
    return (static_cast<float>(k - 1) + f) / kArcStepsPerSpan;
}

std::vector<glm::vec3> Curve::sample(int pointsPerSpan) const
{
    if (spans.empty())
        return points;
    const int n = std::max(pointsPerSpan, 1);
    std::vector<glm::vec3> out;
    out.reserve(1 + static_cast<size_t>(n) * spans.size());
    out.push_back(points.front());
    for (const CatmullRomSpan& span : spans) {
        for (int j = 1; j < n; ++j)
            out.push_back(span.at(static_cast<float>(j) / static_cast<float>(n)));
        out.push_back(span.p2);
    }
    return out;
}

std::vector<glm::vec3> Curve::polyline(float tolerance) const
{
    if (spans.empty())
        return points;
    const float tol = std::max(tolerance, 0.0f);
    std::vector<glm::vec3> out{points.front()};
    for (const CatmullRomSpan& span : spans)
        refine(span, 0.0f, span.p1, 1.0f, span.p2, 0, tol, out);
    return out;
}

std::vector<glm::vec3> sampleCatmullRom(const std::vector<glm::vec3>& points, int samplesPerSpan)
{
    if (points.size() < 2)
        return points;
    const int n = std::max(samplesPerSpan, 1);
    std::vector<glm::vec3> out;
    out.reserve((points.size() - 1) * static_cast<size_t>(n) + 1);
    out.push_back(points.front());
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const CatmullRomSpan span = spanOf(points, i, false);
        for (int j = 1; j <= n; ++j)
            out.push_back(span.at(static_cast<float>(j) / static_cast<float>(n)));
    }
    return out;
}

std::vector<glm::vec3> resampleByArcLength(const std::vector<glm::vec3>& polyline, int count)
{
    if (count < 2 || polyline.size() < 2)
        return polyline;
    const size_t n = polyline.size();
    std::vector<double> cumulative(n, 0.0);
    for (size_t i = 1; i < n; ++i)
        cumulative[i] = cumulative[i - 1] + static_cast<double>(glm::length(polyline[i] - polyline[i - 1]));
    const double total = cumulative.back();
    if (total <= 0.000001)
        return polyline;

    std::vector<glm::vec3> out;
    out.reserve(static_cast<size_t>(count));
    out.push_back(polyline.front());
    size_t segment = 0; // segment i runs from point i to point i + 1
    for (int k = 1; k <= count - 2; ++k) {
        const double target = total * k / (count - 1);
        while (segment + 2 < n && cumulative[segment + 1] < target)
            ++segment;
        const double length = cumulative[segment + 1] - cumulative[segment];
        const float f =
            length < 0.000001 ? 0.0f : static_cast<float>((target - cumulative[segment]) / length);
        out.push_back(polyline[segment] + f * (polyline[segment + 1] - polyline[segment]));
    }
    out.push_back(polyline.back());
    return out;
}

std::vector<Frame> buildFrames(const std::vector<glm::vec3>& p, const glm::vec3& up)
{
    const size_t n = p.size();
    if (n < 2)
        return {};

    std::vector<glm::vec3> tangents(n);
    glm::vec3 previous(0, 0, 1);
    for (size_t i = 0; i < n; ++i) {
        const glm::vec3 d = i == 0 ? p[1] - p[0] : i + 1 == n ? p[i] - p[i - 1] : p[i + 1] - p[i - 1];
        tangents[i] = lengthSquared(d) > 1e-12f ? glm::normalize(d) : previous;
        previous = tangents[i];
    }
    if (lengthSquared(p[1] - p[0]) <= 1e-12f) {
        for (size_t i = 1; i + 1 < n; ++i) {
            if (lengthSquared(p[i + 1] - p[i]) > 1e-12f) {
                tangents[0] = tangents[i + 1];
                break;
            }
        }
    }

    std::vector<Frame> frames(n);
    frames[0].position = p[0];
    frames[0].tangent = tangents[0];
    frames[0].normal = perpendicularTo(tangents[0], up);
    frames[0].binormal = glm::cross(tangents[0], frames[0].normal);
    frames[0].distance = 0.0f;
    for (size_t i = 1; i < n; ++i) {
        const Frame& last = frames[i - 1];
        const glm::vec3& t = tangents[i];
        const glm::vec3 v1 = p[i] - p[i - 1];
        const float c1 = glm::dot(v1, v1);
        glm::vec3 r = last.normal;
        if (c1 > 1e-12f) {
            const glm::vec3 rL = last.normal - (2.0f / c1) * glm::dot(v1, last.normal) * v1;
            const glm::vec3 tL = last.tangent - (2.0f / c1) * glm::dot(v1, last.tangent) * v1;
            const glm::vec3 v2 = t - tL;
            const float c2 = glm::dot(v2, v2);
            r = c2 > 1e-12f ? rL - (2.0f / c2) * glm::dot(v2, rL) * v2 : rL;
        }
        r -= glm::dot(r, t) * t;
        r = lengthSquared(r) > 1e-10f ? glm::normalize(r) : perpendicularTo(t, last.normal);
        Frame& frame = frames[i];
        frame.position = p[i];
        frame.tangent = t;
        frame.normal = r;
        frame.binormal = glm::cross(t, r);
        frame.distance = last.distance + std::sqrt(c1);
    }
    return frames;
}

std::vector<Frame> sampleSpline(const std::vector<glm::vec3>& controlPoints, int samplesPerSpan,
                                const glm::vec3& up)
{
    if (controlPoints.size() < 2)
        return {};
    const std::vector<glm::vec3> sampled = sampleCatmullRom(controlPoints, samplesPerSpan);
    return buildFrames(resampleByArcLength(sampled, static_cast<int>(sampled.size())), up);
}

} // namespace KE::spline
