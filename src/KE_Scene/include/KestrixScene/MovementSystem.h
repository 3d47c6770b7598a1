#pragma once
// MovementSystem turns the movement requests that scripts add to an entity's
// MovementComponent during the frame into a turn of the entity and a ground
// plane velocity for its physics character, then clears the requests.

class KestrixWorld;
class PhysicsWorld;

class MovementSystem {
public:
    // Once per frame; with dt not above 0 nothing happens and the requests stay.
    static void update(KestrixWorld& world, PhysicsWorld* physics, float dt);
};
