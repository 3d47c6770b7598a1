#pragma once
// The JSON text of a sequence asset, as stored in its asset file and used by
// the sequencer and the agent tools.

#include "AnimationFormats/SequenceAsset.h"
#include "Platform/UUID.h"

#include <string>
#include <vector>

namespace KE {

// Pretty-printed (two spaces), keys in ascending order, floats widened to double.
std::string sequenceToJson(const SequenceAsset& asset);

// Replaces duration, frameRate, bindings and tracks from `text`. False, with
// the asset untouched, when the text is not a JSON object or a member has a
// type the reader cannot convert. Entries it cannot use are dropped and their
// number stored in `*skipped` (when not null).
bool sequenceFromJson(const std::string& text, SequenceAsset& asset, int* skipped);

// Appends the clips and sounds the sequence uses, each non-zero id once,
// skipping ids already in `out`.
void sequenceAssetRefs(const SequenceAsset& asset, std::vector<UUID>& out);

} // namespace KE
