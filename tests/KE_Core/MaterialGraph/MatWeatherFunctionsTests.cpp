// The weather material functions: their interfaces, their links in the order
// they are made, the resolver that offers them, and a material that calls both.

#include "GlslCompile.h"
#include "MatGenTestGraph.h"
#include "MaterialGraph/MatWeatherFunctions.h"

using namespace KE;
using T = MatNodeType;

namespace {

struct Pin {
    std::string name;
    MatPinType type = MatPinType::Float;
    float defaultValue = 0.0f;
};

std::vector<Pin> pins(const std::vector<MatPinDesc>& descs)
{
    std::vector<Pin> out;
    for (const MatPinDesc& d : descs)
        out.push_back({d.name, d.type, d.defaultValue});
    return out;
}

void expectPins(const std::vector<MatPinDesc>& actual, const std::vector<Pin>& expected, bool checkDefaults)
{
    const std::vector<Pin> got = pins(actual);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].name, expected[i].name) << i;
        EXPECT_EQ(got[i].type, MatPinType::Float) << i;
        if (checkDefaults) {
            EXPECT_FLOAT_EQ(got[i].defaultValue, expected[i].defaultValue) << got[i].name;
        }
    }
}

} // namespace

TEST(MatWeatherFunctionsTests, PuddlesFunction)
{
    const MaterialGraph g = buildWeatherPuddlesFunction();
    EXPECT_EQ(g.nodes.size(), 7u);
    EXPECT_EQ(g.links,
              (std::vector<MatGraphLink>{
                  {2, 2, 3, 0}, {1, 0, 3, 1}, {3, 0, 4, 0}, {2, 2, 5, 0}, {2, 0, 6, 0}, {2, 4, 7, 0}}));
    std::vector<MatPinDesc> inputs;
    std::vector<MatPinDesc> outputs;
    matFunctionPins(g, inputs, outputs);
    expectPins(inputs, {{"Max Water Level", MatPinType::Float, 0.5f}}, true);
    expectPins(outputs, {{"Water Level"}, {"Puddles"}, {"Wetness"}, {"Size"}}, false);
}

// Several inputs are linked only after their sources were added; the links
// keep that order.
TEST(MatWeatherFunctionsTests, SnowFunction)
{
    const MaterialGraph g = buildWeatherSnowFunction();
    ASSERT_EQ(g.nodes.size(), 17u);
    EXPECT_EQ(g.nextId, 18);
    EXPECT_EQ(g.links, (std::vector<MatGraphLink>{{6, 0, 5, 0},
                                                  {3, 0, 5, 1},
                                                  {4, 3, 7, 0},
                                                  {5, 0, 7, 1},
                                                  {9, 0, 8, 0},
                                                  {10, 0, 8, 1},
                                                  {7, 0, 8, 2},
                                                  {2, 0, 11, 0},
                                                  {12, 0, 11, 1},
                                                  {2, 0, 13, 0},
                                                  {11, 0, 13, 1},
                                                  {1, 0, 13, 2},
                                                  {13, 0, 14, 0},
                                                  {8, 0, 15, 0},
                                                  {14, 0, 15, 1},
                                                  {15, 0, 16, 0},
                                                  {4, 3, 17, 0}}));
    const T kinds[] = {T::FnInput,    T::FnInput,    T::FnInput,    T::Weather,    T::Add,     T::ConstFloat,
                       T::Multiply,   T::Smoothstep, T::ConstFloat, T::ConstFloat, T::Add,     T::ConstFloat,
                       T::Smoothstep, T::OneMinus,   T::Multiply,   T::FnOutput,   T::FnOutput};
    for (size_t i = 0; i < 17; ++i)
        EXPECT_EQ(g.nodes[i].type, kinds[i]) << i + 1;
    EXPECT_EQ(g.findNode(10)->y, 198.0f);
    EXPECT_EQ(g.findNode(12)->y, 495.0f);
    EXPECT_FLOAT_EQ(g.findNode(10)->params[0], 0.3f);
    EXPECT_FLOAT_EQ(g.findNode(12)->params[0], 0.1f);

    std::vector<MatPinDesc> inputs;
    std::vector<MatPinDesc> outputs;
    matFunctionPins(g, inputs, outputs);
    expectPins(inputs,
               {{"Slope", MatPinType::Float, 0},
                {"Max Slope", MatPinType::Float, 0.45f},
                {"Height Bias", MatPinType::Float, 0}},
               true);
    expectPins(outputs, {{"Snow"}, {"Cover"}}, false);
}

TEST(MatWeatherFunctionsTests, LoaderKnowsExactlyTheTwoPaths)
{
    const MatFunctionResolver first = weatherFunctionLoader();
    const MatFunctionResolver second = weatherFunctionLoader();
    const MaterialGraph* puddles = first(kWeatherPuddlesFunctionPath);
    const MaterialGraph* snow = first(kWeatherSnowFunctionPath);
    ASSERT_NE(puddles, nullptr);
    ASSERT_NE(snow, nullptr);
    EXPECT_EQ(puddles->nodes.size(), 7u);
    EXPECT_EQ(snow->nodes.size(), 17u);
    EXPECT_EQ(second(kWeatherPuddlesFunctionPath), puddles);
    EXPECT_EQ(second(kWeatherSnowFunctionPath), snow);

    const std::string path = kWeatherSnowFunctionPath;
    std::string lower = path;
    lower[0] = 'e';
    for (const std::string& other :
         {lower, path + " ", path.substr(0, path.size() - 1), std::string(),
          std::string("Engine/MaterialFunctions/Weather/MF_Other.kasset"), path + std::string(1, '\0')})
        EXPECT_EQ(first(other), nullptr) << other;
}

// A material that calls both functions with every output in use compiles.
TEST(MatWeatherFunctionsTests, CallingMaterialCompiles)
{
    test::MatGraphBuilder b;
    const int puddles = b.add(T::FunctionCall, {}, kWeatherPuddlesFunctionPath);
    const int snow = b.add(T::FunctionCall, {}, kWeatherSnowFunctionPath);
    b.link(b.add(T::ConstFloat, {0.3f}), 0, puddles, 0);
    b.link(b.add(T::ConstFloat, {0.2f}), 0, snow, 0);
    const int colour = b.add(T::Combine3);
    for (int pin = 0; pin < 3; ++pin)
        b.link(puddles, pin, colour, pin);
    const int cover = b.add(T::Combine3);
    b.link(snow, 0, cover, 0);
    b.link(snow, 1, cover, 1);
    b.link(puddles, 3, cover, 2);
    b.link(colour, 0, b.output, 0);
    b.link(cover, 0, b.output, 4);
    const MatShaderGen gen = generateFragment(b.graph, weatherFunctionLoader(), nullptr);
    EXPECT_EQ(gen.fragment.find("// missing function"), std::string::npos) << gen.fragment;
    EXPECT_NE(gen.fragment.find("keLight.weather"), std::string::npos);
    EXPECT_EQ(test::compileGenerated(gen), "");
}
