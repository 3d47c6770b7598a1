// "rigidbody", "collider", "joint" and "characterController". Collider shapes
// and joint types that this build does not know are read as Box and Fixed
// with a WARNING, since saving them back replaces them for good.

#include "SceneSerializer/ComponentCodec.h"
#include "SceneSerializer/EnumByte.h"
#include "SceneSerializer/SceneValues.h"

#include "KestrixScene/Components/MovementComponents.h"
#include "KestrixScene/Components/PhysicsComponents.h"

#include "Diagnostics/Log.h"

#include <cmath>
#include <limits>
#include <mutex>
#include <set>

namespace {

using json = nlohmann::json;

constexpr uint8_t kColliderShapeCount = 6;
constexpr uint8_t kJointTypeCount = 5;

void writeRigidBody(const RigidBodyComponent& c, json& out)
{
    out["type"] = enumByteToJson(c.type);
    out["mass"] = c.mass;
    out["friction"] = c.friction;
    out["restitution"] = c.restitution;
    out["is2D"] = c.is2D;
    out["layer"] = c.layer;
    // Both are written only when they differ from what an absent key reads as.
    if (!c.affectedByWater)
        out["affectedByWater"] = false;
    if (c.density > 0.0f)
        out["density"] = c.density;
}

// A density is a positive finite float; anything else reads as 0 (derived).
float densityOf(const json& value)
{
    const double d = value.get<double>();
    if (!(d > 0.0) || d > static_cast<double>(std::numeric_limits<float>::max()))
        return 0.0f;
    return static_cast<float>(d);
}

RigidBodyComponent readRigidBody(const json& in)
{
    RigidBodyComponent c;
    readEnumByte(in, "type", c.type);
    readFloat(in, "mass", c.mass);
    readFloat(in, "friction", c.friction);
    readFloat(in, "restitution", c.restitution);
    readBool(in, "is2D", c.is2D);
    readUint8(in, "layer", c.layer);
    // These two are read leniently: a value of another type is ignored.
    if (const auto water = in.find("affectedByWater"); water != in.end() && water->is_boolean())
        c.affectedByWater = water->get<bool>();
    if (const auto density = in.find("density"); density != in.end() && density->is_number())
        c.density = densityOf(*density);
    return c;
}

// Each distinct unknown shape is reported once per process.
void warnUnknownColliderShapeOnce(uint8_t shape)
{
    static std::mutex mutex;
    static std::set<uint8_t> reported;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!reported.insert(shape).second)
            return;
    }
    KE_LOG(Serialize, Warning,
           "Scene contains unknown collider shape %u — loading it as a Box (scene written by a newer build; "
           "SAVING IT BACK MAKES THAT PERMANENT)",
           static_cast<unsigned>(shape));
}

// A valid shape for any stored number.
ColliderShape jsonToColliderShape(const json& collider)
{
    uint8_t shape = static_cast<uint8_t>(ColliderShape::Box);
    readUint8(collider, "shape", shape);
    if (shape >= kColliderShapeCount) {
        warnUnknownColliderShapeOnce(shape);
        return ColliderShape::Box;
    }
    return static_cast<ColliderShape>(shape);
}

void writeCollider(const ColliderComponent& c, json& out)
{
    out["shape"] = enumByteToJson(c.shape);
    out["halfEx"] = vec3ToJson(c.halfEx);
    out["radius"] = c.radius;
    out["height"] = c.height;
    out["isTrigger"] = c.isTrigger;
}

ColliderComponent readCollider(const json& in)
{
    ColliderComponent c;
    c.shape = jsonToColliderShape(in);
    readFloat(in, "radius", c.radius);
    readFloat(in, "height", c.height);
    readBool(in, "isTrigger", c.isTrigger);
    readVec3(in, "halfEx", c.halfEx);
    return c;
}

void writeJoint(const JointComponent& c, json& out)
{
    out["type"] = enumByteToJson(c.type);
    out["target"] = uuidToJson(c.target);
    out["anchorA"] = vec3ToJson(c.anchorA);
    out["anchorB"] = vec3ToJson(c.anchorB);
    out["axis"] = vec3ToJson(c.axis);
    out["minLimit"] = c.minLimit;
    out["maxLimit"] = c.maxLimit;
    out["motorTarget"] = c.motorTarget;
    out["motorMaxForce"] = c.motorMaxForce;
    out["breakForce"] = c.breakForce;
    out["collideConnected"] = c.collideConnected;
}

JointComponent readJoint(const json& in)
{
    JointComponent c;
    uint8_t type = static_cast<uint8_t>(JointType::Fixed);
    readUint8(in, "type", type);
    if (type < kJointTypeCount) {
        c.type = static_cast<JointType>(type);
    } else {
        KE_LOG(Serialize, Warning,
               "Scene contains unknown joint type %u — loading it as Fixed (scene written by a newer build; "
               "SAVING IT BACK MAKES THAT PERMANENT)",
               static_cast<unsigned>(type));
    }
    readUuid(in, "target", c.target);
    readVec3(in, "anchorA", c.anchorA);
    readVec3(in, "anchorB", c.anchorB);
    readVec3(in, "axis", c.axis);
    readFloat(in, "minLimit", c.minLimit);
    readFloat(in, "maxLimit", c.maxLimit);
    readFloat(in, "motorTarget", c.motorTarget);
    readFloat(in, "motorMaxForce", c.motorMaxForce);
    readFloat(in, "breakForce", c.breakForce);
    readBool(in, "collideConnected", c.collideConnected);
    return c;
}

void writeCharacterController(const CharacterControllerComponent& c, json& out)
{
    out["slopeLimit"] = c.slopeLimit;
    out["stepHeight"] = c.stepHeight;
    out["skinWidth"] = c.skinWidth;
    out["mass"] = c.mass;
    out["gravity"] = c.gravity;
    out["jumpSpeed"] = c.jumpSpeed;
    out["layer"] = c.layer;
}

CharacterControllerComponent readCharacterController(const json& in)
{
    CharacterControllerComponent c;
    readFloat(in, "slopeLimit", c.slopeLimit);
    readFloat(in, "stepHeight", c.stepHeight);
    readFloat(in, "skinWidth", c.skinWidth);
    readFloat(in, "mass", c.mass);
    readFloat(in, "gravity", c.gravity);
    readFloat(in, "jumpSpeed", c.jumpSpeed);
    readUint8(in, "layer", c.layer);
    return c;
}

} // namespace

ComponentCodec rigidBodyCodec()
{
    return makeComponentCodec<RigidBodyComponent, writeRigidBody, readRigidBody>("rigidbody");
}

ComponentCodec colliderCodec()
{
    return makeComponentCodec<ColliderComponent, writeCollider, readCollider>("collider");
}

ComponentCodec jointCodec()
{
    return makeComponentCodec<JointComponent, writeJoint, readJoint>("joint");
}

ComponentCodec characterControllerCodec()
{
    return makeComponentCodec<CharacterControllerComponent, writeCharacterController,
                              readCharacterController>("characterController");
}
