// "saveState" and "streaming": what a save game captures of an entity, and
// where the cell splitter puts it. ("inactive" has a unit of its own.)

#include "SceneSerializer/ComponentCodec.h"
#include "SceneSerializer/SceneValues.h"

#include "KestrixScene/Components/StreamingComponents.h"

namespace {

using json = nlohmann::json;

void writeSaveState(const SaveStateComponent& c, json& out)
{
    out["enabled"] = c.enabled;
    out["saveTransform"] = c.saveTransform;
    out["saveVisibility"] = c.saveVisibility;
    out["saveScriptVars"] = c.saveScriptVars;
}

SaveStateComponent readSaveState(const json& in)
{
    SaveStateComponent c;
    readBool(in, "enabled", c.enabled);
    readBool(in, "saveTransform", c.saveTransform);
    readBool(in, "saveVisibility", c.saveVisibility);
    readBool(in, "saveScriptVars", c.saveScriptVars);
    return c;
}

void writeStreaming(const StreamingComponent& c, json& out)
{
    out["mode"] = static_cast<int32_t>(c.mode);
}

// Any number but 0 keeps the entity resident; so does a value that is not
// an object at all.
StreamingComponent readStreaming(const json& in)
{
    StreamingComponent c;
    if (in.is_object()) {
        // The whole number counts, not its low bits: 2^32 is not 0.
        const auto mode = in.find("mode");
        if (mode != in.end() && jsonToIntegerBits(*mode) == 0)
            c.mode = StreamingMode::Auto;
    }
    return c;
}

} // namespace

ComponentCodec saveStateCodec()
{
    return makeComponentCodec<SaveStateComponent, writeSaveState, readSaveState>("saveState");
}

ComponentCodec streamingCodec()
{
    return makeComponentCodec<StreamingComponent, writeStreaming, readStreaming>("streaming");
}
