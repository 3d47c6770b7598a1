#pragma once
// The interface a project's native game-logic library implements, and the C
// exports the engine looks up in it. One object exists per load; the engine
// never deletes it itself but hands it back to the library's destroy export.

#include "Application/GameLogicServices.h"

class KestrixWorld;

class IGameLogic {
public:
    virtual ~IGameLogic() = default;
    virtual void onStart(KestrixWorld& world) = 0;
    virtual void onUpdate(KestrixWorld& world, float dt) = 0;
    virtual void onStop(KestrixWorld& world) = 0;
};

extern "C" {
using KE_CreateGameLogicFn = IGameLogic* (*)();
using KE_DestroyGameLogicFn = void (*)(IGameLogic*);
using KE_SetEngineServicesV2Fn = void (*)(const KeEngineServices*);
using KE_SetEngineServicesFn = void (*)(const KeSaveServices*);
}
