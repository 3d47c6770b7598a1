#include "Application/GameLogicLoader.h"

#include "Diagnostics/Log.h"

#include <cstdio>
#include <system_error>

static_assert(sizeof(KeEngineServices) == 64, "KeEngineServices is a fixed C layout");
static_assert(sizeof(KeSaveServices) == 16, "service tables start with version and binding");

namespace KE {

namespace {

// Numbers the hot copies of every loader in the process (main thread only).
uint32_t hotCopyCounter = 0;

std::filesystem::path hotCopyPathFor(const std::filesystem::path& path, uint32_t counter)
{
    char suffix[32];
    std::snprintf(suffix, sizeof(suffix), ".hot-%04u", counter);
    std::filesystem::path copy = path;
    copy.replace_extension();
    copy += suffix;
    copy += path.extension();
    return copy;
}

} // namespace

bool GameLogicLoader::load(const std::filesystem::path& path)
{
    if (library.isLoaded()) {
        KE_LOG(GameLogic, Warning, "GameLogicLoader: load() called while a library is loaded — ignoring");
        return false;
    }
    std::error_code ec;
    const std::filesystem::file_status st = std::filesystem::status(path, ec);
    if (ec || st.type() == std::filesystem::file_type::not_found)
        return false;

    const std::filesystem::path copy = hotCopyPathFor(path, ++hotCopyCounter);
    std::filesystem::path loadedPath = path;
    if (std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing, ec)) {
        loadedPath = copy;
    } else {
        std::error_code ignored;
        std::filesystem::remove(copy, ignored); // no half-written copy left behind
    }
    hotCopyPath = loadedPath != path ? loadedPath.string() : std::string();

    // A failed load leaves nothing behind: no open library and no copy.
    auto fail = [this]() {
        destroyFn = nullptr;
        library.unload();
        removeHotCopy();
        return false;
    };
    const std::string loaded = loadedPath.string();
    if (!library.load(loadedPath)) {
        KE_LOG(GameLogic, Error, "GameLogicLoader: failed to load %s", loaded.c_str());
        return fail();
    }
    auto create = reinterpret_cast<KE_CreateGameLogicFn>(library.getSymbol("KE_CreateGameLogic"));
    auto destroy = reinterpret_cast<KE_DestroyGameLogicFn>(library.getSymbol("KE_DestroyGameLogic"));
    if (!create || !destroy) {
        KE_LOG(GameLogic, Error,
               "GameLogicLoader: missing KE_CreateGameLogic/KE_DestroyGameLogic exports in %s",
               loaded.c_str());
        return fail();
    }
    IGameLogic* created = create();
    if (!created) {
        KE_LOG(GameLogic, Error, "GameLogicLoader: KE_CreateGameLogic returned null");
        return fail();
    }
    logic_ = created;
    destroyFn = destroy;
    KE_LOG(GameLogic, Info, "GameLogicLoader: loaded %s", path.filename().string().c_str());
    return true;
}

void GameLogicLoader::unload(KestrixWorld& world)
{
    if (logic_) {
        logic_->onStop(world);
        if (destroyFn)
            destroyFn(logic_);
        logic_ = nullptr;
    }
    destroyFn = nullptr;
    library.unload();
    removeHotCopy();
}

void GameLogicLoader::removeHotCopy()
{
    if (hotCopyPath.empty())
        return;
    std::error_code ignored;
    std::filesystem::remove(hotCopyPath, ignored);
    hotCopyPath.clear();
}

bool GameLogicLoader::reload(const std::filesystem::path& path, KestrixWorld& world)
{
    unload(world);
    return load(path);
}

bool GameLogicLoader::loadAndStart(const std::filesystem::path& path, KestrixWorld& world,
                                   const KeEngineServices* services)
{
    if (!load(path))
        return false;
    if (services)
        injectServices(services);
    logic_->onStart(world);
    return true;
}

bool GameLogicLoader::reloadAndStart(const std::filesystem::path& path, KestrixWorld& world,
                                     const KeEngineServices* services)
{
    unload(world);
    return loadAndStart(path, world, services);
}

bool GameLogicLoader::injectServices(const KeEngineServices* services)
{
    if (!logic_)
        return false;
    if (auto setV2 =
            reinterpret_cast<KE_SetEngineServicesV2Fn>(library.getSymbol("KE_SetEngineServicesV2"))) {
        setV2(services);
        KE_LOG(GameLogic, Info, "GameLogicLoader: engine services injected (v2)");
        return true;
    }
    KE_LOG(GameLogic, Info,
           "GameLogicLoader: library has no KE_SetEngineServicesV2 export (older scaffold) — falling back to "
           "the save-only v1 table; ke::physics/ke::input read as unavailable in game code");
    return injectServices(services ? services->save : nullptr);
}

bool GameLogicLoader::injectServices(const KeSaveServices* services)
{
    if (!logic_)
        return false;
    if (auto setV1 = reinterpret_cast<KE_SetEngineServicesFn>(library.getSymbol("KE_SetEngineServices"))) {
        setV1(services);
        KE_LOG(GameLogic, Info, "GameLogicLoader: engine services injected");
        return true;
    }
    KE_LOG(
        GameLogic, Info,
        "GameLogicLoader: library has no KE_SetEngineServices export (older scaffold) — ke::save/ke::entity "
        "read as unavailable in game code");
    return false;
}

} // namespace KE
