#pragma once
// The call context of the script API: what a script call may reach. Any
// pointer may be null; operations that need one do nothing without it.

class KestrixWorld;
class PhysicsWorld;
class EntityHost;
class ContentManager;

namespace KestrixCode {
class Runtime;
}

namespace KE::api {

struct Ctx {
    KestrixWorld* world = nullptr;
    PhysicsWorld* physics = nullptr;
    KestrixCode::Runtime* runtime = nullptr;
    EntityHost* entityHost = nullptr;
    ContentManager* content = nullptr;
};

} // namespace KE::api
