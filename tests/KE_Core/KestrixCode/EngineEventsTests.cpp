#include "KestrixCode/EngineEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace KestrixCode;

namespace {

std::vector<std::string> strings(const std::vector<const char*>& list)
{
    return std::vector<std::string>(list.begin(), list.end());
}

} // namespace

TEST(KestrixCodeEngineEvents, TableRowsAndLookups)
{
    const std::vector<EngineEventDesc>& events = engineEvents();
    ASSERT_EQ(events.size(), 62u);
    struct Row {
        size_t index;
        const char* name;
        const char* handler;
        PinType arg;
        bool perElement;
    };
    const Row rows[] = {
        {0, "PreConstruct", "onPreConstruct", PinType::Exec, false},
        {3, "Tick", "onTick", PinType::Float, false},
        {5, "OnClicked", "onClicked", PinType::Exec, true},
        {20, "OnColorChanged", "onColorChanged", PinType::Color, true},
        {22, "OnClipFinished", "onClipFinished", PinType::String, false},
        {37, "OnDragMoved", "onDragMoved", PinType::Vec2, true},
        {38, "OnDragEnded", "onDragEnded", PinType::Bool, true},
        {42, "OnDismissed", "onDismissed", PinType::Exec, false},
        {55, "OnBeginOverlap", "onBeginOverlap", PinType::Int, false},
        {61, "OnAnimationNotifyEnd", "onAnimationNotifyEnd", PinType::String, false},
    };
    for (const Row& r : rows) {
        const EngineEventDesc& e = events[r.index];
        EXPECT_STREQ(e.name, r.name);
        EXPECT_STREQ(e.handler, r.handler);
        EXPECT_EQ(e.argType, r.arg) << r.name;
        EXPECT_EQ(e.perElement, r.perElement) << r.name;
        EXPECT_EQ(findEngineEvent(r.name), &e);
    }
    // Handlers are "on" + the name without its "On" prefix, for every row.
    for (const EngineEventDesc& e : events) {
        std::string name = e.name;
        if (name.rfind("On", 0) == 0)
            name.erase(0, 2);
        EXPECT_EQ(std::string(e.handler), "on" + name);
    }
    EXPECT_EQ(findEngineEvent("tick"), nullptr);
    EXPECT_EQ(findEngineEvent("OnTick"), nullptr);
    EXPECT_EQ(findEngineEvent(""), nullptr);
}

TEST(KestrixCodeEngineEvents, ClassChains)
{
    ASSERT_EQ(engineClasses().size(), 4u);
    EXPECT_TRUE(engineClassIsA("PlayerController", "Entity"));
    EXPECT_TRUE(engineClassIsA("PlayerController", "Object"));
    EXPECT_TRUE(engineClassIsA("PlayerController", ""));
    EXPECT_FALSE(engineClassIsA("Entity", "PlayerController"));
    EXPECT_TRUE(engineClassIsA("", "Object"));
    EXPECT_FALSE(engineClassIsA("Widget", "Object"));
    EXPECT_FALSE(engineClassIsA("PlayerCharacter", "PlayerController"));
    EXPECT_EQ(findEngineClass(""), findEngineClass("Object"));
    EXPECT_EQ(findEngineClass("Widget"), nullptr);

    EXPECT_EQ(
        strings(engineClassEvents("PlayerCharacter")),
        (std::vector<std::string>{"Construct", "Destruct", "BeginPlay", "Tick", "OnBeginOverlap",
                                  "OnEndOverlap", "OnHit", "OnHitEnd", "OnAnimationNotify",
                                  "OnAnimationNotifyBegin", "OnAnimationNotifyEnd", "OnCheatDetected"}));
    EXPECT_EQ(strings(engineClassEvents("")), (std::vector<std::string>{"Construct", "Destruct"}));
    EXPECT_TRUE(engineClassEvents("Widget").empty());

    const std::vector<EngineClassMember> members = engineClassMembers("PlayerController");
    ASSERT_EQ(members.size(), 4u);
    const char* labels[] = {"Get Owning Entity", "Possess", "Un Possess", "Get Possessed Character"};
    const char* apis[] = {"entity.owned", "player.possess", "player.unpossess", "player.possessed"};
    for (size_t k = 0; k < members.size(); ++k) {
        EXPECT_STREQ(members[k].label, labels[k]);
        EXPECT_STREQ(members[k].api, apis[k]);
        EXPECT_EQ(members[k].reserved, nullptr);
    }
    EXPECT_STREQ(engineClassMembers("PlayerCharacter").back().api, "player.controllerOf");
    EXPECT_TRUE(engineClassMembers("Nope").empty());
}

// Every test case runs in its own process, so this one sees a fresh table.
TEST(KestrixCodeEngineEvents, NamesAreInternedInOrderOfFirstUse)
{
    EXPECT_EQ(eventId(""), 0u);
    EXPECT_EQ(eventName(1), "");
    EXPECT_EQ(eventId("Construct"), 1u);
    EXPECT_EQ(eventId("Tick"), 2u);
    EXPECT_EQ(eventId("Construct"), 1u);
    EXPECT_EQ(eventName(2), "Tick");
    EXPECT_EQ(eventName(0), "");
    EXPECT_EQ(eventName(99), "");

    std::vector<std::thread> threads;
    std::vector<uint32_t> ids(8);
    for (size_t t = 0; t < ids.size(); ++t)
        threads.emplace_back([&ids, t] {
            for (int k = 0; k < 200; ++k)
                eventId("Custom" + std::to_string(k));
            ids[t] = eventId("Shared");
        });
    for (std::thread& t : threads)
        t.join();
    for (uint32_t id : ids)
        EXPECT_EQ(id, ids[0]);
    EXPECT_EQ(eventName(ids[0]), "Shared");
    EXPECT_EQ(eventId("Custom199"), eventId("Custom199"));
    EXPECT_EQ(eventId("Shared"), 203u); // 2 + 200 customs, then Shared
}
