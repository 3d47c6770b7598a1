#include "WorldTestSupport.h"

#include "KestrixScene/Components/FoliageComponents.h"
#include "KestrixScene/Components/LightComponents.h"
#include "KestrixScene/Components/MeshComponents.h"
#include "KestrixScene/Components/ParticleComponents.h"
#include "KestrixScene/Components/RopeTrailComponents.h"
#include "KestrixScene/Components/SkeletalAnimationComponents.h"
#include "KestrixScene/EntityVisibility.h"

#include <gtest/gtest.h>

namespace {

using KE::VisibilityState;

class EntityVisibility : public ke::test::WorldTest {
protected:
    entt::entity child(entt::entity parent)
    {
        const entt::entity e = world.createEntity("E");
        world.reparentEntity(e, parent);
        return e;
    }
    entt::registry& reg() { return world.registry; }
};

TEST_F(EntityVisibility, EveryDrawingComponentCountsAndOneVisibleIsEnough)
{
    const entt::entity e = world.createEntity("All");
    auto& r = reg();
    r.emplace<MeshComponent>(e);
    r.emplace<SkeletalMeshComponent>(e);
    r.emplace<LightComponent>(e);
    r.emplace<ParticleSystemComponent>(e);
    r.emplace<FoliageComponent>(e);
    r.emplace<RopeComponent>(e);
    r.emplace<TrailComponent>(e);

    KE::setEntityVisible(r, e, false);
    EXPECT_EQ(KE::entityVisibility(r, e), VisibilityState::Hidden);
    EXPECT_FALSE(r.get<MeshComponent>(e).visible || r.get<SkeletalMeshComponent>(e).visible ||
                 r.get<LightComponent>(e).visible || r.get<ParticleSystemComponent>(e).visible ||
                 r.get<FoliageComponent>(e).visible || r.get<RopeComponent>(e).visible ||
                 r.get<TrailComponent>(e).visible);
    r.get<TrailComponent>(e).visible = true;
    EXPECT_EQ(KE::entityVisibility(r, e), VisibilityState::Visible);

    const entt::entity bare = world.createEntity("Bare");
    r.emplace<TransformComponent>(bare);
    EXPECT_EQ(KE::entityVisibility(r, bare), VisibilityState::None);
    KE::setEntityVisible(r, bare, false); // nothing to change
    EXPECT_EQ(KE::entityVisibility(r, bare), VisibilityState::None);
}

TEST_F(EntityVisibility, SubtreesAnswerForTheirDescendants)
{
    auto& r = reg();
    const entt::entity parent = world.createEntity("Parent");
    const entt::entity hiddenChild = child(parent);
    const entt::entity middle = child(parent);
    const entt::entity grandchild = child(middle);
    r.emplace<MeshComponent>(hiddenChild).visible = false;
    EXPECT_EQ(KE::subtreeVisibility(r, parent), VisibilityState::Hidden);
    r.emplace<LightComponent>(grandchild);
    EXPECT_EQ(KE::subtreeVisibility(r, parent), VisibilityState::Visible);
    EXPECT_EQ(KE::subtreeVisibility(r, middle), VisibilityState::Visible);
    EXPECT_EQ(KE::entityVisibility(r, parent), VisibilityState::None);

    KE::setSubtreeVisible(r, parent, false);
    EXPECT_EQ(KE::subtreeVisibility(r, parent), VisibilityState::Hidden);
    EXPECT_FALSE(r.get<LightComponent>(grandchild).visible);
    // Entities added later keep their own flags.
    r.emplace<MeshComponent>(child(middle));
    EXPECT_EQ(KE::subtreeVisibility(r, parent), VisibilityState::Visible);

    // A child list that leads back into its own subtree is walked once.
    r.get<HierarchyComponent>(grandchild).children.push_back(parent);
    KE::setSubtreeVisible(r, parent, true);
    EXPECT_EQ(KE::subtreeVisibility(r, middle), VisibilityState::Visible);

    r.destroy(hiddenChild);
    EXPECT_EQ(KE::subtreeVisibility(r, hiddenChild), VisibilityState::None);
    KE::setSubtreeVisible(r, hiddenChild, false); // ignored
}

TEST_F(EntityVisibility, InactivityInheritsDownAtMost255Levels)
{
    auto& r = reg();
    const entt::entity grandparent = world.createEntity("Grandparent");
    const entt::entity e = child(child(grandparent));
    EXPECT_FALSE(KE::anyEntityInactive(r));
    EXPECT_TRUE(KE::isEntityActive(r, e));

    KE::setEntityActive(r, grandparent, false);
    KE::setEntityActive(r, grandparent, false); // keeps the one it has
    EXPECT_TRUE(KE::anyEntityInactive(r));
    EXPECT_TRUE(KE::isEntityActiveSelf(r, e));
    EXPECT_FALSE(KE::isEntityActive(r, e));
    EXPECT_FALSE(KE::isEntityActiveSelf(r, grandparent));

    // 255 ancestors are tested; the 256th is not.
    entt::entity deep = grandparent;
    for (int i = 0; i < 256; ++i)
        deep = child(deep);
    EXPECT_FALSE(KE::isEntityActive(r, r.get<HierarchyComponent>(deep).parent));
    EXPECT_TRUE(KE::isEntityActive(r, deep));

    KE::setEntityActive(r, grandparent, true);
    EXPECT_FALSE(KE::anyEntityInactive(r));
    EXPECT_TRUE(KE::isEntityActive(r, e));

    r.destroy(e);
    EXPECT_FALSE(KE::isEntityActive(r, e));
    EXPECT_FALSE(KE::isEntityActiveSelf(r, e));
    KE::setEntityActive(r, e, false); // ignored
    EXPECT_FALSE(KE::anyEntityInactive(r));
}

} // namespace
