#pragma once
// Curve mathematics: centripetal Catmull-Rom spans, curves through control
// points (evaluation, tangents, arc-length parameterisation, fixed and
// adaptive sampling), and free functions that turn a point list into an evenly
// spaced polyline with rotation-minimising frames. Pure computation on values;
// no shared state, callable from any thread.
//
// The curve parameter s counts spans: s = 2.5 is halfway through the third
// span. Span i runs from point i to point i + 1 with the neighbours on either
// side as outer control points; an open curve reflects its missing end points
// (P[-1] = 2 P0 - P1, P[n] = 2 P[n-1] - P[n-2]), a closed one wraps around.

#include <glm/vec3.hpp>

#include <vector>

struct SplineComponent;

namespace KE::spline {

// One span from p1 to p2 with knots t0 = 0, t1, t2, t3 spaced by the square
// root of the control point distances. Degenerate (a knot gap below 1e-6)
// spans are straight lines from p1 to p2.
struct CatmullRomSpan {
    glm::vec3 p0, p1, p2, p3;
    float t1 = 0.0f, t2 = 0.0f, t3 = 0.0f;
    bool degenerate = false;

    CatmullRomSpan(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2, const glm::vec3& p3);
    // u in [0, 1] runs from p1 to p2.
    glm::vec3 at(float u) const;
    // The derivative with respect to the knot parameter (only its direction
    // is meaningful); p2 - p1 on a degenerate span.
    glm::vec3 derivative(float u) const;
};

// A curve through control points. The members are filled by the constructor
// and read by the functions below; change them only by building a new curve.
struct Curve {
    std::vector<glm::vec3> points;
    bool closed = false; // never with fewer than three points
    std::vector<CatmullRomSpan> spans;
    // Cumulative length after every 1/32 of a span, with a leading 0; the
    // last entry is the curve's length. Empty without spans.
    std::vector<float> arcLengths;

    Curve(std::vector<glm::vec3> points, bool closed);
    explicit Curve(const SplineComponent& spline);

    // Span index and local parameter of s: wrapped on a closed curve, clamped
    // on an open one; a non-finite s counts as 0.
    void locate(float s, int& span, float& local) const;
    // The first point (the origin without points) when there are no spans.
    glm::vec3 position(float s) const;
    // Unit direction; (0, 0, 1) when nothing better exists.
    glm::vec3 tangent(float s) const;
    // The parameter at an arc length (wrapped on a closed curve, clamped on an
    // open one); 0 for a curve without length.
    float paramAtLength(float length) const;
    // The first point, then n points per span at equal parameter steps (n < 1 counts as 1).
    std::vector<glm::vec3> sample(int pointsPerSpan) const;
    // Splits each span until no test point strays more than `tolerance` from
    // its chord, at most 12 halvings deep (1 to 4096 segments per span).
    std::vector<glm::vec3> polyline(float tolerance) const;
};

// One sample of a framed polyline: unit tangent, normal and binormal
// (tangent × normal), and the arc length from the first sample.
struct Frame {
    glm::vec3 position;
    glm::vec3 tangent;
    glm::vec3 normal;
    glm::vec3 binormal;
    float distance = 0.0f;
};

// An open curve through the points: the first point, then n points per span
// ((count - 1) × n + 1 in all); fewer than two points are returned as given.
std::vector<glm::vec3> sampleCatmullRom(const std::vector<glm::vec3>& points, int samplesPerSpan);
// `count` points evenly spaced along the polyline, first and last kept.
std::vector<glm::vec3> resampleByArcLength(const std::vector<glm::vec3>& polyline, int count);
// One rotation-minimising frame per point (double reflection), the first
// normal as close to `up` as the tangent allows; none for fewer than two points.
std::vector<Frame> buildFrames(const std::vector<glm::vec3>& polyline, const glm::vec3& up);
// sampleCatmullRom, evenly resampled to as many points, then framed.
std::vector<Frame> sampleSpline(const std::vector<glm::vec3>& controlPoints, int samplesPerSpan,
                                const glm::vec3& up);

} // namespace KE::spline
