#include "UIWidget/WidgetManager.h"

#include <gtest/gtest.h>

namespace {

struct Counted : KestrixCode::CompiledInstance {
    int* destructs;
    explicit Counted(int* d) : destructs(d) {}
    const char* classKey() const override { return "w"; }
    void onDestruct() override { ++*destructs; }
};

uint32_t addLogic(KestrixCode::Runtime& rt, int* destructs)
{
    return rt.addCompiled(KestrixCode::CompiledPtr(new Counted(destructs),
                                                   KestrixCode::CompiledDeleter{[](auto* c) { delete c; }}),
                          KestrixCode::HostBindings(), KestrixCode::ClassIdentity());
}

} // namespace

TEST(WidgetManager, ClearDestroysEveryLogicObjectInTheHostingRuntime)
{
    KestrixCode::Runtime shared;
    WidgetManager widgets;
    widgets.setRuntime(&shared);
    int destructs = 0;
    WidgetManager::Instance w;
    w.scriptId = addLogic(shared, &destructs);
    w.id = static_cast<int32_t>(w.scriptId);
    w.embeds.push_back({1, 0, 3, addLogic(shared, &destructs)});
    widgets.instances.push_back(w);
    widgets.focusedWidget = w.id;
    widgets.dirty = false;

    widgets.clear();
    EXPECT_EQ(destructs, 2);
    EXPECT_FALSE(shared.alive(w.scriptId));
    EXPECT_TRUE(widgets.instances.empty());
    EXPECT_EQ(widgets.focusedWidget, 0);
    EXPECT_TRUE(widgets.dirty);
    EXPECT_TRUE(widgets.ownRuntime.instances.empty());
}
