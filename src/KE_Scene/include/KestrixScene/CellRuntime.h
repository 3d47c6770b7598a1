#pragma once
// CellRuntime: the per-frame owner of cell streaming for one world during
// play. It reads the world's cell manifest, drives the cell streamer with
// anchors made from the camera, the players of a game session and scripted
// pins, and connects the streamer's hooks to saved entity state, physics
// bodies, asset streaming and scripts. What differs between the programs
// that stream cells sits behind ICellHost. Main thread only.

#include "KestrixScene/CellState.h"
#include "KestrixScene/CellStreamer.h"
#include "KestrixScene/EngineApi/ApiContext.h"

#include "JobSystem/CancelToken.h"

#include <entt/entity.hpp>

#include <glm/vec3.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

class KestrixWorld;
class PhysicsWorld;
class NetGameSession;

namespace KE {

struct CellPlayer {
    uint32_t playerId = 0;
    glm::dvec3 position{0.0, 0.0, 0.0}; // absolute: origin offset plus world position
};

class ICellHost {
public:
    virtual ~ICellHost() = default;
    // A reader of the whole file (called on a pool worker), or an empty
    // reader when the file does not exist.
    virtual CellStreamer::Reader openCellFile(const std::string& path) = 0;
    // The play world's physics, or null.
    virtual PhysicsWorld* cellPhysics() = 0;
    // Starts loading the assets the entities reference, dropped when the token is cancelled.
    virtual void streamCellAssets(KestrixWorld& world, const CancelToken& token,
                                  const std::vector<uint32_t>& entities) = 0;
    // The cell is built: start its scripts (startCellScripts).
    virtual void cellLoaded(KestrixWorld& world, entt::entity root,
                            const std::vector<entt::entity>& entities) = 0;
    // The cell is about to go: stop its scripts (stopCellScripts).
    virtual void cellUnloading(KestrixWorld& world, entt::entity root) = 0;
    // Fills the script-API context for the world.
    virtual void cellApiCtx(api::Ctx& ctx) = 0;
    // Appends the players to stream around.
    virtual void cellPlayers(KestrixWorld& world, std::vector<CellPlayer>& out) = 0;
};

class CellRuntime {
public:
    struct Pin {
        glm::dvec3 position{0.0, 0.0, 0.0};
        float radius = 0.0f; // 0 or below: the manifest's load radius
    };

    explicit CellRuntime(ICellHost& host);
    ~CellRuntime();
    CellRuntime(const CellRuntime&) = delete;
    CellRuntime& operator=(const CellRuntime&) = delete;

    void begin(KestrixWorld& world, const std::string& manifestText);
    void update(KestrixWorld& world, float dt, double budgetMs);
    static bool cameraAnchor(KestrixWorld& world, glm::dvec3& out);
    int32_t pin(const glm::dvec3& position, float radius);
    bool unpin(int32_t id);
    void clear(KestrixWorld& world);
    void reset();
    void dropTokens();

    ICellHost& host;
    CellStreamer streamer;
    KestrixWorld* world = nullptr;
    std::string manifestText;
    glm::dvec3 lastCamera{0.0, 0.0, 0.0};
    bool hasLastCamera = false;
    std::map<uint32_t, glm::dvec3> lastPlayers;
    std::unordered_map<entt::entity, CancelToken> assetTokens;
    CellState state;
    std::map<int32_t, Pin> pins;
    int32_t nextPin = 1;
    bool clearing = false;

private:
    api::Ctx apiContext();
    CellStreamer::Hooks makeHooks();
};

// The players of a hosting game session that plays in this world.
void sessionPlayers(NetGameSession* session, KestrixWorld& world, std::vector<CellPlayer>& out);
void cellSliceBodies(PhysicsWorld& physics, KestrixWorld& world, const std::vector<entt::entity>& entities);
void cellUnloadBodies(PhysicsWorld& physics, KestrixWorld& world, entt::entity root);
bool cellBodiesFit(PhysicsWorld& physics, uint32_t bodies);
// The physics hold test: the cell under the position (relative to the
// floating origin) exists and is still missing.
bool cellHolds(const CellStreamer& streamer, const KestrixWorld& world, const glm::vec3& position);

} // namespace KE
