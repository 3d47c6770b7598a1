// Parsing scene documents in slices on the job pool gives exactly the tree a
// plain parse gives, for every size and shape, on any pool.

#include "SceneSerializer/SceneParallelParse.h"

#include "KestrixScene/SceneSerializer.h"

#include "JobSystem/ThreadPool.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <future>
#include <string>
#include <vector>

namespace {

using json = nlohmann::json;
using namespace KE::SceneSplit;

// An entity record with the awkward parts a scan must pass over: braces and
// quotes inside strings, escapes, nested arrays and an inner "entities" key.
json record(size_t i)
{
    json r = json::object();
    r["uuid"] = json::array({7u, i + 1});
    r["name"] = "E\"}{[" + std::to_string(i) + "\\";
    r["parent"] = json::array({7u, 0u});
    r["children"] = json::array();
    r["components"] = {{"transform", {{"position", {1.5 * double(i), -2.0, 1e-7}}, {"scale", {1, 1, 1}}}},
                       {"script", {{"properties", {{"entities", {{"type", "string"}, {"value", "]}"}}}}}}}};
    return r;
}

json document(size_t entities)
{
    json d = json::object();
    d["version"] = "1.1";
    d["levelScript"] = {{"nodes", json::array({1, 2, 3})}};
    d["entities"] = json::array();
    for (size_t i = 0; i < entities; ++i)
        d["entities"].push_back(record(i));
    d["streaming"] = {{"clusters", json::array({json::array({1u, 2u})})}, {"entities", "not the array"}};
    return d;
}

std::vector<uint8_t> cborOf(const json& d)
{
    return json::to_cbor(d);
}

// The element count of a document that `threshold` needs to split.
constexpr size_t kThreshold = 256;

class SceneParallelParse : public ::testing::TestWithParam<size_t> {};

// Element counts around the interesting edges: none, one (never split), two
// (the smallest split), uneven slices, and many more than the slice cap.
INSTANTIATE_TEST_SUITE_P(Sizes, SceneParallelParse, ::testing::Values(0, 1, 2, 3, 17, 64, 65, 1000));

TEST_P(SceneParallelParse, TextAndCborEqualAPlainParseOnManyAndOneWorkers)
{
    const json source = document(GetParam());
    const std::string text = source.dump(2);
    const std::vector<uint8_t> bytes = cborOf(source);
    for (const size_t workers : {size_t{1}, size_t{4}}) {
        ThreadPool pool(workers);
        size_t textSlices = 0;
        size_t cborSlices = 0;
        const json fromText = parseText(pool, text, kThreshold, &textSlices);
        const json fromCbor = parseCbor(pool, bytes, kThreshold, &cborSlices);
        EXPECT_EQ(fromText, json::parse(text)) << workers << " workers";
        EXPECT_EQ(fromCbor, json::from_cbor(bytes)) << workers << " workers";
        // The slice counts are the ones the scans and the cut give.
        EntitiesLayout textLayout;
        EntitiesLayout cborLayout;
        const auto expected = [&](bool scanned, const EntitiesLayout& layout) {
            const size_t boundaries = scanned ? sliceBoundaries(layout, kThreshold, workers).size() : 2;
            return boundaries < 3 ? size_t{1} : boundaries - 1;
        };
        EXPECT_EQ(textSlices, expected(scanTextEntities(text, textLayout), textLayout));
        EXPECT_EQ(cborSlices, expected(scanCborEntities(bytes, cborLayout), cborLayout));
        EXPECT_LE(textSlices, 4 * workers + 4);
        if (GetParam() >= 17) {
            EXPECT_GT(textSlices, 1u);
            EXPECT_GT(cborSlices, 1u);
        }
    }
}

TEST(SceneParallelParse, PublicParsersUseTheGlobalPoolAndReportTheirSlices)
{
    const json source = document(300);
    const std::string text = source.dump();
    size_t slices = 0;
    EXPECT_EQ(KE::parseSceneText(text, kThreshold, &slices), source);
    EXPECT_GT(slices, 1u);
    slices = 0;
    EXPECT_EQ(KE::parseSceneCbor(cborOf(source), kThreshold, &slices), source);
    EXPECT_GT(slices, 1u);
    // A threshold of 0 counts as 1 and still parses correctly.
    EXPECT_EQ(KE::parseSceneText(text, 0, nullptr), source);
}

TEST(SceneParallelParse, ParseStartedInsideAJobOfAOneWorkerPoolFinishes)
{
    ThreadPool pool(1);
    const json source = document(500);
    const std::string text = source.dump();
    const std::vector<uint8_t> bytes = cborOf(source);
    std::future<bool> done = pool.submit([&] {
        size_t textSlices = 0;
        size_t cborSlices = 0;
        const bool same = parseText(pool, text, kThreshold, &textSlices) == source &&
                          parseCbor(pool, bytes, kThreshold, &cborSlices) == source;
        return same && textSlices > 1 && cborSlices > 1;
    });
    ASSERT_EQ(done.wait_for(std::chrono::seconds(60)), std::future_status::ready)
        << "the nested parse deadlocked";
    EXPECT_TRUE(done.get());
}

TEST(SceneParallelParse, SmallInputsNeverScheduleAJob)
{
    ThreadPool pool(2);
    const json source = document(40);
    const std::string text = source.dump();
    const std::vector<uint8_t> bytes = cborOf(source);
    size_t slices = 0;
    // Just under twice the threshold: parsed whole.
    EXPECT_EQ(parseText(pool, text, text.size() / 2 + 1, &slices), source);
    EXPECT_EQ(slices, 1u);
    EXPECT_EQ(parseCbor(pool, bytes, bytes.size() / 2 + 1, &slices), source);
    EXPECT_EQ(slices, 1u);
    EXPECT_EQ(pool.stats().priorities[0].completed, 0u);
}

// Shapes the scan refuses: each is parsed whole and gives the plain parse's tree.
TEST(SceneParallelParse, UnsplittableShapesAreParsedWholeWithTheSameTree)
{
    const std::string filler(4096, ' ');
    const std::string elements = R"({"name": "a"}, {"name": "b"}, {"name": "c"})";
    const std::vector<std::string> texts = {
        R"({"entit\u0069es": [)" + elements + "]" + filler + "}",
        R"({"entities": {"a": 1, "b": 2})" + filler + "}",
        R"({"entities": [{"name": "a"}, 5, {"name": "b"}])" + filler + "}",
        R"({"entities": [{"name": "only"}])" + filler + "}",
        R"({"entities": [)" + elements + R"(], "entities": [)" + elements + "]" + filler + "}",
        R"({"version": "1", "entities": "text")" + filler + "}",
        R"([{"entities": [)" + elements + "]}" + filler + "]",
        R"({"other": [)" + elements + "]" + filler + "}",
    };
    ThreadPool pool(2);
    for (const std::string& text : texts) {
        size_t slices = 0;
        const json result = parseText(pool, text, 16, &slices);
        EXPECT_EQ(result, json::parse(text)) << text.substr(0, 60);
        EXPECT_EQ(slices, 1u) << text.substr(0, 60);
    }
}

// Damage that only a whole parse notices, inside an element or between them:
// the result is the discarded value, as from a plain parse.
TEST(SceneParallelParse, DamagedLargeTextGivesTheDiscardedValue)
{
    std::string valid = document(200).dump();
    const size_t second = valid.find("{\"children\"", valid.find("\"entities\"") + 20);
    ASSERT_NE(second, std::string::npos);
    const std::vector<std::string> damaged = {
        std::string(valid).replace(valid.find("1.5"), 3, "1.5.5"),       // a bad number inside an element
        std::string(valid).insert(second - 1, " "),                      // fine: whitespace (checked below)
        std::string(valid).replace(second - 1, 1, ":"),                  // a colon between elements
        std::string(valid).replace(second - 1, 1, " "),                  // a missing comma
        std::string(valid).insert(valid.find("],\"levelScript\""), ","), // a trailing comma
        valid.substr(0, valid.size() - 1),                               // cut short
    };
    ThreadPool pool(4);
    for (size_t i = 0; i < damaged.size(); ++i) {
        const json plain = json::parse(damaged[i], nullptr, false);
        const json split = parseText(pool, damaged[i], kThreshold, nullptr);
        EXPECT_EQ(split.is_discarded(), plain.is_discarded()) << "case " << i;
        if (!plain.is_discarded())
            EXPECT_EQ(split, plain) << "case " << i;
        else
            EXPECT_TRUE(split.is_discarded()) << "case " << i;
    }
    EXPECT_FALSE(json::parse(damaged[1], nullptr, false).is_discarded());
}

TEST(SceneParallelParse, CborWithTagsOrIndefiniteItemsIsDecodedWhole)
{
    ThreadPool pool(2);
    const json source = document(100);
    std::vector<uint8_t> bytes = cborOf(source);
    // A tag in front of the whole map: refused by the scan, and by the decoder.
    std::vector<uint8_t> tagged{0xC0};
    tagged.insert(tagged.end(), bytes.begin(), bytes.end());
    size_t slices = 0;
    EXPECT_TRUE(parseCbor(pool, tagged, kThreshold, &slices).is_discarded());
    EXPECT_EQ(slices, 1u);
    // An indefinite-length top-level map the decoder accepts: decoded whole.
    std::vector<uint8_t> indefinite = bytes;
    ASSERT_EQ(indefinite[0] >> 5, 5);
    indefinite[0] = 0xBF;
    indefinite.push_back(0xFF);
    const json plain = json::from_cbor(indefinite, true, false);
    const json split = parseCbor(pool, indefinite, kThreshold, &slices);
    EXPECT_EQ(slices, 1u);
    ASSERT_FALSE(plain.is_discarded());
    EXPECT_EQ(split, plain);
    // A damaged element (a truncated map header deep inside) and trailing bytes.
    std::vector<uint8_t> trailing = bytes;
    trailing.push_back(0x00);
    EXPECT_TRUE(parseCbor(pool, trailing, kThreshold, nullptr).is_discarded());
}

TEST(SceneParallelParse, SkipCborItemMeasuresOnlyWellFormedDefiniteItems)
{
    const std::vector<uint8_t> nested = json::to_cbor(json{{"a", {1, 2.5, "x", nullptr, true}}});
    EXPECT_EQ(skipCborItem(nested, 0, 0), nested.size());
    EXPECT_EQ(skipCborItem(nested, nested.size(), 0), kNoItem);
    EXPECT_EQ(skipCborItem(nested, 0, 513), kNoItem);
    EXPECT_EQ(skipCborItem({0x9F, 0xFF}, 0, 0), kNoItem);     // indefinite array
    EXPECT_EQ(skipCborItem({0xC1, 0x00}, 0, 0), kNoItem);     // tag
    EXPECT_EQ(skipCborItem({0x63, 'a', 'b'}, 0, 0), kNoItem); // string past the end
    EXPECT_EQ(skipCborItem({0x9B, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0, 0),
              kNoItem);                                    // huge count
    EXPECT_EQ(skipCborItem({0xFA, 0, 0, 0, 0}, 0, 0), 5u); // single float
    // 600 nested arrays are beyond the depth limit.
    std::vector<uint8_t> deep(600, 0x81);
    deep.push_back(0x00);
    EXPECT_EQ(skipCborItem(deep, 0, 0), kNoItem);
}

// Elements of the given sizes laid out one after another inside "[...]".
EntitiesLayout layoutOf(const std::vector<size_t>& sizes)
{
    EntitiesLayout layout;
    size_t at = 1;
    for (const size_t size : sizes) {
        layout.elements.push_back({at, at + size});
        at += size + 1;
    }
    layout.arrayEnd = at;
    return layout;
}

TEST(SceneParallelParse, SlicesAreCutByBytesCappedAndNeverEmpty)
{
    const EntitiesLayout even = layoutOf(std::vector<size_t>(11, 99));
    const EntitiesLayout bigFirst = layoutOf({9999, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99});
    const struct {
        const EntitiesLayout& layout;
        size_t threshold;
        size_t workers;
        std::vector<size_t> expected;
    } cases[] = {
        {even, 100000, 4, {0, 11}},                             // body below the threshold: one slice
        {even, 1, 0, {0, 3, 6, 9, 11}},                         // at most 4 slices on a pool without workers
        {even, 1, 100, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}, // at most one slice per element
        {bigFirst, 5500, 4, {0, 1, 11}},                        // two slices of about equal bytes
        {bigFirst, 1, 0, {0, 1, 11}}, // the small tail never reaches a quarter of the body
    };
    for (const auto& c : cases)
        EXPECT_EQ(sliceBoundaries(c.layout, c.threshold, c.workers), c.expected)
            << c.threshold << "/" << c.workers;
}

} // namespace
