// The JSON form of material graphs: exact output, the reading rules, version 1
// pin remapping and refusal of documents that are not graphs.

#include "MaterialGraph/MaterialGraphJson.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

using namespace KE;

namespace {

void expectSameGraph(const MaterialGraph& a, const MaterialGraph& b)
{
    ASSERT_EQ(a.nodes.size(), b.nodes.size());
    for (size_t i = 0; i < a.nodes.size(); ++i) {
        const MatGraphNode& x = a.nodes[i];
        const MatGraphNode& y = b.nodes[i];
        EXPECT_EQ(x.id, y.id);
        EXPECT_EQ(x.type, y.type);
        EXPECT_EQ(std::memcmp(x.params, y.params, sizeof x.params), 0);
        EXPECT_EQ(x.payload, y.payload);
        EXPECT_EQ(x.x, y.x);
        EXPECT_EQ(x.y, y.y);
        EXPECT_EQ(x.group, y.group);
        EXPECT_EQ(x.tooltip, y.tooltip);
        EXPECT_EQ(x.tess.maxFactor, y.tess.maxFactor);
        EXPECT_EQ(x.tess.maxDisplacement, y.tess.maxDisplacement);
    }
    EXPECT_EQ(a.links, b.links);
    ASSERT_EQ(a.comments.size(), b.comments.size());
    for (size_t i = 0; i < a.comments.size(); ++i) {
        EXPECT_EQ(a.comments[i].id, b.comments[i].id);
        EXPECT_EQ(a.comments[i].text, b.comments[i].text);
        EXPECT_EQ(a.comments[i].h, b.comments[i].h);
    }
    EXPECT_EQ(a.nextId, b.nextId);
}

MaterialGraph read(const std::string& text)
{
    MaterialGraph g;
    EXPECT_TRUE(materialGraphFromJson(text, g)) << text;
    return g;
}

} // namespace

TEST(MaterialGraphJsonTests, WritesCompactSortedTextWithOptionalKeysOmitted)
{
    EXPECT_EQ(materialGraphToJson(MaterialGraph{}), R"({"nextId":1,"version":2})");
    EXPECT_EQ(
        materialGraphToJson(MaterialGraph::makeDefault()),
        R"({"links":[{"dn":1,"dp":0,"sn":2,"sp":0}],"nextId":3,"nodes":[)"
        R"({"id":1,"p":[1.0,0.0,0.5,0.0],"type":"Output","x":380.0,"y":120.0},)"
        R"({"id":2,"p":[0.800000011920929,0.800000011920929,0.800000011920929,0.0],"type":"Color","x":80.0,"y":120.0}],)"
        R"("version":2})");

    MatGraphNode param;
    param.id = 4;
    param.type = MatNodeType::ParamFloat;
    param.payload = "Gloss";
    param.group = "Surface";
    param.tooltip = "How shiny";
    EXPECT_EQ(
        matNodeToJson(param),
        R"js({"g":"Surface","id":4,"p":[0.0,0.0,0.0,0.0],"s":"Gloss","tt":"How shiny","type":"Param (Float)","x":0.0,"y":0.0})js");

    MatGraphNode output;
    output.type = MatNodeType::Output;
    output.tess.maxFactor = 16;
    EXPECT_NE(matNodeToJson(output).find(
                  R"("tess":{"far":40.0,"max":16.0,"maxDisp":0.10000000149011612,"near":5.0})"),
              std::string::npos);
    MatGraphNode notOutput = output;
    notOutput.type = MatNodeType::Add;
    EXPECT_EQ(matNodeToJson(notOutput).find("tess"), std::string::npos);

    EXPECT_EQ(matCommentToJson(MatGraphComment{3, "Note", 1, 2, 260, 180}),
              R"({"h":180.0,"id":3,"t":"Note","w":260.0,"x":1.0,"y":2.0})");
}

TEST(MaterialGraphJsonTests, GraphRoundTripsBitForBit)
{
    MaterialGraph g = MaterialGraph::makeDefault();
    const int tex = g.addNode(MatNodeType::TextureSample, -12.5f, 3.25f);
    g.findNode(tex)->payload = "Textures/Grass.kasset";
    const int param = g.addNode(MatNodeType::ParamColor, 0.1f, 0.2f);
    g.findNode(param)->group = "Tint";
    g.findNode(param)->tooltip = "ünïcode";
    g.findNode(1)->tess = {12, 3, 60, 0.25f};
    g.findNode(1)->params[1] = 1.0f / 3.0f;
    g.connect(tex, 0, 1, 0);
    g.connect(param, 0, 1, 4);
    g.comments.push_back({g.nextId++, "Base", 10, 20, 300, 150});
    expectSameGraph(read(materialGraphToJson(g)), g);
}

// Whatever a graph holds, the text written for it reads back: JSON has no NaN
// or infinity, and a string cut inside a UTF-8 sequence must not throw.
TEST(MaterialGraphJsonTests, NonFiniteNumbersAndBadUtf8StillGiveAReadableGraph)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    MaterialGraph g = MaterialGraph::makeDefault();
    MatGraphNode& output = *g.findNode(1);
    output.params[1] = nan;
    output.x = -inf;
    output.tess.maxFactor = inf;
    output.tooltip = "bad \xC3";
    g.findNode(2)->payload = "\xFF\xFE";
    g.comments.push_back({g.nextId++, "note \xE2\x82", nan, 2, inf, 180});

    std::string text;
    ASSERT_NO_THROW(text = materialGraphToJson(g));
    const MaterialGraph back = read(text);
    ASSERT_EQ(back.nodes.size(), 2u);
    EXPECT_EQ(back.nodes[0].params[0], 1.0f);
    EXPECT_EQ(back.nodes[0].params[1], 0.0f);
    EXPECT_EQ(back.nodes[0].x, 0.0f);
    EXPECT_EQ(back.nodes[0].tess.maxFactor, 0.0f);
    EXPECT_EQ(back.nodes[0].tooltip, "bad \xEF\xBF\xBD"); // U+FFFD
    EXPECT_EQ(back.nodes[1].payload, "\xEF\xBF\xBD\xEF\xBF\xBD");
    ASSERT_EQ(back.comments.size(), 1u);
    EXPECT_EQ(back.comments[0].x, 0.0f);
    EXPECT_EQ(back.comments[0].y, 2.0f);
    EXPECT_EQ(back.comments[0].w, 0.0f);
    EXPECT_EQ(back.comments[0].text, "note \xEF\xBF\xBD");

    // The single-item writers follow the same rules.
    MatGraphNode node;
    ASSERT_NO_THROW(text = matNodeToJson(output));
    EXPECT_TRUE(matNodeFromJson(text, node)) << text;
    EXPECT_EQ(node.params[1], 0.0f);
    MatGraphComment comment;
    ASSERT_NO_THROW(text = matCommentToJson(g.comments[0]));
    EXPECT_TRUE(matCommentFromJson(text, comment)) << text;
    EXPECT_EQ(comment.w, 0.0f);
}

TEST(MaterialGraphJsonTests, ReadingRules)
{
    // nextId: the largest of the stored value, every node id + 1 and every comment id + 1.
    const MaterialGraph ids = read(R"({"nextId":2,"nodes":[{"id":1,"type":"Time"},{"id":7,"type":"Time"}],)"
                                   R"("comments":[{"id":9}]})");
    EXPECT_EQ(ids.nextId, 10);
    EXPECT_EQ(ids.comments[0].w, 260.0f);
    MaterialGraph grown = ids;
    EXPECT_EQ(grown.addNode(MatNodeType::Time, 0, 0), 10);
    EXPECT_EQ(read(R"({"nodes":[{"id":2147483647,"type":"Time"}]})").nextId, 2147483647); // no wrap-around

    // Unknown kinds are dropped; links to them stay dangling.
    const MaterialGraph dropped = read(R"({"nodes":[{"id":1,"type":"ConstColor"},{"id":2,"type":"color"},)"
                                       R"({"id":3,"type":"Color"}],"links":[{"sn":1,"dn":3},[1,2,3,4]]})");
    ASSERT_EQ(dropped.nodes.size(), 1u);
    EXPECT_EQ(dropped.nodes[0].type, MatNodeType::ConstColor);
    EXPECT_EQ(dropped.links, (std::vector<MatGraphLink>{{1, 0, 3, 0}, {0, 0, 0, 0}}));

    // "p": only an array, up to four numbers (booleans count as 0 or 1).
    const MaterialGraph params =
        read(R"({"nodes":[{"type":"Float","p":[2,true]},{"type":"Float","p":{"a":1}},)"
             R"({"type":"UV"},{"type":"UV","p":[0,0,3,4]}]})");
    EXPECT_EQ(params.nodes[0].params[0], 2.0f);
    EXPECT_EQ(params.nodes[0].params[1], 1.0f);
    EXPECT_EQ(params.nodes[0].params[2], 0.0f);
    EXPECT_EQ(params.nodes[1].params[0], 0.0f);
    EXPECT_EQ(params.nodes[2].params[0], 1.0f); // a zero tiling reads as one
    EXPECT_EQ(params.nodes[3].params[1], 1.0f);
    EXPECT_EQ(params.nodes[3].params[3], 4.0f);

    // A tessellation value that is not a number keeps its default.
    const MaterialGraph tess = read(R"({"nodes":[{"type":"Output","tess":{"max":"9","near":2,"far":80}}]})");
    EXPECT_EQ(tess.nodes[0].tess.maxFactor, 8.0f);
    EXPECT_EQ(tess.nodes[0].tess.fadeNear, 2.0f);
    EXPECT_EQ(tess.nodes[0].tess.fadeFar, 80.0f);
    EXPECT_EQ(tess.nodes[0].tess.maxDisplacement, 0.1f);
}

TEST(MaterialGraphJsonTests, VersionOneOutputPinsAreRemapped)
{
    const std::string nodes =
        R"("nodes":[{"id":1,"type":"Output"},{"id":2,"type":"Add"},{"id":3,"type":"Float"}])";
    const std::string links =
        R"("links":[{"sn":3,"dn":1,"dp":2},{"sn":3,"dn":1,"dp":7},{"sn":3,"dn":2,"dp":1},)"
        R"({"sn":3,"dn":1,"dp":6}])";
    const MaterialGraph v1 = read("{" + nodes + "," + links + "}");
    EXPECT_EQ(v1.links[0].dstPin, 3); // Roughness
    EXPECT_EQ(v1.links[1].dstPin, 7);
    EXPECT_EQ(v1.links[2].dstPin, 1); // not an Output node
    EXPECT_EQ(v1.links[3].dstPin, 8); // World Position Offset
    const MaterialGraph v2 = read("{\"version\":2," + nodes + "," + links + "}");
    EXPECT_EQ(v2.links[0].dstPin, 2);
}

TEST(MaterialGraphJsonTests, TextThatIsNotAGraphLeavesTheTargetUnchanged)
{
    const char* bad[] = {
        "",
        "[1,2]",
        "{\"nodes\":[1,2]",                             // syntax error
        "// c\n{}",                                     // comments are not accepted
        R"({"nodes":[{"type":"Float","x":"left"}]})",   // a string where a number is read
        R"({"nodes":[{"type":"Float","p":[1,null]}]})", // null inside "p"
        R"({"nodes":["Float"]})",                       // a node that is not an object
        R"({"nodes":[{"type":"Float","s":5}]})",        // a number where a string is read
    };
    for (const char* text : bad) {
        MaterialGraph g = MaterialGraph::makeDefault();
        EXPECT_FALSE(materialGraphFromJson(text, g)) << text;
        EXPECT_EQ(g.nodes.size(), 2u);
        EXPECT_EQ(g.nextId, 3);
    }

    MatGraphNode node;
    node.payload = "kept";
    EXPECT_FALSE(matNodeFromJson(R"({"type":"Nope"})", node));
    EXPECT_FALSE(matNodeFromJson(R"({"type":"Float","y":[]})", node));
    EXPECT_EQ(node.payload, "kept");
    EXPECT_TRUE(matNodeFromJson(R"({"type":"Float","id":5})", node));
    EXPECT_EQ(node.payload, "");
    EXPECT_EQ(node.id, 5);

    MatGraphComment comment{1, "kept", 0, 0, 10, 10};
    EXPECT_FALSE(matCommentFromJson("[]", comment));
    EXPECT_FALSE(matCommentFromJson(R"({"t":1})", comment));
    EXPECT_EQ(comment.text, "kept");
    EXPECT_TRUE(matCommentFromJson(R"({"t":"new"})", comment));
    EXPECT_EQ(comment.w, 260.0f);
}
