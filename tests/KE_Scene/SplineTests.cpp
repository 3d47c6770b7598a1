#include "KestrixScene/Components/RopeTrailComponents.h"
#include "KestrixScene/Spline.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cmath>
#include <vector>

namespace {

using KE::spline::CatmullRomSpan;
using KE::spline::Curve;

void expectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The classic uniform Catmull-Rom polynomial, which centripetal knots reduce
// to when the control points are evenly spaced.
glm::vec3 uniformCatmullRom(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2,
                            const glm::vec3& p3, float u)
{
    return 0.5f * (2.0f * p1 + (p2 - p0) * u + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * u * u +
                   (3.0f * p1 - p0 - 3.0f * p2 + p3) * u * u * u);
}

TEST(SplineSpan, CentripetalSpansInterpolateAndDifferentiate)
{
    // Evenly spaced points: the centripetal span equals the uniform one.
    const glm::vec3 p0(0, 0, 0), p1(1, 0, 0), p2(1, 1, 0), p3(0, 1, 0);
    const CatmullRomSpan even(p0, p1, p2, p3);
    for (const float u : {0.0f, 0.3f, 0.5f, 1.0f})
        expectNear(even.at(u), uniformCatmullRom(p0, p1, p2, p3, u));

    // Uneven points: the derivative points along the curve.
    const CatmullRomSpan span({-2, 0, 0}, {0, 0, 0}, {3, 1, 0}, {3.5f, 4, 1});
    EXPECT_FALSE(span.degenerate);
    expectNear(span.at(0), {0, 0, 0});
    expectNear(span.at(1), {3, 1, 0});
    for (const float u : {0.1f, 0.5f, 0.9f}) {
        const glm::vec3 ahead = span.at(u + 1e-3f) - span.at(u - 1e-3f);
        expectNear(glm::normalize(span.derivative(u)), glm::normalize(ahead), 1e-3f);
    }

    // Coincident control points make the spans beside them straight.
    const Curve curve({{0, 0, 0}, {0, 0, 0}, {4, 2, 0}, {5, 5, 5}}, false);
    ASSERT_EQ(curve.spans.size(), 3u);
    EXPECT_TRUE(curve.spans[0].degenerate);
    EXPECT_TRUE(curve.spans[1].degenerate);
    expectNear(curve.spans[1].at(0.25f), {1, 0.5f, 0});
    EXPECT_EQ(curve.spans[1].derivative(0.7f), glm::vec3(4, 2, 0));
}

TEST(SplineCurve, OpenCurvesClampAndClosedCurvesWrap)
{
    const Curve twoPoints({{0, 0, 0}, {10, 0, 0}}, true);
    EXPECT_FALSE(twoPoints.closed);
    ASSERT_EQ(twoPoints.spans.size(), 1u);
    ASSERT_EQ(twoPoints.arcLengths.size(), 33u);
    EXPECT_NEAR(twoPoints.arcLengths.back(), 10.0f, 1e-4f);
    EXPECT_NEAR(twoPoints.paramAtLength(5), 0.5f, 1e-3f);
    EXPECT_EQ(twoPoints.paramAtLength(-3), 0.0f);
    EXPECT_EQ(twoPoints.paramAtLength(NAN), 0.0f);

    const Curve open({{0, 0, 0}, {1, 2, 0}, {3, 2, 1}, {4, 0, 0}}, false);
    EXPECT_EQ(open.position(-1), glm::vec3(0, 0, 0));
    EXPECT_EQ(open.position(3), glm::vec3(4, 0, 0));
    EXPECT_EQ(open.position(INFINITY), glm::vec3(0, 0, 0));
    EXPECT_NEAR(glm::length(open.tangent(1.3f)), 1.0f, 1e-5f);
    int span = -1;
    float local = -1;
    open.locate(2.5f, span, local);
    EXPECT_EQ(span, 2);
    EXPECT_FLOAT_EQ(local, 0.5f);

    SplineComponent square;
    square.points = {{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {0, 0, 4}};
    square.closed = true;
    const Curve loop(square);
    EXPECT_TRUE(loop.closed);
    EXPECT_EQ(loop.spans.size(), 4u);
    expectNear(loop.position(4.25f), loop.position(0.25f));
    expectNear(loop.position(-0.75f), loop.position(3.25f));
    const float total = loop.arcLengths.back();
    EXPECT_FLOAT_EQ(loop.paramAtLength(total + 1), loop.paramAtLength(1));
    // Lengths map back onto the curve: the point at half the length is half way round.
    expectNear(loop.position(loop.paramAtLength(total / 2)), {4, 0, 4}, 1e-2f);

    const Curve empty({}, false);
    EXPECT_EQ(empty.position(1), glm::vec3(0));
    EXPECT_EQ(empty.tangent(1), glm::vec3(0, 0, 1));
    EXPECT_EQ(empty.paramAtLength(1), 0.0f);
}

TEST(SplineCurve, FixedAndAdaptiveSampling)
{
    const Curve curved({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}, false);
    EXPECT_EQ(curved.sample(0), curved.points);
    const std::vector<glm::vec3> four = curved.sample(4);
    ASSERT_EQ(four.size(), 9u);
    expectNear(four[2], curved.spans[0].at(0.5f));
    EXPECT_EQ(four[4], glm::vec3(1, 1, 0));

    // Tolerance 0: every curved span is split to the limit; a straight one never.
    const Curve bent({{0.1f, 0.2f, 0.3f}, {1.3f, 2.1f, -0.7f}, {2.9f, 0.4f, 1.1f}}, false);
    EXPECT_EQ(bent.polyline(0).size(), 2u * 4096u + 1u);
    EXPECT_EQ(Curve({{0, 0, 0}, {1, 0, 0}, {3, 0, 0}}, false).polyline(0).size(), 3u);
    // A loose tolerance keeps few points, all on the curve.
    const std::vector<glm::vec3> loose = curved.polyline(0.05f);
    EXPECT_LT(loose.size(), 40u);
    EXPECT_GT(loose.size(), 4u);
    EXPECT_EQ(loose.front(), glm::vec3(0, 0, 0));
    EXPECT_EQ(loose.back(), glm::vec3(2, 0, 0));
}

TEST(SplinePolyline, ResamplingSpacesPointsEvenly)
{
    const std::vector<glm::vec3> sampled = KE::spline::sampleCatmullRom({{0, 0, 0}, {1, 3, 0}, {5, 3, 2}}, 8);
    ASSERT_EQ(sampled.size(), 17u);
    EXPECT_EQ(sampled.front(), glm::vec3(0, 0, 0));
    expectNear(sampled.back(), {5, 3, 2});

    // Every 2 units of the 10 along the bent line, round the corner too.
    const std::vector<glm::vec3> even = KE::spline::resampleByArcLength({{0, 0, 0}, {1, 0, 0}, {1, 9, 0}}, 6);
    ASSERT_EQ(even.size(), 6u);
    EXPECT_EQ(even[0], glm::vec3(0, 0, 0));
    for (int i = 1; i < 6; ++i)
        expectNear(even[i], {1, 2 * i - 1, 0});

    const std::vector<glm::vec3> stacked{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    EXPECT_EQ(KE::spline::resampleByArcLength(stacked, 5), stacked);
    EXPECT_EQ(KE::spline::resampleByArcLength({{0, 0, 0}, {1, 0, 0}}, 1).size(), 2u);
    EXPECT_EQ(KE::spline::sampleCatmullRom({{2, 2, 2}}, 4).size(), 1u);
}

TEST(SplineFrames, FramesAreOrthonormalAndMinimiseTwist)
{
    // A straight line keeps its first normal.
    const auto line = KE::spline::buildFrames({{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 0, 3}}, {0, 1, 0});
    ASSERT_EQ(line.size(), 4u);
    for (const auto& f : line)
        EXPECT_EQ(f.normal, line[0].normal);
    expectNear(line[0].normal, {0, 1, 0});
    EXPECT_FLOAT_EQ(line[3].distance, 3.0f);

    // A curve in the ground plane keeps its normal pointing up the whole way.
    std::vector<glm::vec3> arc;
    for (int i = 0; i <= 20; ++i)
        arc.push_back({std::cos(i * 0.2f) * 5, 0, std::sin(i * 0.2f) * 5});
    for (const auto& f : KE::spline::buildFrames(arc, {0, 1, 0})) {
        expectNear(f.normal, {0, 1, 0}, 1e-4f);
        expectNear(f.binormal, glm::cross(f.tangent, f.normal));
    }

    // A helix: the frames stay orthonormal.
    std::vector<glm::vec3> helix;
    for (int i = 0; i < 50; ++i)
        helix.push_back({std::cos(i * 0.3f), i * 0.1f, std::sin(i * 0.3f)});
    for (const auto& f : KE::spline::sampleSpline(helix, 4, {0, 0, 1})) {
        EXPECT_NEAR(glm::length(f.normal), 1.0f, 1e-4f);
        EXPECT_NEAR(glm::dot(f.normal, f.tangent), 0.0f, 1e-4f);
    }
    EXPECT_EQ(KE::spline::sampleSpline(helix, 4, {0, 0, 1}).size(), 49u * 4u + 1u);

    // A first segment without length takes the tangent of the first one that has it;
    // an up hint along the tangent still gives a normal across it.
    const auto stuttered = KE::spline::buildFrames({{0, 0, 0}, {0, 0, 0}, {0, 5, 0}, {0, 9, 0}}, {0, 1, 0});
    expectNear(stuttered[0].tangent, {0, 1, 0});
    EXPECT_NEAR(glm::dot(stuttered[0].normal, stuttered[0].tangent), 0.0f, 1e-6f);
    EXPECT_NEAR(glm::length(stuttered[0].normal), 1.0f, 1e-6f);
    EXPECT_TRUE(KE::spline::buildFrames({{1, 1, 1}}, {0, 1, 0}).empty());
}

} // namespace
