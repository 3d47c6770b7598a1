#pragma once
// The result record of material code generation and its entry point.

#include "MaterialGraph/MaterialGraph.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace KE {

enum class MatDomain : uint8_t { Surface = 0, UserInterface = 1 };

// "User Interface" for UserInterface, "Surface" for every other value.
const char* matDomainName(MatDomain domain);

// One exposed material parameter; slot i is vector i of the shader's
// parameter block. Two parameter nodes with the same name share one slot.
struct MatParamSlot {
    std::string name;
    bool isColor = false; // exactly when kind is Color
    MatParamKind kind = MatParamKind::Float;
    float value[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // default value, per kind
    float sliderMin = 0.0f;                    // slider range of a Float parameter
    float sliderMax = 0.0f;
    std::string group;
    std::string tooltip;
};

// The result of one generation. Graph content never makes generation fail:
// problems show up as magenta values and comments inside the text.
struct MatShaderGen {
    std::string fragment;              // forward fragment text
    std::string gbufferFragment;       // G-buffer fragment text; empty in the UI domain
    std::vector<MatParamSlot> params;  // at most 16
    std::vector<std::string> textures; // texture content paths, one per slot; at most 4
    uint32_t textureArrayMask = 0;     // bit i: slot i is an array texture
    std::vector<std::pair<std::string, bool>> staticSwitches; // first-use order
    uint8_t blendMode = 0;                                    // 0 Opaque, 1 Masked, 2 Translucent
    bool uiDomain = false;
    std::string wpo;          // vertex-stage world-position-offset statements (matSplitWpo)
    std::string displacement; // displacement text, empty without displacement
    std::vector<std::string> landscapeLayers;
};

// Maps a Material Function node's content path to that function's graph, or null.
using MatFunctionResolver = std::function<const MaterialGraph*(const std::string&)>;

// Generates the material's shader code. `switchValues` (may be null) overrides
// static switches by name.
MatShaderGen generateFragment(const MaterialGraph& graph, const MatFunctionResolver& resolver,
                              const std::map<std::string, bool>* switchValues);
// The forward fragment text with no function resolver and no switch values.
std::string generateFragmentGlsl(const MaterialGraph& graph);

// The texture-array mask written after "// keTexArrays " on the second line; 0 without one.
uint32_t matGlslTextureArrayMask(const std::string& text);
// True when the text reads the engine time ("keLight.sunDir.w").
bool matGlslUsesTime(const std::string& text);

// Tessellation settings made usable: finite, factor 1..64, distances ordered,
// nothing negative.
MatTessSettings matSanitizeTess(const MatTessSettings& tess);
// Splits a `displacement` text into its settings, the domain-stage declarations
// and the code. False, with the outputs untouched, when a marker or a number is
// missing; otherwise true when the code defines keDisp.
bool matSplitDisplacement(const std::string& text, MatTessSettings& tess, std::string& declarations,
                          std::string& code);
// Splits a `wpo` text into the declarations the vertex stage needs beyond the
// shader library's vertex wrapper (usually none) and the statements for main().
void matSplitWpo(const std::string& text, std::string& declarations, std::string& code);

} // namespace KE
