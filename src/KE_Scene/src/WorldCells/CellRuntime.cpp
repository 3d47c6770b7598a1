// Cell streaming during play: anchors from the camera, players and pins, and
// the streamer's hooks wired to saved state, physics, assets and scripts.

#include "KestrixScene/CellRuntime.h"

#include "KestrixScene/Components/AllComponents.h"
#include "KestrixScene/KestrixWorld.h"
#include "KestrixScene/PhysicsWorld.h"

#include "Diagnostics/Log.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>

namespace KE {
namespace {

constexpr double kTeleportSpeed = 300.0; // m/s; faster anchors count as standing still
constexpr uint64_t kBodyBudget = 58978;

// The entity's position in the world (relative to the floating origin),
// composing the local transforms of its chain of parents.
glm::vec3 worldPosition(const KestrixWorld& world, entt::entity e)
{
    std::vector<entt::entity> chain;
    for (entt::entity at = e; at != entt::null && at != world.root && world.registry.valid(at);) {
        chain.push_back(at);
        const auto* h = world.registry.try_get<HierarchyComponent>(at);
        at = h ? h->parent : entt::null;
    }
    glm::mat4 m(1.0f);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const auto* t = world.registry.try_get<TransformComponent>(*it);
        if (!t)
            continue;
        glm::mat4 local = glm::translate(glm::mat4(1.0f), t->position);
        local *= glm::mat4_cast(glm::quat(glm::radians(t->rotation)));
        local = glm::scale(local, t->scale);
        m *= local;
    }
    return glm::vec3(m[3]);
}

glm::vec3 anchorVelocity(const glm::dvec3& now, const glm::dvec3& before, float dt, bool known)
{
    if (!(dt > 0.0f) || !known)
        return glm::vec3(0.0f);
    const glm::dvec3 v = (now - before) / static_cast<double>(dt);
    if (glm::length(v) > kTeleportSpeed)
        return glm::vec3(0.0f);
    return glm::vec3(v);
}

} // namespace

CellRuntime::CellRuntime(ICellHost& h) : host(h)
{
}

CellRuntime::~CellRuntime()
{
    dropTokens();
}

void CellRuntime::dropTokens()
{
    for (auto& [root, token] : assetTokens)
        token.cancel();
    assetTokens.clear();
}

api::Ctx CellRuntime::apiContext()
{
    api::Ctx ctx;
    ctx.world = world;
    ctx.physics = host.cellPhysics();
    host.cellApiCtx(ctx);
    ctx.world = world;
    return ctx;
}

CellStreamer::Hooks CellRuntime::makeHooks()
{
    CellStreamer::Hooks hooks;
    hooks.onSliceBuilt = [this](entt::entity root, const std::vector<entt::entity>& slice) {
        state.sliceBuilt(apiContext(), root, slice, streamer.keepsIds(root));
        if (PhysicsWorld* physics = host.cellPhysics())
            cellSliceBodies(*physics, *world, slice);
        auto token = assetTokens.find(root);
        if (token == assetTokens.end())
            token = assetTokens.emplace(root, CancelToken::create()).first;
        std::vector<uint32_t> ids;
        ids.reserve(slice.size());
        for (entt::entity e : slice)
            ids.push_back(static_cast<uint32_t>(e));
        host.streamCellAssets(*world, token->second, ids);
    };
    hooks.onCellBuilt = [this](entt::entity root, const std::vector<entt::entity>& entities) {
        std::vector<entt::entity> alive;
        alive.reserve(entities.size());
        for (entt::entity e : entities) {
            if (world->registry.valid(e))
                alive.push_back(e);
        }
        host.cellLoaded(*world, root, alive);
        state.cellBuilt(apiContext(), root);
    };
    hooks.onCellUnloading = [this](entt::entity root) {
        if (clearing)
            state.forgetCell(root);
        else
            state.cellUnloading(apiContext(), root);
        host.cellUnloading(*world, root);
        if (PhysicsWorld* physics = host.cellPhysics())
            cellUnloadBodies(*physics, *world, root);
        if (const auto token = assetTokens.find(root); token != assetTokens.end()) {
            token->second.cancel();
            assetTokens.erase(token);
        }
    };
    hooks.bodiesFit = [this](uint32_t bodies) {
        PhysicsWorld* physics = host.cellPhysics();
        return !physics || cellBodiesFit(*physics, bodies);
    };
    hooks.skipRecord = [this](const KE::UUID& uuid) { return state.removed.count(uuid) > 0; };
    return hooks;
}

void CellRuntime::begin(KestrixWorld& w, const std::string& text)
{
    dropTokens();
    streamer.reset();
    state.reset();
    world = &w;
    manifestText = text;
    hasLastCamera = false;
    if (text.empty())
        return;
    CellManifest manifest;
    if (!CellManifest::parse(text, manifest) || manifest.list.empty() || !(manifest.cellSize > 0.0f)) {
        KE_LOG(World, Warning,
               "CellRuntime: the scene's cell manifest is malformed; only the base scene is loaded");
        return;
    }
    streamer.begin(
        manifest, [this](const std::string& path) { return host.openCellFile(path); }, makeHooks());
}

void CellRuntime::update(KestrixWorld& w, float dt, double budgetMs)
{
    if (world != &w || w.cellsJson != manifestText)
        begin(w, w.cellsJson);
    if (streamer.manifest.list.empty() || !(streamer.manifest.cellSize > 0.0f))
        return;

    std::vector<CellPlayer> players;
    host.cellPlayers(w, players);

    std::vector<CellAnchor> anchors;
    glm::dvec3 camera;
    if (cameraAnchor(w, camera)) {
        CellAnchor a;
        a.position = camera;
        a.velocity = anchorVelocity(camera, lastCamera, dt, hasLastCamera);
        anchors.push_back(a);
        lastCamera = camera;
        hasLastCamera = true;
    }
    std::map<uint32_t, glm::dvec3> seen;
    for (const CellPlayer& p : players) {
        const auto before = lastPlayers.find(p.playerId);
        CellAnchor a;
        a.position = p.position;
        a.velocity = anchorVelocity(p.position, before == lastPlayers.end() ? p.position : before->second, dt,
                                    before != lastPlayers.end());
        anchors.push_back(a);
        seen[p.playerId] = p.position;
    }
    lastPlayers = std::move(seen);
    const float loadRadius = streamer.manifest.loadRadius;
    for (const auto& [id, pinned] : pins) {
        CellAnchor a;
        a.position = pinned.position;
        a.scale = loadRadius > 0.0f && pinned.radius > 0.0f ? pinned.radius / loadRadius : 1.0f;
        anchors.push_back(a);
    }
    if (!anchors.empty())
        streamer.update(w, anchors, budgetMs);
}

bool CellRuntime::cameraAnchor(KestrixWorld& w, glm::dvec3& out)
{
    auto view = w.registry.view<TransformComponent, CameraComponent>();
    for (entt::entity e : view) {
        out = w.originOffset + glm::dvec3(worldPosition(w, e));
        return true;
    }
    return false;
}

int32_t CellRuntime::pin(const glm::dvec3& position, float radius)
{
    const int32_t id = nextPin++;
    pins[id] = Pin{position, radius};
    return id;
}

bool CellRuntime::unpin(int32_t id)
{
    return pins.erase(id) > 0;
}

void CellRuntime::clear(KestrixWorld& w)
{
    if (world == &w) {
        clearing = true;
        streamer.clear(w);
        clearing = false;
    }
    reset();
}

void CellRuntime::reset()
{
    dropTokens();
    streamer.reset();
    state.reset();
    world = nullptr;
    manifestText.clear();
    hasLastCamera = false;
    lastPlayers.clear();
    pins.clear();
}

void sessionPlayers(NetGameSession* session, KestrixWorld& /*world*/, std::vector<CellPlayer>& /*out*/)
{
    // The game session of the multiplayer layer does not exist in this
    // library yet: there is no hosting session whose players could be
    // streamed around, so nothing is appended.
    (void)session;
}

void cellSliceBodies(PhysicsWorld& physics, KestrixWorld& world, const std::vector<entt::entity>& entities)
{
    std::vector<uint32_t> ids;
    ids.reserve(entities.size());
    for (entt::entity e : entities)
        ids.push_back(static_cast<uint32_t>(e));
    physics.addEntities(world, ids);
}

void cellUnloadBodies(PhysicsWorld& physics, KestrixWorld& world, entt::entity root)
{
    physics.removeEntityTree(world, root, true);
}

bool cellBodiesFit(PhysicsWorld& physics, uint32_t bodies)
{
    return static_cast<uint64_t>(physics.bodyCount()) + bodies < kBodyBudget;
}

bool cellHolds(const CellStreamer& streamer, const KestrixWorld& world, const glm::vec3& position)
{
    return streamer.holdsAt(world.originOffset + glm::dvec3(position));
}

} // namespace KE
