#include "MaterialGraph/MatNodes.h"

#include <array>
#include <unordered_map>

namespace KE {
namespace {

using T = MatNodeType;
constexpr MatPinType F = MatPinType::Float;
constexpr MatPinType V2 = MatPinType::Vec2;
constexpr MatPinType V3 = MatPinType::Vec3;
constexpr MatPinType V4 = MatPinType::Vec4;

MatNodeDesc kind(T type, const char* name, const char* category, std::vector<MatPinDesc> inputs,
                 std::vector<MatPinDesc> outputs, int32_t paramCount)
{
    return MatNodeDesc{type, name, category, std::move(inputs), std::move(outputs), paramCount};
}

std::vector<MatNodeDesc> buildRegistry()
{
    const std::vector<MatPinDesc> none;
    const std::vector<MatPinDesc> logicAB = {{"A", F}, {"B", F}};
    const std::vector<MatPinDesc> out1 = {{"Out", F}};
    const std::vector<MatPinDesc> out3 = {{"Out", V3}};
    const std::vector<MatPinDesc> uvScale = {{"UV", V2}, {"Scale", F, 8.0f}};
    std::vector<MatNodeDesc> r;
    r.reserve(81);
    r.push_back(kind(T::Output, "Output", "Material",
                     {{"Base Color", V3, 0.8f},
                      {"Metallic", F},
                      {"Specular", F, 0.5f},
                      {"Roughness", F, 0.5f},
                      {"Emissive", V3},
                      {"Opacity", F, 1.0f},
                      {"Normal", V3},
                      {"Ambient Occlusion", F, 1.0f},
                      {"World Position Offset", V3},
                      {"Displacement", F}},
                     none, 3));
    r.push_back(kind(T::ConstFloat, "Float", "Constant", none, {{"Value", F}}, 1));
    r.push_back(kind(T::ConstColor, "Color", "Constant", none, {{"RGB", V3}}, 3));
    r.push_back(kind(T::VertexColor, "Vertex Color", "Input", none, {{"RGB", V3}}, 0));
    r.push_back(kind(T::NormalWS, "Normal (WS)", "Input", none, {{"N", V3}}, 0));
    r.push_back(kind(T::UV, "UV", "Input", none, {{"UV", V2}}, 4));
    r.push_back(kind(T::Time, "Time", "Input", none, {{"Seconds", F}}, 0));
    r.push_back(
        kind(T::TextureSample, "Texture Sample", "Texture", {{"UV", V2}}, {{"RGB", V3}, {"A", F}}, 0));
    r.push_back(kind(T::Add, "Add", "Math", {{"A", V3}, {"B", V3}}, out3, 0));
    r.push_back(kind(T::Multiply, "Multiply", "Math", {{"A", V3, 1.0f}, {"B", V3, 1.0f}}, out3, 0));
    r.push_back(kind(T::Lerp, "Lerp", "Math", {{"A", V3}, {"B", V3, 1.0f}, {"T", F, 0.5f}}, out3, 0));
    r.push_back(kind(T::OneMinus, "One Minus", "Math", {{"X", V3}}, out3, 0));
    r.push_back(kind(T::Power, "Power", "Math", {{"Base", F, 1.0f}, {"Exp", F, 2.0f}}, out1, 0));
    r.push_back(kind(T::Saturate, "Saturate", "Math", {{"X", V3}}, out3, 0));
    r.push_back(kind(T::DotProduct, "Dot", "Math", {{"A", V3}, {"B", V3}}, out1, 0));
    r.push_back(kind(T::Sine, "Sine", "Math", {{"X", F}}, out1, 0));
    r.push_back(kind(T::Fresnel, "Fresnel", "Shading", none, {{"F", F}}, 1));
    r.push_back(
        kind(T::Combine3, "Combine XYZ", "Channels", {{"X", F}, {"Y", F}, {"Z", F}}, {{"RGB", V3}}, 0));
    r.push_back(kind(T::WorldPos, "World Position", "Input", none, {{"XYZ", V3}}, 0));
    r.push_back(kind(T::ViewDir, "View Direction", "Input", none, {{"V", V3}}, 0));
    r.push_back(kind(T::ParamFloat, "Param (Float)", "Parameter", none, {{"Value", F}}, 1));
    r.push_back(kind(T::ParamColor, "Param (Color)", "Parameter", none, {{"RGB", V3}}, 3));
    r.push_back(kind(T::Subtract, "Subtract", "Math", {{"A", V3}, {"B", V3}}, out3, 0));
    r.push_back(kind(T::Divide, "Divide", "Math", {{"A", V3, 1.0f}, {"B", V3, 1.0f}}, out3, 0));
    r.push_back(kind(T::Absolute, "Abs", "Math", {{"X", V3}}, out3, 0));
    r.push_back(kind(T::Fract, "Fract", "Math", {{"X", V3}}, out3, 0));
    r.push_back(
        kind(T::Smoothstep, "Smoothstep", "Math", {{"Edge0", F}, {"Edge1", F, 1.0f}, {"X", F}}, out1, 0));
    r.push_back(kind(T::Step, "Step", "Math", {{"Edge", F, 0.5f}, {"X", F}}, out1, 0));
    r.push_back(kind(T::Normalize3, "Normalize", "Math", {{"V", V3}}, out3, 0));
    r.push_back(kind(T::Panner, "Panner", "Texture", {{"UV", V2}, {"SpeedX", F, 0.1f}, {"SpeedY", F}},
                     {{"UV", V2}}, 0));
    r.push_back(kind(T::ValueNoise, "Noise", "Procedural", uvScale, out1, 0));
    r.push_back(kind(T::Fbm, "FBM Noise", "Procedural", uvScale, out1, 0));
    r.push_back(kind(T::Checker, "Checker", "Procedural", uvScale, out1, 0));
    r.push_back(kind(T::SplitRGBA, "Split RGBA", "Channels", {{"RGBA", V4}},
                     {{"R", F}, {"G", F}, {"B", F}, {"A", F}}, 0));
    r.push_back(kind(T::CombineRGBA, "Combine RGBA", "Channels",
                     {{"R", F}, {"G", F}, {"B", F}, {"A", F, 1.0f}}, {{"RGBA", V4}}, 0));
    r.push_back(kind(T::FnInput, "Function Input", "Function", none, {{"Value", V3}}, 1));
    r.push_back(kind(T::FnOutput, "Function Output", "Function", {{"Value", V3}}, none, 1));
    r.push_back(kind(T::FunctionCall, "Material Function", "Function", none, none, 0));
    r.push_back(kind(T::ConstVec2, "Vector2", "Constant", none, {{"XY", V2}}, 2));
    r.push_back(kind(T::ConstVec4, "Vector4", "Constant", none, {{"XYZW", V4}}, 4));
    r.push_back(kind(T::CameraPos, "Camera Position", "Input", none, {{"XYZ", V3}}, 0));
    r.push_back(kind(T::CameraDistance, "Camera Distance", "Input", none, {{"Dist", F}}, 0));
    r.push_back(kind(T::ScreenPos, "Screen Position", "Input", none, {{"XY", V2}}, 0));
    r.push_back(
        kind(T::Weather, "Weather", "Input", none,
             {{"Wetness", F}, {"Snow Amount", F}, {"Puddles", F}, {"Snow Cover", F}, {"Puddle Size", F}}, 0));
    r.push_back(
        kind(T::ElementSize, "Element Size", "UI", none, {{"Size", V2}, {"Width", F}, {"Height", F}}, 0));
    r.push_back(kind(T::ElementUV, "Element UV", "UI", none, {{"UV", V2}}, 0));
    r.push_back(kind(T::RoundedRectSDF, "Rounded Rect SDF", "UI", {{"Radius", F, 8.0f}, {"Inset", F}},
                     {{"Distance", F}, {"Mask", F}}, 0));
    r.push_back(kind(T::BorderDistance, "Border Distance", "UI", none, {{"Distance", F}}, 0));
    r.push_back(kind(T::ElementState, "Element State", "UI", none,
                     {{"Hovered", F}, {"Pressed", F}, {"Focused", F}, {"Disabled", F}}, 0));
    r.push_back(kind(T::Backdrop, "Backdrop", "UI", {{"Radius", F, 8.0f}}, {{"Color", V3}}, 0));
    r.push_back(
        kind(T::Wind, "Wind", "Landscape", none, {{"Direction", V3}, {"Strength", F}, {"Vector", V3}}, 0));
    r.push_back(
        kind(T::WindSway, "Wind Sway", "Landscape",
             {{"Amount", F, 0.1f}, {"Frequency", F, 0.8f}, {"Bend Height", F, 1.0f}, {"Mask", F, 1.0f}},
             {{"Offset", V3}}, 0));
    r.push_back(kind(T::ConstBool, "Bool", "Constant", none, out1, 1));
    r.push_back(kind(T::ParamVec2, "Param (Vector2)", "Parameter", none, {{"XY", V2}}, 2));
    r.push_back(kind(T::ParamVec4, "Param (Vector4)", "Parameter", none, {{"XYZW", V4}}, 4));
    r.push_back(kind(T::ParamBool, "Param (Bool)", "Parameter", none, out1, 1));
    r.push_back(kind(T::If, "If", "Logic", {{"Cond", F}, {"True", V3, 1.0f}, {"False", V3}}, out3, 0));
    r.push_back(kind(T::Greater, "Greater (A>B)", "Logic", logicAB, out1, 0));
    r.push_back(kind(T::Less, "Less (A<B)", "Logic", logicAB, out1, 0));
    r.push_back(kind(T::GreaterEqual, "Greater or Equal", "Logic", logicAB, out1, 0));
    r.push_back(kind(T::LessEqual, "Less or Equal", "Logic", logicAB, out1, 0));
    r.push_back(kind(T::Equal, "Equal", "Logic", logicAB, out1, 0));
    r.push_back(kind(T::NotEqual, "Not Equal", "Logic", logicAB, out1, 0));
    r.push_back(kind(T::And, "And", "Logic", logicAB, out1, 0));
    r.push_back(kind(T::Or, "Or", "Logic", logicAB, out1, 0));
    r.push_back(kind(T::Not, "Not", "Logic", {{"X", F}}, out1, 0));
    r.push_back(kind(T::NoiseTexture, "Noise Texture", "Procedural", none, {{"RGB", V3}, {"Value", F}}, 1));
    r.push_back(kind(T::Reroute, "Reroute", "Misc", {{"", V4}}, {{"", V4}}, 0));
    r.push_back(
        kind(T::StaticSwitch, "Static Switch", "Logic", {{"True", V3, 1.0f}, {"False", V3}}, out3, 1));
    r.push_back(kind(T::NormalMapSample, "Normal Map", "Texture", {{"UV", V2}}, {{"N", V3}}, 1));
    r.push_back(
        kind(T::LandscapeLayerBlend, "Landscape Layer Blend", "Landscape", none, {{"Blended", V3}}, 0));
    r.push_back(kind(T::TextureArraySample, "Texture Array Sample", "Texture",
                     {{"UV", V2}, {"Slice", F}, {"Groups", F}}, {{"RGB", V3}, {"A", F}}, 0));
    r.push_back(kind(T::NormalMapArraySample, "Normal Map Array", "Texture",
                     {{"UV", V2}, {"Slice", F}, {"Groups", F}}, {{"N", V3}}, 1));
    r.push_back(kind(T::TextureBombSample, "Texture Bombing", "Texture", {{"UV", V2}, {"Cell", F, 0.5f}},
                     {{"RGB", V3}, {"A", F}}, 3));
    r.push_back(kind(T::NormalMapBombSample, "Normal Map Bombing", "Texture", {{"UV", V2}, {"Cell", F, 0.5f}},
                     {{"N", V3}}, 4));
    r.push_back(kind(T::TextureArrayBombSample, "Texture Array Bombing", "Texture",
                     {{"UV", V2}, {"Slice", F}, {"Cell", F, 0.5f}, {"Groups", F}}, {{"RGB", V3}, {"A", F}},
                     3));
    r.push_back(kind(T::NormalMapArrayBombSample, "Normal Map Array Bombing", "Texture",
                     {{"UV", V2}, {"Slice", F}, {"Cell", F, 0.5f}, {"Groups", F}}, {{"N", V3}}, 4));
    r.push_back(kind(T::BombCells, "Bombing Cells", "Procedural",
                     {{"UV", V2}, {"Cell", F, 8.0f}, {"Blend", F, 7.0f}},
                     {{"Weights", V3}, {"Random A", V3}, {"Random B", V3}, {"Random C", V3}}, 1));
    r.push_back(kind(T::WaterRipple, "Water Ripple", "Input", {{"Position", V2}},
                     {{"Height", F}, {"Slope", V2}, {"Foam", F}}, 0));
    r.push_back(kind(T::Sun, "Sun", "Input", none, {{"Direction", V3}, {"Color", V3}}, 0));
    r.push_back(kind(T::FbmGrad, "FBM Noise Gradient", "Procedural", uvScale,
                     {{"Value", F}, {"dX", F}, {"dY", F}}, 0));
    return r;
}

const std::array<const MatNodeDesc*, 256>& descTable()
{
    static const std::array<const MatNodeDesc*, 256> table = [] {
        std::array<const MatNodeDesc*, 256> t{};
        const auto& reg = matNodeRegistry();
        t.fill(&reg.front());
        for (const auto& d : reg)
            t[static_cast<uint8_t>(d.type)] = &d;
        return t;
    }();
    return table;
}

} // namespace

const std::vector<MatNodeDesc>& matNodeRegistry()
{
    static const std::vector<MatNodeDesc> registry = buildRegistry();
    return registry;
}

const MatNodeDesc& matNodeDesc(MatNodeType type)
{
    return *descTable()[static_cast<uint8_t>(type)];
}

const MatNodeDesc* matNodeDescByName(const std::string& name)
{
    static const std::unordered_map<std::string, const MatNodeDesc*> byName = [] {
        std::unordered_map<std::string, const MatNodeDesc*> m;
        for (const auto& d : matNodeRegistry())
            m.emplace(d.name, &d);
        return m;
    }();
    const auto it = byName.find(name);
    return it == byName.end() ? nullptr : it->second;
}

void matOutputPins(int blendMode, std::vector<MatPinDesc>& pins, std::vector<int>& storedIndices)
{
    pins.clear();
    storedIndices.clear();
    const auto& inputs = matNodeDesc(MatNodeType::Output).inputs;
    for (int i = 0; i < static_cast<int>(inputs.size()); ++i) {
        if (i != 5) {
            pins.push_back(inputs[static_cast<size_t>(i)]);
            storedIndices.push_back(i);
        } else if (blendMode == 2) {
            pins.push_back({"Opacity", MatPinType::Float, 1.0f});
            storedIndices.push_back(5);
        } else if (blendMode == 1) {
            pins.push_back({"OpacityMask", MatPinType::Float, 1.0f});
            storedIndices.push_back(5);
        }
    }
}

std::vector<std::string> matLandscapeLayerNames(const std::string& payload)
{
    std::vector<std::string> names;
    auto finish = [&names](const std::string& raw) {
        const char* blank = " \t\r";
        const size_t first = raw.find_first_not_of(blank);
        if (first == std::string::npos)
            return;
        const size_t last = raw.find_last_not_of(blank);
        if (names.size() < 8)
            names.push_back(raw.substr(first, last - first + 1));
    };
    std::string current;
    for (char c : payload) {
        if (c == '\n') {
            finish(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    finish(current);
    if (names.empty())
        names.push_back("Layer 1");
    return names;
}

} // namespace KE
