#pragma once
// AnimatorHost: runs the sync graph of each animator state machine during
// play. Every entity with an AnimatorStateMachineComponent whose asset has a
// sync graph gets one instance of that graph; each frame the graph receives
// "Update" with the frame time and its Float variables are copied into the
// component's parameters of the same names. Main thread only.

#include "Platform/UUID.h"

#include <entt/entity.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class KestrixWorld;
class ContentManager;

namespace KestrixCode {
class Runtime;
}

class AnimatorHost {
public:
    AnimatorHost() = default;
    ~AnimatorHost() { end(); }
    AnimatorHost(const AnimatorHost&) = delete;
    AnimatorHost& operator=(const AnimatorHost&) = delete;

    // Ends any previous run, then binds every animator of the world.
    void begin(KestrixCode::Runtime* runtime, KestrixWorld* world, ContentManager* content);
    void end();
    // Idempotent; follows a change of the component's asset. 0 when no graph runs.
    uint32_t bind(entt::entity entity);
    void unbind(entt::entity entity);
    void fireUpdate(entt::entity entity, float dt);

    KestrixCode::Runtime* runtime = nullptr;
    KestrixWorld* world = nullptr;
    ContentManager* content = nullptr;
    std::unordered_map<uint32_t, uint32_t> instanceByEntity;
    std::unordered_map<uint32_t, KE::UUID> assetByEntity;
    std::unordered_map<uint32_t, std::vector<std::string>> pushedVariables;
    // The sync graph text (by hash) whose parse failure was last reported per
    // asset: a broken graph is retried every frame but reported once per version.
    std::unordered_map<KE::UUID, size_t> reportedBrokenSync;
};
