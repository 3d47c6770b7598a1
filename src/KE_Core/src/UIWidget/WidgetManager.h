#pragma once
// WidgetManager: the runtime of user-interface widgets of one world. A widget
// is one live copy of a widget asset with its KestrixCode logic object; the
// widget's id is the id of that logic object in the hosting runtime.

#include <cstdint>
#include <string>
#include <vector>

#include "KestrixCode/Runtime.h"

class WidgetManager {
public:
    struct Instance {
        // One nested widget grafted into the owner's element tree.
        struct Embed {
            uint32_t refElement = 0;
            int32_t idBase = 0;
            int32_t idLast = 0;
            uint32_t scriptId = 0;
        };

        int32_t id = 0;
        int32_t zOrder = 0;
        std::string assetPath;
        uint32_t scriptId = 0;
        bool visible = false;
        uint32_t window = 0;
        std::vector<Embed> embeds;
    };

    std::vector<Instance> instances; // creation order
    KestrixCode::Runtime ownRuntime; // hosts widget logic while `runtime` is null
    KestrixCode::Runtime* runtime = nullptr;
    bool designTime = false;
    bool pointerSeen = false;
    bool dirty = true;
    int32_t focusedWidget = 0;

    WidgetManager() = default;
    WidgetManager(const WidgetManager&) = delete;
    WidgetManager& operator=(const WidgetManager&) = delete;
    WidgetManager(WidgetManager&&) = delete;
    WidgetManager& operator=(WidgetManager&&) = delete;
    // Releases memory only: destroys no logic object and fires no event.
    ~WidgetManager() = default;

    // Points widget logic at another runtime; only while no widget exists.
    void setRuntime(KestrixCode::Runtime* rt) { runtime = rt; }
    // `runtime` when set, else the manager's own.
    KestrixCode::Runtime& hostingRuntime() { return runtime ? *runtime : ownRuntime; }

    Instance* find(int32_t id);
    const Instance* find(int32_t id) const;
    // Destroys every widget's logic (nested ones first) and every widget.
    void clear();
};
