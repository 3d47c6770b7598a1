// The JSON form of particle graphs: exact output, the reading rules, refusal
// of damaged documents, and a particle graph asset decoding into the model.

#include "MaterialGraph/ParticleGraphJson.h"

#include "ContentManager/AssetEncode.h"
#include "ContentManager/KAssetReader.h"
#include "ContentManager/KAssetWriter.h"
#include "ContentManager/MeshFamilyDecode.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace KE;

namespace {

using T = ParticleNodeType;

void expectSame(const ParticleGraph& a, const ParticleGraph& b)
{
    EXPECT_EQ(a.nodes, b.nodes);
    EXPECT_EQ(a.links, b.links);
    EXPECT_EQ(a.nextId, b.nextId);
}

ParticleGraph read(const std::string& text)
{
    ParticleGraph g;
    EXPECT_TRUE(particleGraphFromJson(text, g)) << text;
    return g;
}

// Every kind, slots, a half of a UUID at or above 2^63, a float that is not
// exact in decimal, and links the editor would not make (dangling, several
// into one input).
ParticleGraph richGraph()
{
    ParticleGraph g = ParticleGraph::makeDefault();
    g.nodes[0].meshId = {0x8000000000000001ull, 5};
    g.nodes[0].matId = {0, 7};
    for (int kind = 1; kind <= 7; ++kind)
        g.addNode(static_cast<T>(kind), 10.25f * float(kind), -0.3f);
    g.findNode(2)->params[0] = 0.3f;
    g.findNode(5)->params[3] = -1e-7f;
    g.findNode(6)->matId = {1, 0};
    g.connect(2, 0, 1, 0);
    g.connect(5, 0, 6, 1);
    g.connect(6, 0, 1, 5);
    g.links.push_back({42, 0, 1, 9});
    g.links.push_back({3, 0, 1, 0});
    g.removeNode(7);
    return g;
}

} // namespace

TEST(ParticleGraphJsonTests, WritesCompactSortedTextWithOptionalKeysOmitted)
{
    EXPECT_EQ(particleGraphToJson(ParticleGraph{}), R"({"nextId":1,"version":1})");
    EXPECT_EQ(
        particleGraphToJson(ParticleGraph::makeDefault()),
        R"({"nextId":2,"nodes":[{"id":1,"p":[0.0,0.0,0.0,0.0],"type":"Emitter Output","x":300.0,"y":120.0}],)"
        R"("version":1})");

    ParticleGraphNode node;
    node.id = 3;
    node.type = T::ConstColor;
    node.params[0] = 0.3f;
    node.params[2] = -2.5f;
    node.x = 10.25f;
    node.y = -4.0f;
    node.meshId = {0x8000000000000001ull, 5};
    node.matId = {0, 7};
    EXPECT_EQ(particleNodeToJson(node),
              R"({"id":3,"matId":{"hi":0,"lo":7},"meshId":{"hi":9223372036854775809,"lo":5},)"
              R"("p":[0.30000001192092896,0.0,-2.5,0.0],"type":"Const Color","x":10.25,"y":-4.0})");

    ParticleGraph linked = ParticleGraph::makeDefault();
    linked.addNode(T::ConstFloat, 0, 0);
    linked.connect(2, 0, 1, 3);
    // A type value without a descriptor is written as the Emitter Output.
    linked.nodes[1].type = static_cast<T>(77);
    EXPECT_EQ(particleGraphToJson(linked),
              R"({"links":[{"dn":1,"dp":3,"sn":2,"sp":0}],"nextId":3,"nodes":[)"
              R"({"id":1,"p":[0.0,0.0,0.0,0.0],"type":"Emitter Output","x":300.0,"y":120.0},)"
              R"({"id":2,"p":[1.0,0.0,0.0,0.0],"type":"Emitter Output","x":0.0,"y":0.0}],"version":1})");
}

TEST(ParticleGraphJsonTests, RoundTripReproducesGraphsAndText)
{
    const ParticleGraph g = richGraph();
    const std::string text = particleGraphToJson(g);
    ParticleGraph back;
    ASSERT_TRUE(particleGraphFromJson(text, back));
    expectSame(back, g);
    EXPECT_EQ(particleGraphToJson(back), text);

    for (const ParticleGraphNode& node : g.nodes) {
        ParticleGraphNode single;
        ASSERT_TRUE(particleNodeFromJson(particleNodeToJson(node), single));
        EXPECT_EQ(single, node);
    }
}

TEST(ParticleGraphJsonTests, NonFiniteNumbersAreWrittenAsZeroSoTheDocumentReadsBack)
{
    ParticleGraph g = ParticleGraph::makeDefault();
    const int id = g.addNode(T::RandomRange, std::numeric_limits<float>::infinity(), 1.0f);
    g.findNode(id)->params[1] = std::nanf("");
    g.findNode(id)->params[2] = -std::numeric_limits<float>::infinity();
    const ParticleGraph back = read(particleGraphToJson(g));
    ASSERT_EQ(back.nodes.size(), 2u);
    const ParticleGraphNode& n = back.nodes[1];
    EXPECT_EQ(n.x, 0.0f);
    EXPECT_EQ(n.params[0], 0.0f);
    EXPECT_EQ(n.params[1], 0.0f);
    EXPECT_EQ(n.params[2], 0.0f);
}

TEST(ParticleGraphJsonTests, ReadingRules)
{
    {
        const ParticleGraph g = read("{}");
        EXPECT_TRUE(g.nodes.empty());
        EXPECT_TRUE(g.links.empty());
        EXPECT_EQ(g.nextId, 1);
    }
    // nextId ends above every accepted id, whatever was stored.
    EXPECT_EQ(read(R"({"nextId":3,"nodes":[{"type":"Add","id":7}]})").nextId, 8);
    EXPECT_EQ(read(R"({"nodes":[{"type":"Add","id":4},{"type":"Add","id":2}]})").nextId, 5);
    EXPECT_EQ(read(R"({"nextId":9,"nodes":[{"type":"Add","id":4}]})").nextId, 9);
    EXPECT_EQ(read(R"({"nodes":[{"type":"Add","id":2147483647}]})").nextId, 2147483647);
    {
        // Absent members read as zero: no kind defaults for "p".
        const ParticleGraph g = read(R"({"nodes":[{"type":"Const Color"}]})");
        ASSERT_EQ(g.nodes.size(), 1u);
        EXPECT_EQ(g.nodes[0], (ParticleGraphNode{0, T::ConstColor, {0, 0, 0, 0}, 0, 0, {}, {}}));
    }
    {
        // Unknown kinds (wrong case, absent type) are dropped, with their
        // other members unread; the rest stays in order.
        const ParticleGraph g =
            read(R"({"nodes":[{"type":"const float","id":"x"},{"type":"Const Float","id":2},)"
                 R"({"id":3},{"type":"Lerp","id":4}],"links":[{"sn":9,"dn":4}]})");
        ASSERT_EQ(g.nodes.size(), 2u);
        EXPECT_EQ(g.nodes[0].id, 2);
        EXPECT_EQ(g.nodes[1].type, T::Lerp);
        EXPECT_EQ(g.links, (std::vector<ParticleGraphLink>{{9, 0, 4, 0}}));
    }
    {
        // Short and long "p", "p" that is no array, slots that are no objects,
        // numbers beyond the float range.
        const ParticleGraph g = read(R"({"nodes":[)"
                                     R"({"type":"Random Range","p":[2,3]},)"
                                     R"({"type":"Const Vec3","p":[1,2,3,4,5,"six"]},)"
                                     R"({"type":"Const Float","p":{"0":1},"meshId":5,"matId":[1,2]},)"
                                     R"({"type":"Const Float","x":1e300,"y":-1e300,"meshId":{"lo":-1}}]})");
        ASSERT_EQ(g.nodes.size(), 4u);
        EXPECT_EQ(g.nodes[0].params[0], 2.0f);
        EXPECT_EQ(g.nodes[0].params[1], 3.0f);
        EXPECT_EQ(g.nodes[0].params[2], 0.0f);
        EXPECT_EQ(g.nodes[1].params[3], 4.0f);
        EXPECT_EQ(g.nodes[2].params[0], 0.0f);
        EXPECT_TRUE(g.nodes[2].meshId.isNull());
        EXPECT_TRUE(g.nodes[2].matId.isNull());
        EXPECT_EQ(g.nodes[3].x, FLT_MAX);
        EXPECT_EQ(g.nodes[3].y, -FLT_MAX);
        EXPECT_EQ(g.nodes[3].meshId, (UUID{0, UINT64_MAX}));
    }
    {
        // Links are kept as stored; an element that is no object is a zero link.
        const ParticleGraph g =
            read(R"({"links":[5,{"sn":1,"sp":2,"dn":3,"dp":4},{"sn":1,"sp":2,"dn":3,"dp":4},)"
                 R"({},null],"nodes":null,"version":"anything"})");
        EXPECT_EQ(g.links,
                  (std::vector<ParticleGraphLink>{{0, 0, 0, 0}, {1, 2, 3, 4}, {1, 2, 3, 4}, {}, {}}));
        EXPECT_TRUE(g.nodes.empty());
    }
}

TEST(ParticleGraphJsonTests, DamagedDocumentsAreRefusedWholeWithTheGraphUnchanged)
{
    const char* damaged[] = {
        "",
        "{",
        "[]",
        "5",
        "null",
        R"("graph")",
        R"({"nodes":[{"type":"Add","id":1}]} trailing)",
        // Members of the wrong JSON type.
        R"({"nextId":"3"})",
        R"({"nodes":5})",
        R"({"nodes":{"type":"Add"}})",
        R"({"nodes":[{"type":"Add","id":1},7]})",
        R"({"nodes":[{"type":3}]})",
        R"({"nodes":[{"type":"Add","id":"1"}]})",
        R"({"nodes":[{"type":"Add","id":true}]})",
        R"({"nodes":[{"type":"Add","x":"1"}]})",
        R"({"nodes":[{"type":"Add","y":null}]})",
        R"({"nodes":[{"type":"Add","p":[1,"2"]}]})",
        R"({"nodes":[{"type":"Add","meshId":{"hi":"1"}}]})",
        R"({"nodes":[{"type":"Add","matId":{"lo":1.5}}]})",
        R"({"links":{"sn":1}})",
        R"({"links":[{"sn":1,"dp":"0"}]})",
    };
    const ParticleGraph original = richGraph();
    for (const char* text : damaged) {
        ParticleGraph g = original;
        EXPECT_FALSE(particleGraphFromJson(text, g)) << text;
        expectSame(g, original);
    }
}

TEST(ParticleGraphJsonTests, SingleNodeIsCopiedWholeOrNotAtAll)
{
    ParticleGraphNode target;
    target.id = 9;
    target.type = T::Lerp;
    target.params[0] = 5.0f;
    target.meshId = {1, 2};
    const ParticleGraphNode original = target;
    const char* refused[] = {
        R"({"type":"Spark","id":1})", R"({"id":1})",
        R"([{"type":"Add"}])",        "nonsense",
        R"({"type":"Add","id":[1]})", R"({"type":"Add","p":[null]})",
    };
    for (const char* text : refused) {
        EXPECT_FALSE(particleNodeFromJson(text, target)) << text;
        EXPECT_EQ(target, original) << text;
    }
    // Members the text lacks become zero, not what the target held.
    ASSERT_TRUE(particleNodeFromJson(R"({"type":"Const Vec3","id":4,"p":[7]})", target));
    EXPECT_EQ(target, (ParticleGraphNode{4, T::ConstVec3, {7, 0, 0, 0}, 0, 0, {}, {}}));
}

TEST(ParticleGraphJsonTests, ParticleGraphAssetDecodesIntoTheModel)
{
    ParticleGraphAsset asset;
    asset.type = AssetType::ParticleGraph;
    asset.path = "Particles/Sparks.kasset";
    asset.graphJson = particleGraphToJson(richGraph());
    KAsset::Writer writer;
    ASSERT_TRUE(encodeAssetChunks(asset, writer));
    KAsset::Reader reader;
    ASSERT_TRUE(reader.openData(writer.toBytes(static_cast<uint16_t>(asset.type))));
    ParticleGraphAsset decoded;
    decoded.path = asset.path;
    AssetChunks::decodeParticleGraph(reader, decoded);

    ParticleGraph g = ParticleGraph::makeDefault();
    ASSERT_TRUE(particleGraphFromJson(decoded.graphJson, g));
    expectSame(g, richGraph());
}
