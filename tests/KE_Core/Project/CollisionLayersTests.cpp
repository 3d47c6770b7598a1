// Collision layers: names, the symmetric matrix, and the JSON form with its
// tolerant reading.

#include "LogCapture.h"
#include "Project/CollisionLayers.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using KE::CollisionLayerConfig;
using nlohmann::json;

class CollisionLayersTest : public ke::test::LogTest {};

CollisionLayerConfig read(const json& in)
{
    CollisionLayerConfig config;
    config.setLayerName(9, "stale"); // nothing of the previous content survives
    config.setCollides(0, 0, false);
    config.fromJson(in);
    return config;
}

TEST_F(CollisionLayersTest, DefaultsAndNames)
{
    const CollisionLayerConfig config;
    EXPECT_TRUE(config.isDefault());
    EXPECT_EQ(config.layerName(0), "Default");
    EXPECT_EQ(config.layerName(4), "Terrain");
    EXPECT_EQ(config.layerName(5), "Layer 5");
    EXPECT_EQ(config.layerName(-1), "Layer -1");
    EXPECT_EQ(config.layerName(16), "Layer 16");
    for (int a = 0; a < 16; ++a)
        for (int b = 0; b < 16; ++b)
            ASSERT_TRUE(config.collides(a, b));

    CollisionLayerConfig named;
    named.setLayerName(6, ""); // an empty name on an unnamed layer changes nothing
    named.setLayerName(16, "Out");
    named.setLayerName(-1, "Out");
    EXPECT_TRUE(named.isDefault());
    named.setLayerName(0, "");
    EXPECT_EQ(named.layerName(0), "Layer 0");
    EXPECT_FALSE(named.isDefault());
}

TEST_F(CollisionLayersTest, MatrixStaysSymmetricAndIgnoresBadIndices)
{
    CollisionLayerConfig config;
    EXPECT_TRUE(config.collides(-1, 0));
    EXPECT_TRUE(config.collides(0, 16));
    config.setCollides(0, 16, false);
    config.setCollides(-1, 3, false);
    EXPECT_TRUE(config.isDefault());

    config.setCollides(4, 9, false);
    EXPECT_FALSE(config.collides(9, 4));
    EXPECT_FALSE(config.isDefault());
    config.setCollides(9, 4, true);
    EXPECT_TRUE(config.collides(4, 9));
    EXPECT_TRUE(config.isDefault());
}

TEST_F(CollisionLayersTest, JsonTextAndRoundTrip)
{
    json out = json::array(); // whatever the value held is replaced
    CollisionLayerConfig().toJson(out);
    EXPECT_EQ(out.dump(), "{}");

    CollisionLayerConfig config;
    config.setLayerName(5, "Water");
    config.setLayerName(0, "");
    config.setCollides(2, 1, false);
    config.setCollides(3, 3, false);
    config.toJson(out);
    EXPECT_EQ(out.dump(), R"({"blocked":[[1,2],[3,3]],"names":{"0":"","5":"Water"}})");
    EXPECT_EQ(read(out), config);
    EXPECT_EQ(read(out).layerName(0), "Layer 0");
}

TEST_F(CollisionLayersTest, ReadingSkipsWhatItCannotUse)
{
    for (const json& in : {json::object(), json(nullptr), json::array({1}), json(3), json("x")})
        EXPECT_TRUE(read(in).isDefault()) << in.dump();

    ke::test::CaptureSink sink;
    const CollisionLayerConfig config = read(json::parse(R"({
        "names": {"abc": "X", " +7": "Seven", "16": "No", "-1": "No", "8": 3, "12x": "Twelve",
                  "4": "A", "04": "B"},
        "blocked": [[2.0, 3], [1, 16], [1, 2, 3], ["1", "2"], [-1, 2], 5, [3, 3], [9, 8]]
    })"));
    EXPECT_EQ(config.layerName(0), "X"); // no digits reads as layer 0
    EXPECT_EQ(config.layerName(7), "Seven");
    EXPECT_EQ(config.layerName(12), "Twelve");
    EXPECT_EQ(config.layerName(8), "Layer 8");
    EXPECT_EQ(config.layerName(4), "A"); // "4" comes after "04" in byte order and wins
    EXPECT_EQ(config.layerName(15), "Layer 15");

    CollisionLayerConfig expected;
    expected.setLayerName(0, "X");
    expected.setLayerName(7, "Seven");
    expected.setLayerName(12, "Twelve");
    expected.setLayerName(4, "A");
    expected.setCollides(3, 3, false);
    expected.setCollides(8, 9, false);
    EXPECT_EQ(config, expected);

    // Three unusable names and six unusable pairs, each reported once.
    EXPECT_EQ(sink.count(KE::Log::Cat::Config, KE::LogLevel::Warning, "Collision layers: 'names."), 3);
    EXPECT_EQ(sink.count(KE::Log::Cat::Config, KE::LogLevel::Warning, "Collision layers: 'blocked["), 6);
    EXPECT_TRUE(sink.has(KE::Log::Cat::Config, KE::LogLevel::Warning,
                         "Collision layers: 'names.8' is not a string — it is skipped"));

    const CollisionLayerConfig wrongTypes = read(json::parse(R"({"names": ["A"], "blocked": {"1": 2}})"));
    EXPECT_TRUE(wrongTypes.isDefault());
}

} // namespace
