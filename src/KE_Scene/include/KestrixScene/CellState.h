#pragma once
// Cell state: makes a streamed cell's unload and reload invisible. While a
// cell is loaded its entities are tracked by uuid; when it unloads, the state
// text of each surviving entity with an enabled SaveStateComponent is kept
// and every entity that no longer exists is remembered as removed. When the
// cell is built again the texts go back onto the rebuilt entities and the
// streamer leaves removed ones out. Only cells that keep their stored ids
// (a version-2 cell head) can be tracked.
//
// Also: starting and stopping the class instances and text scripts of a cell.
// Main thread only.

#include "KestrixScene/EngineApi/ApiContext.h"

#include "Platform/UUID.h"

#include <entt/entity.hpp>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class KestrixWorld;
class EntityHost;
class ScriptContext;
class ContentManager;

namespace KestrixCode {
class Runtime;
}

namespace KE {

class CellState {
public:
    // After each slice of a cell is built: tracks the slice's entities and
    // puts back their transform and visibility.
    void sliceBuilt(const api::Ctx& ctx, entt::entity root, const std::vector<entt::entity>& slice,
                    bool keepsIds);
    // After the whole cell is built and its scripts started: puts back the
    // KestrixCode variables.
    void cellBuilt(const api::Ctx& ctx, entt::entity root);
    // Before the cell's scripts stop and its entities are destroyed.
    void cellUnloading(const api::Ctx& ctx, entt::entity root);
    // Drops the cell's list without capturing anything.
    void forgetCell(entt::entity root);
    void reset();
    const std::string* stateOf(const KE::UUID& uuid) const;
    // The kept text, else the active save game's text, else empty.
    std::string restoreText(const KE::UUID& uuid) const;

    // "<hi>:<lo>" in unsigned decimal.
    static std::string saveKey(const KE::UUID& uuid);

    std::unordered_map<entt::entity, std::vector<KE::UUID>> cells;
    std::unordered_set<KE::UUID> removed;
    std::unordered_map<KE::UUID, std::string> saved;
    bool warnedNoIds = false;
};

// Borrowed script hosts of a cell; any may be null.
struct CellScriptHosts {
    EntityHost* entityHost = nullptr;
    // The Lua and Python script host; text scripts start and stop through it
    // once it exists (until then they are left alone).
    ScriptContext* scripts = nullptr;
    std::unordered_map<uint32_t, uint64_t>* entityScripts = nullptr; // entity -> script instance
    KestrixCode::Runtime* runtime = nullptr;
    ContentManager* content = nullptr;
};

// Starts the class instances (and text scripts) of the given entities that
// run none yet; returns how many started.
uint32_t startCellScripts(const CellScriptHosts& hosts, KestrixWorld& world,
                          const std::vector<entt::entity>& entities);
// Stops everything that runs on the root and its subtree; returns how many.
uint32_t stopCellScripts(const CellScriptHosts& hosts, KestrixWorld& world, entt::entity root);

} // namespace KE
