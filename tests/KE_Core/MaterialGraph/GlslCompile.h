#pragma once
// Compiles generated material code with glslang, wrapped in the frame the
// shader library gives it: the lighting block and lighting helpers after the
// version line of a fragment, the vertex wrapper around World Position Offset
// statements, and a tessellation evaluation shader around displacement code.

#include "MaterialGraph/MatShaderGen.h"

#include <string>

namespace KE::test {

enum class GlslStage { Vertex, TessEvaluation, Fragment };

// Compiles a complete GLSL 450 (Vulkan) shader to SPIR-V. Empty when it
// compiles; otherwise glslang's log followed by the numbered source.
std::string compileGlsl(const std::string& source, GlslStage stage);

// The complete shaders the renderers build from each generated text.
std::string fragmentShader(const std::string& fragmentText);
std::string vertexShader(const std::string& wpoText);
std::string domainShader(const std::string& displacementText);

// Compiles every text of a generation (forward, G-buffer, World Position
// Offset, displacement, whichever exist). Empty when all compile; otherwise
// the failures, each with its stage name.
std::string compileGenerated(const MatShaderGen& gen);

} // namespace KE::test
