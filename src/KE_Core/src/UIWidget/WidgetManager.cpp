#include "UIWidget/WidgetManager.h"

#include <algorithm>

#include "Diagnostics/Log.h"

WidgetManager::Instance* WidgetManager::find(int32_t id)
{
    auto it =
        std::find_if(instances.begin(), instances.end(), [id](const Instance& w) { return w.id == id; });
    return it == instances.end() ? nullptr : &*it;
}

const WidgetManager::Instance* WidgetManager::find(int32_t id) const
{
    return const_cast<WidgetManager*>(this)->find(id);
}

void WidgetManager::clear()
{
    dirty = true;
    std::vector<uint32_t> logic;
    for (const Instance& w : instances) {
        for (auto it = w.embeds.rbegin(); it != w.embeds.rend(); ++it)
            logic.push_back(it->scriptId);
        logic.push_back(w.scriptId);
    }
    if (!logic.empty()) {
        KE_LOG(Widget, Debug, "Clearing %zu live widget(s)", logic.size());
        KestrixCode::Runtime& rt = hostingRuntime();
        for (uint32_t id : logic)
            rt.destroy(id);
    }
    while (!instances.empty())
        instances.pop_back();
    focusedWidget = 0;
    pointerSeen = false;
}
