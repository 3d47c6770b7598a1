// "ik": foot IK legs and the look-at. Every key is always written, the
// look-at object too while it is off; the joint caches and smoothing state
// restart on every read.

#include "SceneSerializer/CodecLookups.h"
#include "SceneSerializer/ComponentCodec.h"

#include "KestrixScene/Components/AnimationComponents.h"

namespace {

using json = nlohmann::json;
using FootIk = IkComponent::FootIk;
using LookAt = IkComponent::LookAt;

json footToJson(const FootIk& f)
{
    return json{{"foot", f.foot},
                {"knee", f.knee},
                {"hip", f.hip},
                {"weight", f.weight},
                {"traceUp", f.traceUp},
                {"traceDown", f.traceDown},
                {"footHeightOffset", f.footHeightOffset},
                {"alignToNormal", f.alignToNormal},
                {"maxPitch", f.maxPitch},
                {"maxRoll", f.maxRoll},
                {"interpSpeed", f.interpSpeed}};
}

FootIk footFromJson(const json& in)
{
    FootIk f;
    readString(in, "foot", f.foot);
    readString(in, "knee", f.knee);
    readString(in, "hip", f.hip);
    readFloat(in, "weight", f.weight);
    readFloat(in, "traceUp", f.traceUp);
    readFloat(in, "traceDown", f.traceDown);
    readFloat(in, "footHeightOffset", f.footHeightOffset);
    readBool(in, "alignToNormal", f.alignToNormal);
    readFloat(in, "maxPitch", f.maxPitch);
    readFloat(in, "maxRoll", f.maxRoll);
    readFloat(in, "interpSpeed", f.interpSpeed);
    return f;
}

json lookAtToJson(const LookAt& l)
{
    json weights = json::array();
    for (const float w : l.chainWeights)
        weights.push_back(w);
    return json{{"enabled", l.enabled},
                {"chain", l.chain},
                {"chainWeights", std::move(weights)},
                {"targetEntity", uuidToJson(l.targetEntity)},
                {"targetWorld", vec3ToJson(l.targetWorld)},
                {"forwardLocal", vec3ToJson(l.forwardLocal)},
                {"weight", l.weight},
                {"maxYaw", l.maxYaw},
                {"maxPitch", l.maxPitch},
                {"interpSpeed", l.interpSpeed}};
}

// A present list key must be an array (null included raises).
const json* listAt(const json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end())
        return nullptr;
    if (!it->is_array())
        throw json::type_error::create(302, std::string("type must be array, but is ") + it->type_name(),
                                       &*it);
    return &*it;
}

// A point taken only from a list of exactly three numbers.
bool pointAt(const json& object, const char* key, glm::vec3& out)
{
    const json* list = listAt(object, key);
    if (!list || list->size() != 3)
        return false;
    for (int i = 0; i < 3; ++i)
        out[i] = jsonToFloat((*list)[static_cast<size_t>(i)]);
    return true;
}

LookAt lookAtFromJson(const json& in)
{
    LookAt l;
    readBool(in, "enabled", l.enabled);
    if (const json* chain = listAt(in, "chain")) {
        for (const json& name : *chain) {
            if (!name.is_string())
                throw json::type_error::create(
                    302, std::string("type must be string, but is ") + name.type_name(), &name);
            l.chain.push_back(name.get<std::string>());
        }
    }
    if (const json* weights = listAt(in, "chainWeights"))
        for (const json& w : *weights)
            l.chainWeights.push_back(jsonToFloat(w));
    readUuid(in, "targetEntity", l.targetEntity);
    glm::vec3 point;
    if (pointAt(in, "targetWorld", point))
        l.targetWorld = point;
    if (pointAt(in, "forwardLocal", point) && point != glm::vec3(0.0f))
        l.forwardLocal = point;
    readFloat(in, "weight", l.weight);
    readFloat(in, "maxYaw", l.maxYaw);
    readFloat(in, "maxPitch", l.maxPitch);
    readFloat(in, "interpSpeed", l.interpSpeed);
    return l;
}

void writeIk(const IkComponent& c, json& out)
{
    json& feet = out["feet"] = json::array();
    for (const FootIk& f : c.feet)
        feet.push_back(footToJson(f));
    out["adjustPelvis"] = c.adjustPelvis;
    out["pelvisJoint"] = c.pelvisJoint;
    out["lookAt"] = lookAtToJson(c.lookAt);
}

IkComponent readIk(const json& in)
{
    IkComponent c;
    requireObject(in);
    // null holds no leg and an object's member values are walked as legs.
    if (const auto feet = in.find("feet"); feet != in.end())
        for (const json& leg : *feet)
            c.feet.push_back(footFromJson(leg));
    readBool(in, "adjustPelvis", c.adjustPelvis);
    readString(in, "pelvisJoint", c.pelvisJoint);
    if (const auto lookAt = in.find("lookAt"); lookAt != in.end())
        c.lookAt = lookAtFromJson(*lookAt);
    return c;
}

} // namespace

ComponentCodec ikCodec()
{
    return makeComponentCodec<IkComponent, writeIk, readIk>("ik");
}
