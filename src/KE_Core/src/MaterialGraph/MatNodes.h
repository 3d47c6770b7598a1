#pragma once
// The catalogue of material node kinds: display names, palette categories,
// pin signatures and how many of a node's four values each kind exposes.
// Links store pin indices, so the pin order here is part of the stored format.

#include <cstdint>
#include <string>
#include <vector>

namespace KE {

enum class MatNodeType : uint8_t {
    Output = 0,
    ConstFloat = 1,
    ConstColor = 2,
    VertexColor = 3,
    NormalWS = 4,
    UV = 5,
    Time = 6,
    TextureSample = 7,
    Add = 8,
    Multiply = 9,
    Lerp = 10,
    OneMinus = 11,
    Power = 12,
    Saturate = 13,
    DotProduct = 14,
    Sine = 15,
    Fresnel = 16,
    Combine3 = 17,
    WorldPos = 18,
    ViewDir = 19,
    ParamFloat = 20,
    ParamColor = 21,
    Subtract = 22,
    Divide = 23,
    Absolute = 24,
    Fract = 25,
    Smoothstep = 26,
    Step = 27,
    Normalize3 = 28,
    Panner = 29,
    ValueNoise = 30,
    Fbm = 31,
    Checker = 32,
    SplitRGBA = 33,
    CombineRGBA = 34,
    FnInput = 35,
    FnOutput = 36,
    FunctionCall = 37,
    ConstVec2 = 38,
    ConstVec4 = 39,
    CameraPos = 40,
    CameraDistance = 41,
    ScreenPos = 42,
    Weather = 43,
    ConstBool = 44,
    ParamVec2 = 45,
    ParamVec4 = 46,
    ParamBool = 47,
    If = 48,
    Greater = 49,
    Less = 50,
    GreaterEqual = 51,
    LessEqual = 52,
    Equal = 53,
    NotEqual = 54,
    And = 55,
    Or = 56,
    Not = 57,
    NoiseTexture = 58,
    Reroute = 59,
    StaticSwitch = 60,
    NormalMapSample = 61,
    LandscapeLayerBlend = 62,
    ElementSize = 63,
    ElementUV = 64,
    RoundedRectSDF = 65,
    BorderDistance = 66,
    ElementState = 67,
    Backdrop = 68,
    Wind = 69,
    WindSway = 70,
    TextureArraySample = 71,
    NormalMapArraySample = 72,
    TextureBombSample = 73,
    NormalMapBombSample = 74,
    TextureArrayBombSample = 75,
    NormalMapArrayBombSample = 76,
    BombCells = 77,
    WaterRipple = 78,
    Sun = 79,
    FbmGrad = 80,
};

enum class MatPinType : uint8_t { Float = 0, Vec2 = 1, Vec3 = 2, Vec4 = 3 };

// The kind of an exposed material parameter, one per parameter node kind.
enum class MatParamKind : uint8_t { Float = 0, Color = 1, Vec2 = 2, Vec4 = 3, Bool = 4 };

struct MatPinDesc {
    const char* name = "";
    MatPinType type = MatPinType::Float;
    float defaultValue = 0.0f; // an unlinked input's value, in every component
};

struct MatNodeDesc {
    MatNodeType type = MatNodeType::Output;
    const char* name = "";
    const char* category = "";
    std::vector<MatPinDesc> inputs;
    std::vector<MatPinDesc> outputs;
    int32_t paramCount = 0; // how many of the node's four values are editable
};

// All 81 kinds in palette order. Built once; safe from any thread.
const std::vector<MatNodeDesc>& matNodeRegistry();
// The descriptor of a kind; a value no kind has gives the Output descriptor.
const MatNodeDesc& matNodeDesc(MatNodeType type);
// Exact (case-sensitive) display-name lookup; null when no kind has the name.
const MatNodeDesc* matNodeDescByName(const std::string& name);
// The pins the Output node shows in a blend mode, and each pin's stored input index.
void matOutputPins(int blendMode, std::vector<MatPinDesc>& pins, std::vector<int>& storedIndices);
// The layer names of a Landscape Layer Blend payload: 1 to 8 of them.
std::vector<std::string> matLandscapeLayerNames(const std::string& payload);

} // namespace KE
