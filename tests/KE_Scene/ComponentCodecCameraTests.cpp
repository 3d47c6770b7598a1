// Stored forms of cameras, movement, replication settings and camera rigs.

#include "StoredFormTestSupport.h"

#include "KestrixScene/Components/CameraComponents.h"
#include "KestrixScene/Components/MovementComponents.h"
#include "KestrixScene/Components/NetworkComponents.h"

using ke::test::StoredFormCase;

namespace {

class CameraCodecs : public ke::test::StoredFormTest {};

constexpr const char* kDefaultRig = R"({"mode": 1, "target": [0, 0], "pivotOffset": [0.0, 1.6, 0.0],
    "armOffset": [0.4, 0.0, 0.0], "armLength": 4.0, "yaw": 0.0, "pitch": -10.0, "sensitivity": 0.12,
    "stickSensitivity": 180.0, "stickInvertY": false, "pitchMin": -80.0, "pitchMax": 75.0, "targetYaw": 0,
    "targetTurnRate": 720.0, "collision": true, "collisionRadius": 0.2, "hideTargetMesh": true,
    "lagEnabled": false, "lagPositionSpeed": 10.0, "lagRotationSpeed": 15.0, "lagMaxDistance": 2.0,
    "lagSnapDistance": 5.0})";

} // namespace

TEST_F(CameraCodecs, StoredFormsRoundTrip)
{
    const std::string defaults = std::string(R"({
        "camera": {"fovDegrees": 60.0, "nearPlane": 0.1, "farPlane": 1000.0, "isMain": false, "orthographic": false},
        "movement": {"moveSpace": 0, "maxSpeed": 5.0, "turnRate": 720.0, "orientToMovement": false},
        "network": {"replicates": true, "relevanceRadius": 150.0, "replicateTransform": true, "maxSpeed": 0.0,
                    "maxVerticalSpeed": 0.0},
        "cameraRig": )") + kDefaultRig +
                                 "}";
    const char* everyKey = R"({
        "camera": {"fovDegrees": 75.5, "nearPlane": 0.25, "farPlane": 0.0, "isMain": true, "orthographic": true},
        "movement": {"moveSpace": 1, "maxSpeed": -2.5, "turnRate": 90.0, "orientToMovement": true},
        "network": {"replicates": false, "relevanceRadius": 20.0, "replicateTransform": false, "maxSpeed": 7.0,
                    "maxVerticalSpeed": 3.0},
        "cameraRig": {"mode": 0, "target": [5, 6], "pivotOffset": [1.0, 2.0, 3.0], "armOffset": [-1.0, 0.5, 0.0],
            "armLength": 0.0, "yaw": 45.0, "pitch": 12.0, "sensitivity": 0.5, "stickSensitivity": 90.0,
            "stickInvertY": true, "pitchMin": 30.0, "pitchMax": -30.0, "targetYaw": 2, "targetTurnRate": 360.0,
            "collision": false, "collisionRadius": 0.75, "hideTargetMesh": false, "lagEnabled": true,
            "lagPositionSpeed": 3.0, "lagRotationSpeed": 4.0, "lagMaxDistance": 1.0, "lagSnapDistance": 9.0}})";
    const StoredFormCase cases[] = {
        {"empty objects give the initial values",
         R"({"camera": {}, "movement": {}, "network": {}, "cameraRig": {}})", defaults.c_str()},
        {"every key is read and written, nothing is clamped", everyKey, everyKey},
        {"enumerations keep their low eight bits unchecked",
         R"({"cameraRig": {"mode": 257, "targetYaw": 7.9}, "movement": {"moveSpace": 7}})",
         R"({"cameraRig": {"mode": 1, "targetYaw": 7, "target": [0, 0], "pivotOffset": [0.0, 1.6, 0.0],
             "armOffset": [0.4, 0.0, 0.0], "armLength": 4.0, "yaw": 0.0, "pitch": -10.0, "sensitivity": 0.12,
             "stickSensitivity": 180.0, "stickInvertY": false, "pitchMin": -80.0, "pitchMax": 75.0,
             "targetTurnRate": 720.0, "collision": true, "collisionRadius": 0.2, "hideTargetMesh": true,
             "lagEnabled": false, "lagPositionSpeed": 10.0, "lagRotationSpeed": 15.0, "lagMaxDistance": 2.0,
             "lagSnapDistance": 5.0},
             "movement": {"moveSpace": 7, "maxSpeed": 5.0, "turnRate": 720.0, "orientToMovement": false}})"},
        {"malformed vectors and targets fall back; booleans read as numbers",
         R"({"cameraRig": {"target": "player", "pivotOffset": [1, 2], "armOffset": [1, 2, 3, 4], "yaw": true}})",
         R"({"cameraRig": {"mode": 1, "target": [0, 0], "pivotOffset": [0.0, 1.6, 0.0],
             "armOffset": [0.4, 0.0, 0.0], "armLength": 4.0, "yaw": 1.0, "pitch": -10.0, "sensitivity": 0.12,
             "stickSensitivity": 180.0, "stickInvertY": false, "pitchMin": -80.0, "pitchMax": 75.0, "targetYaw": 0,
             "targetTurnRate": 720.0, "collision": true, "collisionRadius": 0.2, "hideTargetMesh": true,
             "lagEnabled": false, "lagPositionSpeed": 10.0, "lagRotationSpeed": 15.0, "lagMaxDistance": 2.0,
             "lagSnapDistance": 5.0}})"},
    };
    checkCases(cases);
}

TEST_F(CameraCodecs, WrongValueTypesRaiseTheTypeError)
{
    checkTypeErrors({
        R"({"camera": []})",
        R"({"camera": {"isMain": 1}})",
        R"({"movement": {"maxSpeed": "fast"}})",
        R"({"network": {"relevanceRadius": {}}})",
        R"({"cameraRig": {"target": ["a", 1]}})",
        R"({"cameraRig": {"pivotOffset": [0, "up", 0]}})",
        R"({"cameraRig": {"mode": "third"}})",
    });
}

TEST_F(CameraCodecs, ReadingRestartsRunTimeState)
{
    const entt::entity e = reg.create();
    CameraRigComponent rig;
    rig.shakes[0].id = 4;
    rig.nextShakeId = 5;
    rig.poseValid = true;
    reg.emplace<CameraRigComponent>(e, rig);
    MovementComponent move;
    move.moveInput = {1.0f, 0.0f, 0.0f};
    move.lookInput = {3.0f, 4.0f};
    reg.emplace<MovementComponent>(e, move);
    NetworkComponent net;
    net.netId = 9;
    net.ownerConnection = 2;
    reg.emplace<NetworkComponent>(e, net);

    applyComponents(reg, e, json::parse(R"({"cameraRig": {"yaw": 10}, "movement": {}, "network": {}})"));
    const auto& readRig = reg.get<CameraRigComponent>(e);
    EXPECT_EQ(readRig.shakes[0].id, 0u);
    EXPECT_EQ(readRig.nextShakeId, 1u);
    EXPECT_FALSE(readRig.poseValid);
    EXPECT_EQ(readRig.yaw, 10.0f);
    EXPECT_EQ(reg.get<MovementComponent>(e).moveInput, glm::vec3(0.0f));
    EXPECT_EQ(reg.get<MovementComponent>(e).lookInput, glm::vec2(0.0f));
    EXPECT_EQ(reg.get<NetworkComponent>(e).netId, 0u);
    EXPECT_EQ(reg.get<NetworkComponent>(e).ownerConnection, 0u);
}
