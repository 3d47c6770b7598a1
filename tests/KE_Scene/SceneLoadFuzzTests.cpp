// Randomly damaged scene documents through every load entry point: wrong
// types, missing and duplicated members, huge numbers and NaN anywhere in the
// tree. A load may build the document or refuse it, but it never crashes or
// throws, and a refused load leaves the world as it was.

#include "SceneSerializerTestSupport.h"

#include "SceneSerializer/SceneDocument.h"

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <random>

using ke::test::SceneTest;
using json = nlohmann::json;

namespace {

class SceneLoadFuzz : public SceneTest, public ::testing::WithParamInterface<int> {
protected:
    // One entity per stored component kind, each read from an empty object,
    // and one entity with filled-in blobs, lists and nested records.
    json seedDocument()
    {
        KestrixWorld source;
        for (const ComponentCodec& codec : componentCodecs()) {
            const entt::entity e = source.createEntity(codec.key);
            applyComponents(source.registry, e, json{{codec.key, json::object()}});
        }
        const entt::entity rich = source.createEntity("rich");
        const auto blob = [](const std::vector<float>& values) {
            return SceneSerializer::encodeBase64(reinterpret_cast<const uint8_t*>(values.data()),
                                                 values.size() * 4);
        };
        const std::vector<int32_t> tris{0, 2, 1, 0, 3, 2};
        applyComponents(
            source.registry, rich,
            json{{"navmesh",
                  {{"config", {{"cellSize", 0.5}, {"cellHeight", 0.5}}},
                   {"geometry",
                    {{"vertsB64", blob({-4, 0, -4, 4, 0, -4, 4, 0, 4, -4, 0, 4})},
                     {"trisB64",
                      SceneSerializer::encodeBase64(reinterpret_cast<const uint8_t*>(tris.data()), 24)}}}}},
                 {"navagent", {{"targetPos", {1, 2, 3}}}},
                 {"terrain",
                  {{"resolution", 4},
                   {"weightRes", 1},
                   {"layerWeightsB64", "AAAAAA=="},
                   {"sculptHeightsB64", blob({1, 2, 3, 4})},
                   {"waterRes", 2},
                   {"waterCellsB64", "BAEAgA=="},
                   {"waterBodies",
                    {{{"id", 1},
                      {"sourceSpline", {1, 1}},
                      {"polygonB64", blob({0, 0})},
                      {"lakeBed",
                       {{"depth", 1},
                        {"bank", 1},
                        {"res", 4},
                        {"rect", {0, 0, 1, 1}},
                        {"deltaB64", blob({1})}}},
                      {"physics", {{"flow", {1, 1}}}},
                      {"underwaterFog", {{"deepColor", {1, 1, 1}}}}}}}}},
                 {"foliage",
                  {{"layers",
                    {{{"lods", {{{"distance", 5}}}}, {"maskRes", 1}, {"densityMaskB64", "AA=="}},
                     json::object()}}}},
                 {"animationlayers", {{"layers", {{{"name", "a"}}}}}},
                 {"ik", {{"feet", {{{"foot", "f"}}}}, {"lookAt", {{"chain", {"a"}}, {"chainWeights", {1}}}}}},
                 {"animstatemachine",
                  {{"states", {{{"name", "s"}}}},
                   {"transitions", {{{"fromState", "s"}}}},
                   {"params", {{"p", 1}}}}},
                 {"lod", {{"levels", {{{"meshId", {1, 2}}}}}}},
                 {"prefab",
                  {{"asset", {1, 2}},
                   {"bindings", {{{"template", {1, 1}}, {"entity", {2, 2}}}}},
                   {"overrides", {{{"entity", {1, 1}}, {"component", "mesh"}, {"property", "asset"}}}}}}});
        source.reparentEntity(rich, source.createEntity("parent"));
        return buildSceneJson(source);
    }

    // Every value of the tree, parents before children.
    static void collect(json& node, std::vector<json*>& out)
    {
        out.push_back(&node);
        if (node.is_object() || node.is_array())
            for (json& child : node)
                collect(child, out);
    }

    json damaged(const json& seed, std::mt19937& rng)
    {
        static const std::vector<json> replacements{json(nullptr),
                                                    json(true),
                                                    json(false),
                                                    json("text"),
                                                    json::object(),
                                                    json::array(),
                                                    json{1, 2},
                                                    json{1},
                                                    json(0),
                                                    json(-1),
                                                    json(1.5),
                                                    json(1e308),
                                                    json(-1e308),
                                                    json(std::numeric_limits<uint64_t>::max()),
                                                    json(std::numeric_limits<int64_t>::min()),
                                                    json(std::numeric_limits<double>::quiet_NaN()),
                                                    json(std::numeric_limits<double>::infinity()),
                                                    json(4294967296.0),
                                                    json(65536),
                                                    json(1e-30),
                                                    json("AAAA"),
                                                    json{{"x", 1}}};
        json doc = seed;
        const int edits = 1 + static_cast<int>(rng() % 3);
        for (int i = 0; i < edits; ++i) {
            std::vector<json*> nodes;
            collect(doc, nodes);
            json& target = *nodes[rng() % nodes.size()];
            switch (rng() % 4) {
            case 0:
            case 1:
                target = replacements[rng() % replacements.size()];
                break;
            case 2: // delete a member or an element
                if (target.is_object() && !target.empty()) {
                    auto it = target.begin();
                    std::advance(it, static_cast<long>(rng() % target.size()));
                    target.erase(it);
                } else if (target.is_array() && !target.empty()) {
                    target.erase(target.begin() + static_cast<long>(rng() % target.size()));
                }
                break;
            default: // duplicate a member under another key, or an element
                if (target.is_object() && !target.empty()) {
                    auto it = target.begin();
                    std::advance(it, static_cast<long>(rng() % target.size()));
                    const json copy = *it;
                    target[it.key() + "2"] = copy;
                } else if (target.is_array() && !target.empty()) {
                    target.push_back(target[rng() % target.size()]);
                }
                break;
            }
        }
        return doc;
    }

    // A world that already holds something, so that "unchanged" shows.
    static void fill(KestrixWorld& w)
    {
        const entt::entity keep = w.createEntity("Keep");
        w.setEntityId(keep, {77, 77});
        w.registry.emplace<TransformComponent>(keep);
    }
};

} // namespace

// The cases are spread over shards, each its own seeded run, so each test
// process stays short under the sanitizers too.
TEST_P(SceneLoadFuzz, DamagedDocumentsNeverCrashOrThrowAndRefusedLoadsChangeNothing)
{
    const json seed = seedDocument();
    ASSERT_GT(sceneEntityCount(seed), 40u);
    std::mt19937 rng(20240611u + static_cast<unsigned>(GetParam()));
    const auto file = dir / "fuzz.kescene";
    const int cases = 75;
    int refused = 0;
    auto world = std::make_unique<KestrixWorld>();
    fill(*world);
    json before = describe(*world);
    for (int i = 0; i < cases; ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        const json doc = damaged(seed, rng);
        const std::vector<uint8_t> cbor = json::to_cbor(doc);

        const auto whole = [&](const char* label, const std::function<bool(KestrixWorld&)>& load) {
            SCOPED_TRACE(label);
            bool ok = false;
            EXPECT_NO_THROW(ok = load(*world));
            if (!ok) {
                ++refused;
                EXPECT_EQ(describe(*world), before);
                return;
            }
            EXPECT_TRUE(hierarchyIsTree(*world));
            // A load that built something leaves a changed world: start afresh.
            world = std::make_unique<KestrixWorld>();
            fill(*world);
            before = describe(*world);
        };
        whole("memory", [&](KestrixWorld& w) { return serializer.loadFromMemory(w, cbor); });
        whole("additive json", [&](KestrixWorld& w) { return serializer.loadAdditiveFromJson(w, doc); });
        if (i % 8 == 0) {
            whole("additive memory",
                  [&](KestrixWorld& w) { return serializer.loadAdditiveFromMemory(w, cbor); });
            ke::test::writeFile(file, doc.dump());
            whole("text file", [&](KestrixWorld& w) { return serializer.loadJSON(w, file); });
            whole("additive text file", [&](KestrixWorld& w) {
                return serializer.loadAdditive(w, file, KE::SerializeFormat::JSON);
            });
            std::ofstream(file, std::ios::binary | std::ios::trunc)
                .write(reinterpret_cast<const char*>(cbor.data()), static_cast<std::streamsize>(cbor.size()));
            whole("binary file", [&](KestrixWorld& w) { return serializer.loadBinary(w, file); });
            EXPECT_NO_THROW(KE::parseSceneText(doc.dump(), 256));
            EXPECT_NO_THROW(KE::parseSceneCbor(cbor, 256));
        }

        // One damaged entity's components as a component payload.
        if (doc.is_object() && doc.contains("entities") && doc["entities"].is_array() &&
            !doc["entities"].empty()) {
            const json& record = doc["entities"][rng() % doc["entities"].size()];
            if (record.is_object() && record.contains("components")) {
                const entt::entity target = findNamed(*world, "Keep");
                bool ok = false;
                EXPECT_NO_THROW(ok = serializer.applyEntityComponents(*world, target,
                                                                      json::to_cbor(record["components"])));
                if (!ok) {
                    EXPECT_EQ(describe(*world), before);
                } else {
                    world = std::make_unique<KestrixWorld>();
                    fill(*world);
                    before = describe(*world);
                }
            }
        }
    }
    // The damage reaches the readers' type checks, not only the document frame.
    EXPECT_GT(refused, cases / 10);
}

INSTANTIATE_TEST_SUITE_P(Shards, SceneLoadFuzz, ::testing::Range(0, 16));
