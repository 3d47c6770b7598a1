#pragma once
// A play world with a content manager and a KestrixCode runtime for the
// entity, animator and player host suites, and class assets made in memory.

#include "../KE_Core/KestrixCode/RunnerTestSupport.h"
#include "WorldTestSupport.h"

#include "ContentManager/ContentManager.h"
#include "KestrixCode/GraphJson.h"
#include "KestrixCode/Runtime.h"

#include <string>
#include <vector>

namespace ke::test {

// A graph whose handler of each named event stores 1 into the variable of
// the same name.
inline KestrixCode::Graph markingGraph(const std::vector<std::string>& events)
{
    GraphBuilder b;
    for (const std::string& event : events) {
        const int32_t ev = b.event(event);
        const int32_t set = b.setVar(event);
        b.exec(ev, 0, set);
        b.data(b.floatLit(1.0f), 0, set, 0);
    }
    return b.g;
}

class HostTest : public WorldTest {
protected:
    KE::UUID addClass(const std::string& key, const KestrixCode::Graph& graph,
                      const std::string& base = "Entity", std::vector<uint8_t> payload = {})
    {
        KestrixCodeClassAsset cls;
        cls.name = key;
        cls.path = key;
        cls.graphJson = KestrixCode::toJson(graph);
        cls.baseClass = base;
        cls.componentPayload = std::move(payload);
        return content.registerKestrixCodeClass(std::move(cls));
    }
    // 1 when the instance's handler of `event` ran since the last call, else 0.
    float ran(uint32_t instance, const std::string& event)
    {
        const float f = runtime.getVariable(instance, event).f;
        runtime.setVariable(instance, event, KestrixCode::Value());
        return f;
    }

    ContentManager content;
    KestrixCode::Runtime runtime;
};

} // namespace ke::test
