#include "MaterialGraph/MatWeatherFunctions.h"

#include "MaterialGraph/MatGraphBuild.h"

namespace KE {
namespace {

using T = MatNodeType;

// Weather node outputs.
constexpr int kWetness = 0;
constexpr int kPuddles = 2;
constexpr int kSnowCover = 3;
constexpr int kPuddleSize = 4;

// A float pin of the function: p[0] 0 is Float; p[2] 1 makes p[1] the default.
int floatInput(MaterialGraph& g, float x, float y, const char* name, float defaultValue)
{
    return matBuildNode(g, T::FnInput, x, y, {0, defaultValue, 1}, name, {});
}

int floatOutput(MaterialGraph& g, float x, float y, const char* name, MatSrc value)
{
    return matBuildNode(g, T::FnOutput, x, y, {0}, name, {value});
}

int node(MaterialGraph& g, T type, float x, float y, std::initializer_list<MatSrc> inputs = {})
{
    return matBuildNode(g, type, x, y, {}, nullptr, inputs);
}

int constant(MaterialGraph& g, float x, float y, float value)
{
    return matBuildNode(g, T::ConstFloat, x, y, {value}, nullptr, {});
}

} // namespace

MaterialGraph buildWeatherPuddlesFunction()
{
    MaterialGraph g;
    const int maxLevel = floatInput(g, 0, 0, "Max Water Level", 0.5f);
    const int weather = node(g, T::Weather, 230, 0);
    const int level = node(g, T::Multiply, 460, 0, {{weather, kPuddles}, maxLevel});
    floatOutput(g, 690, 0, "Water Level", level);
    floatOutput(g, 690, 110, "Puddles", {weather, kPuddles});
    floatOutput(g, 690, 220, "Wetness", {weather, kWetness});
    floatOutput(g, 690, 330, "Size", {weather, kPuddleSize});
    return g;
}

MaterialGraph buildWeatherSnowFunction()
{
    MaterialGraph g;
    const int slope = floatInput(g, 0, 0, "Slope", 0);
    const int maxSlope = floatInput(g, 0, 110, "Max Slope", 0.45f);
    const int heightBias = floatInput(g, 0, 220, "Height Bias", 0);
    const int weather = node(g, T::Weather, 230, 0);
    // Some inputs are linked only once their sources exist; the link order
    // is part of the graph as stored.
    const int biasFactor = node(g, T::Add, 460, 220);
    const int one = constant(g, 230, 330, 1);
    g.connect(one, 0, biasFactor, 0);
    g.connect(heightBias, 0, biasFactor, 1);
    const int cover = node(g, T::Multiply, 690, 0, {{weather, kSnowCover}, biasFactor});
    const int coverStep = node(g, T::Smoothstep, 920, 0);
    const int zero = constant(g, 690, 110, 0);
    g.connect(zero, 0, coverStep, 0);
    const int threeTenths = constant(g, 690, 198, 0.3f);
    g.connect(threeTenths, 0, coverStep, 1);
    g.connect(cover, 0, coverStep, 2);
    const int slopeEnd = node(g, T::Add, 460, 385, {maxSlope});
    const int tenth = constant(g, 230, 495, 0.1f);
    g.connect(tenth, 0, slopeEnd, 1);
    const int tooSteep = node(g, T::Smoothstep, 690, 385, {maxSlope, slopeEnd, slope});
    const int flatEnough = node(g, T::OneMinus, 920, 385, {tooSteep});
    const int snow = node(g, T::Multiply, 1150, 165, {coverStep, flatEnough});
    floatOutput(g, 1380, 165, "Snow", snow);
    floatOutput(g, 1380, 275, "Cover", {weather, kSnowCover});
    return g;
}

MatFunctionResolver weatherFunctionLoader()
{
    struct Kept {
        MaterialGraph puddles = buildWeatherPuddlesFunction();
        MaterialGraph snow = buildWeatherSnowFunction();
    };
    static const Kept kept; // built once; C++ makes concurrent first calls wait
    return [](const std::string& path) -> const MaterialGraph* {
        if (path == kWeatherPuddlesFunctionPath)
            return &kept.puddles;
        if (path == kWeatherSnowFunctionPath)
            return &kept.snow;
        return nullptr;
    };
}

} // namespace KE
