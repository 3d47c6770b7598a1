// "animstatemachine": the state machine asset, the entity's parameter values
// and the current state's name. Older scenes embedded the whole graph; that
// form is read into the legacy block, which the animation runtime turns into
// an asset on the first update. Until then the embedded graph is written back
// in its old form, so that saving before that update does not lose it.

#include "SceneSerializer/CodecLookups.h"
#include "SceneSerializer/ComponentCodec.h"

#include "KestrixScene/Components/SkeletalAnimationComponents.h"

#include <map>

namespace {

using json = nlohmann::json;
using Legacy = AnimatorStateMachineComponent::LegacyConfig;

// Parameters by name; the sorted map keeps the output independent of the
// hash map's order.
json paramsToJson(const std::unordered_map<std::string, float>& params)
{
    json out = json::object();
    for (const auto& [name, value] : std::map<std::string, float>(params.begin(), params.end()))
        out[name] = value;
    return out;
}

void readParams(const json& object, std::unordered_map<std::string, float>& params)
{
    const auto it = object.find("params");
    if (it == object.end() || !it->is_object())
        return;
    for (auto member = it->begin(); member != it->end(); ++member)
        params[member.key()] = jsonToFloat(member.value());
}

void writeLegacy(const Legacy& legacy, json& out)
{
    json& states = out["states"] = json::array();
    for (const KE::AnimationState& s : legacy.states)
        states.push_back(json{{"id", s.id},
                              {"name", s.name},
                              {"clipId", uuidToJson(s.clipId)},
                              {"looping", s.looping},
                              {"x", s.x},
                              {"y", s.y}});
    json& transitions = out["transitions"] = json::array();
    for (const KE::AnimationTransition& t : legacy.transitions)
        transitions.push_back(json{{"fromState", t.fromState},
                                   {"toState", t.toState},
                                   {"paramName", t.paramName},
                                   {"op", t.op},
                                   {"threshold", t.threshold},
                                   {"duration", t.duration}});
    out["params"] = paramsToJson(legacy.defaultParams);
    out["currentStateName"] = legacy.startState;
}

void writeStateMachine(const AnimatorStateMachineComponent& c, json& out)
{
    if (c.legacy.active) {
        writeLegacy(c.legacy, out);
        return;
    }
    out["stateMachineAsset"] = uuidToJson(c.stateMachineAsset);
    out["currentStateName"] = c.currentStateName;
    out["params"] = paramsToJson(c.params);
}

void readLegacy(const json& in, Legacy& legacy)
{
    if (const auto states = in.find("states"); states != in.end() && states->is_array()) {
        bool renumber = false;
        for (const json& element : *states) {
            KE::AnimationState s;
            readInt32(element, "id", s.id);
            readString(element, "name", s.name);
            readUuid(element, "clipId", s.clipId);
            readBool(element, "looping", s.looping);
            readFloat(element, "x", s.x);
            readFloat(element, "y", s.y);
            renumber = renumber || s.id == 0;
            legacy.states.push_back(std::move(s));
        }
        // States without ids get fresh ones and a grid of four columns.
        if (renumber) {
            for (size_t i = 0; i < legacy.states.size(); ++i) {
                legacy.states[i].id = static_cast<int32_t>(i + 1);
                legacy.states[i].x = 200.0f * static_cast<float>(i % 4);
                legacy.states[i].y = 150.0f * static_cast<float>(i / 4);
            }
        }
    }
    if (const auto transitions = in.find("transitions"); transitions != in.end() && transitions->is_array()) {
        for (const json& element : *transitions) {
            KE::AnimationTransition t;
            readString(element, "fromState", t.fromState);
            readString(element, "toState", t.toState);
            readString(element, "paramName", t.paramName);
            const int64_t op = integerOr(element, "op", 0);
            t.op = (op == 1 || op == 2) ? static_cast<uint8_t>(op) : 0;
            readFloat(element, "threshold", t.threshold);
            readFloat(element, "duration", t.duration);
            legacy.transitions.push_back(std::move(t));
        }
    }
    readParams(in, legacy.defaultParams);
}

AnimatorStateMachineComponent readStateMachine(const json& in)
{
    AnimatorStateMachineComponent c;
    if (in.is_object() && in.contains("stateMachineAsset")) {
        readUuid(in, "stateMachineAsset", c.stateMachineAsset);
        readParams(in, c.params);
        readString(in, "currentStateName", c.currentStateName);
        return c;
    }
    c.legacy.active = true;
    if (in.is_object())
        readLegacy(in, c.legacy);
    // A value that is not an object fails here, as for any keyed read.
    readString(in, "currentStateName", c.legacy.startState);
    return c;
}

} // namespace

ComponentCodec stateMachineCodec()
{
    return makeComponentCodec<AnimatorStateMachineComponent, writeStateMachine, readStateMachine>(
        "animstatemachine");
}
