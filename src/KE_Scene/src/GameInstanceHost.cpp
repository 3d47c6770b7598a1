#include "KestrixScene/GameInstanceHost.h"

#include "Diagnostics/Log.h"
#include "KestrixCode/GraphJson.h"

#include <utility>

void GameInstanceHost::setGraph(const std::string& json)
{
    KestrixCode::Graph graph;
    if (!json.empty() && !KestrixCode::fromJson(json, graph)) {
        KE_LOG(KestrixCode, Error,
               "GameInstance graph could not be parsed (%zu bytes) — running with an empty GameInstance",
               json.size());
    } else {
        KE_LOG(KestrixCode, Debug, "GameInstance graph set: %zu node(s)", graph.nodes.size());
    }
    runtime.setGameInstance(std::move(graph), KestrixCode::HostBindings());
}

void GameInstanceHost::fireInit()
{
    if (started)
        return;
    started = true;
    runtime.reseedVariables(runtime.gameInstanceId);
    KE_LOG(KestrixCode, Info, "%s", "GameInstance OnInit");
    runtime.fireOnInit(runtime.gameInstanceId);
}

void GameInstanceHost::fireShutdown()
{
    if (!started)
        return;
    started = false;
    KE_LOG(KestrixCode, Info, "%s", "GameInstance OnShutdown");
    runtime.fireOnShutdown(runtime.gameInstanceId);
    runtime.reseedVariables(runtime.gameInstanceId);
}

void GameInstanceHost::setWindowFocus(bool focused)
{
    if (!started || focused == windowFocused)
        return;
    windowFocused = focused;
    runtime.fireEvent(runtime.gameInstanceId, "OnWindowFocusChanged", 0, KestrixCode::Value::ofBool(focused));
}
