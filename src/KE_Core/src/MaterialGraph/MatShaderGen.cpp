#include "MaterialGraph/MatShaderGen.h"

namespace KE {

const char* matDomainName(MatDomain domain)
{
    return domain == MatDomain::UserInterface ? "User Interface" : "Surface";
}

// The GLSL generator is not part of this build yet. Returning an empty fragment
// is the result's own "generation failed" signal, which every caller already
// handles (a material then keeps its stored code or draws with the fallback).
MatShaderGen generateFragment(const MaterialGraph& /*graph*/, const MatFunctionResolver& /*resolver*/,
                              const std::map<std::string, bool>* /*switchValues*/)
{
    return {};
}

} // namespace KE
