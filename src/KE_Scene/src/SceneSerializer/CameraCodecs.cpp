// "camera", "movement", "network" and "cameraRig": cameras, input-driven
// movement, replication settings and the rig that makes a camera follow a
// target. Enumerations are stored as their low eight bits and read back
// without a range check, so values of a newer build survive a save.

#include "SceneSerializer/ComponentCodec.h"
#include "SceneSerializer/EnumByte.h"
#include "SceneSerializer/SceneValues.h"

#include "KestrixScene/Components/CameraComponents.h"
#include "KestrixScene/Components/MovementComponents.h"
#include "KestrixScene/Components/NetworkComponents.h"

namespace {

using json = nlohmann::json;

void writeCamera(const CameraComponent& c, json& out)
{
    out["fovDegrees"] = c.fovDegrees;
    out["nearPlane"] = c.nearPlane;
    out["farPlane"] = c.farPlane;
    out["isMain"] = c.isMain;
    out["orthographic"] = c.orthographic;
}

CameraComponent readCamera(const json& in)
{
    CameraComponent c;
    readFloat(in, "fovDegrees", c.fovDegrees);
    readFloat(in, "nearPlane", c.nearPlane);
    readFloat(in, "farPlane", c.farPlane);
    readBool(in, "isMain", c.isMain);
    readBool(in, "orthographic", c.orthographic);
    return c;
}

void writeMovement(const MovementComponent& c, json& out)
{
    out["moveSpace"] = enumByteToJson(c.moveSpace);
    out["maxSpeed"] = c.maxSpeed;
    out["turnRate"] = c.turnRate;
    out["orientToMovement"] = c.orientToMovement;
}

MovementComponent readMovement(const json& in)
{
    MovementComponent c;
    readFloat(in, "maxSpeed", c.maxSpeed);
    readFloat(in, "turnRate", c.turnRate);
    readBool(in, "orientToMovement", c.orientToMovement);
    readEnumByte(in, "moveSpace", c.moveSpace);
    return c;
}

void writeNetwork(const NetworkComponent& c, json& out)
{
    out["replicates"] = c.replicates;
    out["relevanceRadius"] = c.relevanceRadius;
    out["replicateTransform"] = c.replicateTransform;
    out["maxSpeed"] = c.maxSpeed;
    out["maxVerticalSpeed"] = c.maxVerticalSpeed;
}

NetworkComponent readNetwork(const json& in)
{
    NetworkComponent c;
    readBool(in, "replicates", c.replicates);
    readFloat(in, "relevanceRadius", c.relevanceRadius);
    readBool(in, "replicateTransform", c.replicateTransform);
    readFloat(in, "maxSpeed", c.maxSpeed);
    readFloat(in, "maxVerticalSpeed", c.maxVerticalSpeed);
    return c;
}

void writeCameraRig(const CameraRigComponent& c, json& out)
{
    out["mode"] = enumByteToJson(c.mode);
    out["target"] = uuidToJson(c.target);
    out["pivotOffset"] = vec3ToJson(c.pivotOffset);
    out["armOffset"] = vec3ToJson(c.armOffset);
    out["armLength"] = c.armLength;
    out["yaw"] = c.yaw;
    out["pitch"] = c.pitch;
    out["sensitivity"] = c.sensitivity;
    out["stickSensitivity"] = c.stickSensitivity;
    out["stickInvertY"] = c.stickInvertY;
    out["pitchMin"] = c.pitchMin;
    out["pitchMax"] = c.pitchMax;
    out["targetYaw"] = enumByteToJson(c.targetYaw);
    out["targetTurnRate"] = c.targetTurnRate;
    out["collision"] = c.collision;
    out["collisionRadius"] = c.collisionRadius;
    out["hideTargetMesh"] = c.hideTargetMesh;
    out["lagEnabled"] = c.lagEnabled;
    out["lagPositionSpeed"] = c.lagPositionSpeed;
    out["lagRotationSpeed"] = c.lagRotationSpeed;
    out["lagMaxDistance"] = c.lagMaxDistance;
    out["lagSnapDistance"] = c.lagSnapDistance;
}

CameraRigComponent readCameraRig(const json& in)
{
    CameraRigComponent c;
    readEnumByte(in, "mode", c.mode);
    readUuid(in, "target", c.target);
    readVec3(in, "pivotOffset", c.pivotOffset);
    readVec3(in, "armOffset", c.armOffset);
    readFloat(in, "armLength", c.armLength);
    readFloat(in, "yaw", c.yaw);
    readFloat(in, "pitch", c.pitch);
    readFloat(in, "sensitivity", c.sensitivity);
    readFloat(in, "stickSensitivity", c.stickSensitivity);
    readBool(in, "stickInvertY", c.stickInvertY);
    readFloat(in, "pitchMin", c.pitchMin);
    readFloat(in, "pitchMax", c.pitchMax);
    readEnumByte(in, "targetYaw", c.targetYaw);
    readFloat(in, "targetTurnRate", c.targetTurnRate);
    readBool(in, "hideTargetMesh", c.hideTargetMesh);
    readBool(in, "collision", c.collision);
    readFloat(in, "collisionRadius", c.collisionRadius);
    readBool(in, "lagEnabled", c.lagEnabled);
    readFloat(in, "lagPositionSpeed", c.lagPositionSpeed);
    readFloat(in, "lagRotationSpeed", c.lagRotationSpeed);
    readFloat(in, "lagMaxDistance", c.lagMaxDistance);
    readFloat(in, "lagSnapDistance", c.lagSnapDistance);
    return c;
}

} // namespace

ComponentCodec cameraCodec()
{
    return makeComponentCodec<CameraComponent, writeCamera, readCamera>("camera");
}

ComponentCodec movementCodec()
{
    return makeComponentCodec<MovementComponent, writeMovement, readMovement>("movement");
}

ComponentCodec networkCodec()
{
    return makeComponentCodec<NetworkComponent, writeNetwork, readNetwork>("network");
}

ComponentCodec cameraRigCodec()
{
    return makeComponentCodec<CameraRigComponent, writeCameraRig, readCameraRig>("cameraRig");
}
