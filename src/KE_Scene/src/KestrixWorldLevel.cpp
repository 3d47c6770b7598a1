#include "KestrixScene/KestrixWorld.h"

#include "Diagnostics/Log.h"
#include "KestrixCode/CompiledClassTable.h"
#include "KestrixCode/GraphJson.h"

#include <utility>

std::string KestrixWorld::levelScriptJson() const
{
    if (levelGraph.nodes.empty() && levelGraph.variables.empty())
        return {};
    return KestrixCode::toJson(levelGraph);
}

void KestrixWorld::setLevelScriptJson(const std::string& json)
{
    levelGraph = KestrixCode::Graph();
    if (json.empty())
        return;
    if (KestrixCode::fromJson(json, levelGraph)) {
        KE_LOG(KestrixCode, Debug, "Level script loaded: %zu node(s)", levelGraph.nodes.size());
    } else {
        KE_LOG(KestrixCode, Error,
               "Level script could not be parsed (%zu bytes of JSON) — the level will run without it",
               json.size());
    }
}

void KestrixWorld::fireLevelLoaded()
{
    if (levelStarted)
        return;
    levelStarted = true;
    KestrixCode::Runtime& rt = activeRuntime();
    if (levelInstance != 0) {
        rt.remove(levelInstance);
        levelInstance = 0;
    }

    const std::string classKey = levelScriptKey.empty() ? std::string("level:untitled") : levelScriptKey;
    auto identity = [&] { return KestrixCode::ClassIdentity{classKey, "Object", {}}; };

    // Only a scene with a key of its own can have a compiled class.
    if (!levelScriptKey.empty()) {
        if (KestrixCode::CompiledPtr native = KestrixCode::compiledClasses().create(levelScriptKey)) {
            levelInstance = rt.addCompiled(std::move(native), KestrixCode::HostBindings(), identity());
            KE_LOG(KestrixCode, Info, "Level script '%s' running (compiled native class)",
                   levelScriptKey.c_str());
            rt.fireOnLevelLoaded(levelInstance);
            return;
        }
    }

    levelInstance = rt.add(levelGraph, KestrixCode::HostBindings(), identity());
    KE_LOG(KestrixCode, Info, "Level script running (interpreted, %zu node(s)) — OnLevelLoaded",
           levelGraph.nodes.size());
    rt.fireOnLevelLoaded(levelInstance);
}

void KestrixWorld::fireLevelUnloaded()
{
    if (!levelStarted)
        return;
    levelStarted = false;
    KE_LOG(KestrixCode, Info, "%s", "Level script OnLevelUnloaded");
    activeRuntime().fireOnLevelUnloaded(levelInstance);
}
