// Construct, update and destroy signals: when they fire, their order, and the
// order in which destroy takes an entity's components apart.

#include "EnttTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace entt_test;

namespace {

// Records each call as "<label>:<entity index>".
struct Recorder {
    std::vector<std::string> calls;
    void note(const char* label, entt::entity e)
    {
        calls.push_back(label + (":" + std::to_string(entt::to_entity(e))));
    }
    void onConstruct(entt::registry&, entt::entity e) { note("construct", e); }
    void onUpdate(entt::registry&, entt::entity e) { note("update", e); }
    void onDestroy(entt::registry& registry, entt::entity e)
    {
        // The component is still there while its listeners run.
        note(registry.all_of<Position>(e) ? "destroy" : "destroy-gone", e);
    }
};

Recorder* freeRecorder = nullptr;
void freeFirst(entt::registry&, entt::entity e)
{
    freeRecorder->note("first", e);
}
void freeSecond(entt::registry&, entt::entity e)
{
    freeRecorder->note("second", e);
}
void boundThird(Recorder& recorder, entt::registry&, entt::entity e)
{
    recorder.note("third", e);
}

// Listeners that look at the other components of the entity being destroyed.
struct Seen {
    std::vector<std::string> order;
};
void velocityGone(Seen& seen, entt::registry& registry, entt::entity e)
{
    seen.order.push_back(std::string("velocity sees name=") + (registry.all_of<Name>(e) ? "yes" : "no"));
}
void nameGone(Seen& seen, entt::registry& registry, entt::entity e)
{
    seen.order.push_back(std::string("name sees velocity=") + (registry.all_of<Velocity>(e) ? "yes" : "no"));
}
void tagGone(Seen& seen)
{
    seen.order.push_back("tag");
}
// Destroys the entity kept in the context, when it is still alive.
void destroyKept(entt::registry& registry)
{
    const entt::entity kept = registry.ctx().get<entt::entity>();
    if (registry.valid(kept))
        registry.destroy(kept);
}

class EnttSignal : public ::testing::Test {
protected:
    void SetUp() override
    {
        freeRecorder = &recorder;
        registry.on_construct<Position>().connect<&Recorder::onConstruct>(recorder);
        registry.on_update<Position>().connect<&Recorder::onUpdate>(&recorder);
        registry.on_destroy<Position>().connect<&Recorder::onDestroy>(recorder);
    }
    void TearDown() override { freeRecorder = nullptr; }

    Recorder recorder;
    entt::registry registry;
    entt::entity e = registry.create();
};

} // namespace

TEST_F(EnttSignal, EachWriteFiresItsSignal)
{
    struct Case {
        const char* what;
        std::function<void(entt::registry&, entt::entity)> write;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"emplace", [](auto& r, auto who) { r.template emplace<Position>(who, 1); }, {"construct:0"}},
        {"emplace_or_replace on a new component",
         [](auto& r, auto who) { r.template emplace_or_replace<Position>(who, 1); },
         {"construct:0"}},
        {"emplace_or_replace on an existing component",
         [](auto& r, auto who) {
             r.template emplace<Position>(who);
             r.template emplace_or_replace<Position>(who, 1);
         },
         {"construct:0", "update:0"}},
        {"replace",
         [](auto& r, auto who) {
             r.template emplace<Position>(who);
             r.template replace<Position>(who, 1);
         },
         {"construct:0", "update:0"}},
        {"patch",
         [](auto& r, auto who) {
             r.template emplace<Position>(who);
             r.template patch<Position>(who, [](Position& p) { p.value = 1; });
         },
         {"construct:0", "update:0"}},
        {"get_or_emplace twice",
         [](auto& r, auto who) {
             r.template get_or_emplace<Position>(who);
             r.template get_or_emplace<Position>(who);
         },
         {"construct:0"}},
        {"remove",
         [](auto& r, auto who) {
             r.template emplace<Position>(who);
             r.template remove<Position>(who);
             r.template remove<Position>(who);
         },
         {"construct:0", "destroy:0"}},
        {"destroy",
         [](auto& r, auto who) {
             r.template emplace<Position>(who);
             r.destroy(who);
         },
         {"construct:0", "destroy:0"}},
        {"clear of the type",
         [](auto& r, auto who) {
             r.template emplace<Position>(who);
             r.template clear<Position>();
         },
         {"construct:0", "destroy:0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        entt::registry fresh;
        Recorder local;
        fresh.on_construct<Position>().connect<&Recorder::onConstruct>(local);
        fresh.on_update<Position>().connect<&Recorder::onUpdate>(local);
        fresh.on_destroy<Position>().connect<&Recorder::onDestroy>(local);
        c.write(fresh, fresh.create());
        EXPECT_EQ(local.calls, c.expected);
    }
}

TEST_F(EnttSignal, ListenersRunLastConnectedFirstAndConnectOnlyOnce)
{
    auto sink = registry.on_construct<Velocity>();
    sink.connect<&freeFirst>();
    sink.connect<&freeSecond>();
    sink.connect<&boundThird>(recorder);
    sink.connect<&freeFirst>(); // moves to the end: now called first
    registry.emplace<Velocity>(e);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"first:0", "third:0", "second:0"}));

    recorder.calls.clear();
    sink.disconnect<&freeFirst>();
    sink.disconnect<&boundThird>(recorder);
    registry.emplace<Velocity>(registry.create());
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"second:1"});

    // Disconnecting an instance drops every listener bound to it.
    recorder.calls.clear();
    registry.on_construct<Position>().disconnect(recorder);
    registry.emplace<Position>(e);
    EXPECT_TRUE(recorder.calls.empty());
}

TEST_F(EnttSignal, ConnectingCreatesTheStorage)
{
    EXPECT_EQ(registry.storage(entt::type_id<Velocity>().hash()), nullptr);
    registry.on_destroy<Velocity>().connect<&freeFirst>();
    const entt::sparse_set* created = registry.storage(entt::type_id<Velocity>().hash());
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(created->empty());
}

TEST_F(EnttSignal, DestroyTakesStoragesApartInReverseCreationOrder)
{
    // Position's storage exists first (SetUp connected its signals), then
    // Name, Velocity and Tag in that order.
    registry.storage<Name>();
    Seen seen;
    registry.on_destroy<Velocity>().connect<&velocityGone>(seen);
    registry.on_destroy<Name>().connect<&nameGone>(seen);
    registry.on_destroy<Tag>().connect<&tagGone>(seen);

    // Emplace order is the opposite of storage order: it must not matter.
    registry.emplace<Tag>(e);
    registry.emplace<Velocity>(e);
    registry.emplace<Name>(e);
    registry.emplace<Position>(e);
    registry.destroy(e);
    EXPECT_EQ(seen.order,
              (std::vector<std::string>{"tag", "velocity sees name=yes", "name sees velocity=no"}));
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"construct:0", "destroy:0"}));
    EXPECT_FALSE(registry.valid(e));
}

TEST_F(EnttSignal, AViewCreatesItsStoragesInTheOrderListed)
{
    // The view creates Velocity's storage, then Name's; connecting in the
    // other order afterwards changes nothing, so destroy reaches Name first.
    registry.view<Velocity, Name>();
    Seen seen;
    registry.on_destroy<Name>().connect<&nameGone>(seen);
    registry.on_destroy<Velocity>().connect<&velocityGone>(seen);
    registry.emplace<Name>(e);
    registry.emplace<Velocity>(e);
    registry.destroy(e);
    EXPECT_EQ(seen.order, (std::vector<std::string>{"name sees velocity=yes", "velocity sees name=no"}));
}

TEST_F(EnttSignal, ListenerMayDestroyOtherEntities)
{
    const entt::entity child = registry.create();
    registry.emplace<Position>(child);
    registry.emplace<Name>(e, "parent");
    registry.ctx().emplace<entt::entity>(child);
    registry.on_destroy<Name>().connect<&destroyKept>();
    registry.destroy(e);
    EXPECT_FALSE(registry.valid(child));
    EXPECT_EQ(registry.storage<entt::entity>().in_use(), 0u);
    EXPECT_TRUE(registry.storage<Position>().empty());
}
