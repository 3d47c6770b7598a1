#pragma once
// The floating origin keeps the camera near the coordinate origin: when it
// leaves the cube of the given radius around the origin, the whole world moves
// back by whole multiples of the radius, and the world's `originOffset`
// (double precision) remembers the total, so a true world position is the
// local position plus `originOffset`.

#include <glm/vec3.hpp>

#include <cstddef>

class KestrixWorld;
class PhysicsWorld;

namespace KE {

// The shift that would be applied for this camera position; zero while the
// camera is inside the closed cube, for a radius not above 0, and for a
// camera position that is not finite.
glm::vec3 floatingOriginShift(const glm::vec3& cameraPosition, float radius);
// Applies the shift when it is not zero and returns it.
glm::vec3 updateFloatingOrigin(KestrixWorld& world, PhysicsWorld* physics, const glm::vec3& cameraPosition,
                               float radius);
// Moves everything by minus `shift`; returns the number of top-level entities moved.
size_t shiftWorldOrigin(KestrixWorld& world, PhysicsWorld* physics, const glm::vec3& shift);

} // namespace KE
