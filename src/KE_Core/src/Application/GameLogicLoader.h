#pragma once
// KE::GameLogicLoader — loads a project's native game-logic library, creates
// its logic object through the library's C exports, hands it the engine's
// service tables and starts and stops it.
//
// Every load goes through a fresh copy "<stem>.hot-NNNN<ext>" beside the
// library, so the build tools can overwrite the library while the copy is in
// use and the dynamic loader never sees a file name twice (hot reload).

#include "Application/GameLogicServices.h"
#include "Application/IGameLogic.h"
#include "Platform/DynLib.h"

#include <filesystem>
#include <string>

namespace KE {

class GameLogicLoader {
public:
    GameLogicLoader() = default;
    // Closes the library if still open; neither stops nor destroys the logic
    // and leaves the copy on disk, so owners call `unload` first.
    ~GameLogicLoader() = default;
    GameLogicLoader(const GameLogicLoader&) = delete;
    GameLogicLoader& operator=(const GameLogicLoader&) = delete;

    // False for a missing file (silently), while a library is loaded, and for
    // every loading failure (logged); a failure deletes the copy it made.
    bool load(const std::filesystem::path& path);
    // Stops and destroys the logic, closes the library and deletes the copy.
    void unload(KestrixWorld& world);
    bool reload(const std::filesystem::path& path, KestrixWorld& world);
    // load, then (on success) injectServices when `services` is not null and onStart.
    bool loadAndStart(const std::filesystem::path& path, KestrixWorld& world,
                      const KeEngineServices* services);
    bool reloadAndStart(const std::filesystem::path& path, KestrixWorld& world,
                        const KeEngineServices* services);

    // True when the library took the services; older libraries fall back to
    // the save table alone, and libraries without any services export get none.
    bool injectServices(const KeEngineServices* services);
    bool injectServices(const KeSaveServices* services);

    bool isLoaded() const { return logic_ != nullptr; }
    IGameLogic* logic() const { return logic_; }

private:
    void removeHotCopy();

    DynLib library;
    IGameLogic* logic_ = nullptr;
    KE_DestroyGameLogicFn destroyFn = nullptr;
    std::string hotCopyPath; // empty when the given file itself was loaded
};

} // namespace KE
