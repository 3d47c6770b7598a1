#pragma once
// Evaluating a particle graph, once on the CPU, into the settings of one
// emitter. Callers: the particle system when it resolves an emitter (with the
// emitter's own generator), the editor preview, thumbnails and the exporter.

#include "MaterialGraph/ParticleEmitterConfig.h"
#include "MaterialGraph/ParticleGraph.h"

#include <random>

namespace KE {

// The settings the inputs of the first Emitter Output node give, with its
// mesh and material slots; the built-in defaults of ParticleEmitterConfig when
// the graph has no Emitter Output. An unlinked input reads its default, a
// link from a missing node reads zero, and links are followed 32 levels deep
// at most; a node that is already being evaluated further up reads the input
// default instead of recursing, so cycles end. After 2^20 input reads in one
// evaluation (only a crafted graph that shares subgraphs level upon level gets
// there) every further input reads its default, so evaluation always ends.
//
// Every Random Range node reached draws afresh from `rng`, one generator
// output per draw, in evaluation order (Emitter Output inputs by index, depth
// first, A before B before Alpha): the same graph with a generator in the
// same state gives the same record. The graph is not changed; nothing is
// allocated. Callers sharing a generator between threads serialise calls.
ParticleEmitterConfig evaluateParticleGraph(const ParticleGraph& graph, std::mt19937& rng);

} // namespace KE
