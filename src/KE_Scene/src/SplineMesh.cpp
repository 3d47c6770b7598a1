#include "KestrixScene/SplineMesh.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace KE::spline {

namespace {

void addVertex(MeshData& mesh, const glm::vec3& position, const glm::vec3& normal, const glm::vec2& uv)
{
    mesh.positions.push_back(position);
    mesh.normals.push_back(normal);
    mesh.uvs.push_back(uv);
    mesh.boundsMin = glm::min(mesh.boundsMin, position);
    mesh.boundsMax = glm::max(mesh.boundsMax, position);
}

void addTriangle(MeshData& mesh, uint32_t a, uint32_t b, uint32_t c)
{
    mesh.indices.insert(mesh.indices.end(), {a, b, c});
}

} // namespace

MeshData buildTube(const std::vector<Frame>& frames, const TubeParams& params)
{
    MeshData mesh;
    if (frames.size() < 2)
        return mesh;
    const uint32_t segments = params.radialSegments < 4 ? 3u : static_cast<uint32_t>(params.radialSegments);
    const uint32_t ring = segments + 1;
    mesh.positions.reserve(frames.size() * ring);
    mesh.normals.reserve(frames.size() * ring);
    mesh.uvs.reserve(frames.size() * ring);
    mesh.indices.reserve(6 * static_cast<size_t>(segments) * (frames.size() - 1));
    const float radius = std::max(params.radius, 0.0f);
    const float total = frames.back().distance;

    constexpr float kTwoPi = 6.28318530718f;
    for (const Frame& frame : frames) {
        float v = 0.0f;
        if (params.uvTileLength > 0.0f)
            v = frame.distance / params.uvTileLength;
        else if (total > 0.000001f)
            v = frame.distance / total;
        for (uint32_t i = 0; i <= segments; ++i) {
            const float angle = kTwoPi * static_cast<float>(i) / static_cast<float>(segments);
            const glm::vec3 d = frame.normal * std::cos(angle) + frame.binormal * std::sin(angle);
            addVertex(mesh, frame.position + d * radius, d,
                      glm::vec2(static_cast<float>(i) / static_cast<float>(segments), v));
        }
    }
    for (uint32_t k = 0; k + 1 < frames.size(); ++k) {
        for (uint32_t j = 0; j < segments; ++j) {
            const uint32_t a = k * ring + j;
            const uint32_t b = a + ring;
            addTriangle(mesh, a, b, b + 1);
            addTriangle(mesh, a, b + 1, a + 1);
        }
    }
    return mesh;
}

MeshData buildRibbon(const std::vector<RibbonSection>& sections, const RibbonParams& params)
{
    MeshData mesh;
    if (sections.size() < 2)
        return mesh;
    std::vector<glm::vec3> positions;
    positions.reserve(sections.size());
    for (const RibbonSection& s : sections)
        positions.push_back(s.position);
    const std::vector<Frame> frames = buildFrames(positions, params.up);

    const size_t passes = params.twoSided ? 2 : 1;
    mesh.positions.reserve(2 * sections.size() * passes);
    mesh.normals.reserve(2 * sections.size() * passes);
    mesh.uvs.reserve(2 * sections.size() * passes);
    mesh.indices.reserve(6 * (sections.size() - 1) * passes);

    std::vector<glm::vec3> sides(sections.size());
    std::vector<glm::vec3> faceNormals(sections.size());
    for (size_t i = 0; i < sections.size(); ++i) {
        const Frame& frame = frames[i];
        glm::vec3 side = frame.binormal;
        if (params.faceCamera) {
            const glm::vec3 across = glm::cross(frame.tangent, params.cameraPosition - sections[i].position);
            if (glm::dot(across, across) > 1e-10f)
                side = glm::normalize(across);
        }
        const glm::vec3 face = glm::cross(side, frame.tangent);
        sides[i] = side;
        faceNormals[i] = glm::dot(face, face) > 1e-12f ? glm::normalize(face) : frame.normal;
    }

    for (size_t pass = 0; pass < passes; ++pass) {
        const bool back = pass == 1;
        const uint32_t base = static_cast<uint32_t>(mesh.positions.size());
        for (size_t i = 0; i < sections.size(); ++i) {
            const RibbonSection& s = sections[i];
            const float w = std::max(s.halfWidth, 0.0f);
            const glm::vec3 normal = back ? -faceNormals[i] : faceNormals[i];
            addVertex(mesh, s.position - sides[i] * w, normal, glm::vec2(0.0f, s.v));
            addVertex(mesh, s.position + sides[i] * w, normal, glm::vec2(1.0f, s.v));
        }
        for (uint32_t k = 1; k < sections.size(); ++k) {
            const uint32_t e = base + 2 * (k - 1);
            if (back) {
                addTriangle(mesh, e, e + 3, e + 1);
                addTriangle(mesh, e, e + 2, e + 3);
            } else {
                addTriangle(mesh, e, e + 1, e + 3);
                addTriangle(mesh, e, e + 3, e + 2);
            }
        }
    }
    return mesh;
}

std::vector<float> interleave(const MeshData& mesh)
{
    std::vector<float> out;
    out.reserve(mesh.positions.size() * 8);
    for (size_t i = 0; i < mesh.positions.size(); ++i) {
        // A mesh whose lists disagree (never one of the builders') reads zeros
        // past the end of a short list instead of memory that is not there.
        const glm::vec3& p = mesh.positions[i];
        const glm::vec3 n = i < mesh.normals.size() ? mesh.normals[i] : glm::vec3(0.0f);
        const glm::vec2 uv = i < mesh.uvs.size() ? mesh.uvs[i] : glm::vec2(0.0f);
        out.insert(out.end(), {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y});
    }
    return out;
}

} // namespace KE::spline
