#include "ComponentCodecTestSupport.h"

#include "KestrixScene/Components/FoliageComponents.h"
#include "KestrixScene/SceneSerializer.h"
#include "SceneSerializer/FoliageCodec.h"

using json = nlohmann::json;

namespace {

class FoliageCodecs : public ke::test::ComponentCodecTest {
protected:
    static json layerKeys()
    {
        return json{{"mesh", {0, 0}},
                    {"material", {0, 0}},
                    {"density", 0.10000000149011612},
                    {"seed", 42},
                    {"minScale", 0.800000011920929},
                    {"maxScale", 1.2000000476837158},
                    {"drawDistance", 80.0},
                    {"maskRes", 128}};
    }
    static json with(json base, const json& changes)
    {
        base.update(changes);
        return base;
    }
    static std::string mask(size_t bytes)
    {
        const std::vector<uint8_t> data(bytes, 200);
        return SceneSerializer::encodeBase64(data.data(), data.size());
    }
};

} // namespace

TEST_F(FoliageCodecs, StoredFormsReadAndWriteBack)
{
    const json single = with(layerKeys(), {{"visible", true}});
    json lodsIn = json::array();
    for (int i = 0; i < 9; ++i)
        lodsIn.push_back({{"distance", 100 - 10 * i}, {"mesh", {1, i}}});
    lodsIn[0]["distance"] = -5;
    json lodsOut = json::array();
    for (int i : {0, 6, 5, 4, 3, 2, 1})
        lodsOut.push_back({{"mesh", {1, i}},
                           {"material", {0, 0}},
                           {"distance", i == 0 ? 0.0 : 100.0 - 10 * i},
                           {"density", 1.0}});
    expectTable({
        {"one default layer: single-layer form", "foliage", json::object(), single},
        {"hidden only layer",
         "foliage",
         {{"layerVisible", false}, {"visible", false}},
         with(layerKeys(), {{"layerVisible", false}, {"visible", false}})},
        {"no layers read back as one default layer", "foliage", {{"layers", json::array()}}, single},
        {"layers of another type: the object is the layer",
         "foliage",
         {{"layers", json::object()}, {"seed", 7}},
         with(single, {{"seed", 7}})},
        {"two layers",
         "foliage",
         {{"layers", {{{"name", "grass"}}, 5, {{"visible", false}}}}},
         {{"visible", true},
          {"layers", {with(layerKeys(), {{"name", "grass"}}), with(layerKeys(), {{"visible", false}})}}}},
        {"limits",
         "foliage",
         {{"weightLayer", 8},
          {"slopeMax", 1.5},
          {"slopeMin", -1},
          {"lodHysteresis", -1},
          {"heightMin", -20000},
          {"heightMax", 3},
          {"bucketSize", 16},
          {"castsShadow", false},
          {"contributesAO", false},
          {"shadowDistance", 5}},
         with(single, {{"lodHysteresis", 0.0},
                       {"heightMax", 3.0},
                       {"bucketSize", 16.0},
                       {"castsShadow", false},
                       {"contributesAO", false},
                       {"shadowDistance", 5.0}})},
        {"paint layer kept", "foliage", {{"weightLayer", 7}}, with(single, {{"weightLayer", 7}})},
        {"legacy material ids",
         "foliage",
         {{"material", {1024, 1}},
          {"mesh", {1024, 1}},
          {"lods", {{{"material", {1024, 1}}, {"density", 2}}}}},
         with(single,
              {{"material", {1536, 1}},
               {"mesh", {1024, 1}},
               {"lods",
                {{{"mesh", {0, 0}}, {"material", {1536, 1}}, {"distance", 50.0}, {"density", 1.0}}}}})},
        {"other material ids unchanged",
         "foliage",
         {{"material", {1024, 2}}},
         with(single, {{"material", {1024, 2}}})},
        {"seven levels sorted by distance, stable",
         "foliage",
         {{"lods", lodsIn}},
         with(single, {{"lods", lodsOut}})},
        {"mask of the right size",
         "foliage",
         {{"maskRes", 4}, {"densityMaskB64", mask(16)}},
         with(single, {{"maskRes", 4}, {"densityMaskB64", mask(16)}})},
        {"mask of the wrong size dropped",
         "foliage",
         {{"maskRes", 4}, {"densityMaskB64", mask(15)}},
         with(single, {{"maskRes", 4}})},
    });
    for (const json& bad : {json{{"density", "thick"}}, json{{"name", 5}}, json{{"castsShadow", 1}}, json(3),
                            json{{"layers", {{{"seed", "x"}}}}}})
        EXPECT_TRUE(readFails("foliage", bad));
}

TEST_F(FoliageCodecs, MoreThanThirtyTwoLayersLoadTheFirstWithOneWarning)
{
    const std::string warning = "Foliage: more than 32 layers on one landscape, the rest are dropped";
    json forty = json::array();
    for (int i = 0; i < 40; ++i)
        forty.push_back({{"seed", i}});
    const auto& many = readAs<FoliageComponent>("foliage", {{"layers", forty}});
    ASSERT_EQ(many.layers.size(), 32u);
    EXPECT_EQ(many.layers[31].seed, 31);
    EXPECT_EQ(log.count(KE::Log::Cat::Serialize, KE::LogLevel::Warning, warning), 1);

    json exact = json::array();
    for (int i = 0; i < 32; ++i)
        exact.push_back(json::object());
    for (int i = 0; i < 8; ++i)
        exact.push_back(i);
    EXPECT_EQ(readAs<FoliageComponent>("foliage", {{"layers", exact}}).layers.size(), 32u);
    EXPECT_EQ(log.count(warning), 1);
}

TEST_F(FoliageCodecs, LayersSurviveTextAndCborAndRescatterAfterALoad)
{
    const entt::entity e = reg.create();
    FoliageComponent c;
    c.visible = false;
    c.rescatterAll = false;
    c.layers.resize(3);
    c.layers[1].name = "rocks";
    c.layers[1].lods = {{{1, 1}, {2, 2}, 10.0f, 0.5f}, {{}, {}, 40.0f, 0.25f}};
    c.layers[1].maskRes = 2;
    c.layers[1].densityMask = {0, 64, 128, 255};
    c.layers[2].heightMin = -3.5f;
    for (FoliageLayer& l : c.layers)
        l.dirty = false;
    c.revision = 9;
    reg.emplace<FoliageComponent>(e, c);
    for (const json& stored : {throughText(e), throughCbor(e)}) {
        EXPECT_EQ(stored, serializeComponents(reg, e));
        const auto& back = reg.get<FoliageComponent>(read(stored));
        ASSERT_EQ(back.layers.size(), 3u);
        EXPECT_EQ(back.layers[1].densityMask, c.layers[1].densityMask);
        EXPECT_EQ(back.layers[1].lods.size(), 2u);
        EXPECT_TRUE(back.rescatterAll && back.layers[0].dirty && back.layers[2].dirty);
        EXPECT_EQ(back.revision, 0u);
    }
    // The layer form is shared with the landscape tools.
    const json layer = foliageLayerToJson(c.layers[1], "visible");
    EXPECT_EQ(foliageLayerToJson(foliageLayerFromJson(layer, "visible"), "visible"), layer);
}
