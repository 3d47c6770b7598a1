// Stored forms of rigid bodies, colliders, joints and character controllers,
// with the fallbacks for shapes and joint types this build does not know.

#include "StoredFormTestSupport.h"

#include "LogCapture.h"

#include "KestrixScene/Components/MovementComponents.h"
#include "KestrixScene/Components/PhysicsComponents.h"

using ke::test::StoredFormCase;

namespace {

class PhysicsCodecs : public ke::test::StoredFormTest {
protected:
    void SetUp() override
    {
        KE::Log::setConsoleEnabled(false);
        KE::Log::setVerbosity(KE::LogLevel::Info);
    }
};

constexpr const char* kBoxCollider =
    R"({"shape": 0, "halfEx": [0.5, 0.5, 0.5], "radius": 0.5, "height": 2.0, "isTrigger": false})";

} // namespace

TEST_F(PhysicsCodecs, StoredFormsRoundTrip)
{
    const char* everyKey = R"({
        "rigidbody": {"type": 1, "mass": 80.0, "friction": 0.9, "restitution": 0.0, "is2D": true, "layer": 20,
                      "affectedByWater": false, "density": 500.0},
        "collider": {"shape": 2, "halfEx": [1.0, 2.0, 3.0], "radius": 0.25, "height": 0.1, "isTrigger": true},
        "joint": {"type": 4, "target": [9, 10], "anchorA": [1.0, 0.0, 0.0], "anchorB": [0.0, 1.0, 0.0],
                  "axis": [0.0, 0.0, 0.0], "minLimit": 5.0, "maxLimit": -5.0, "motorTarget": 1.5,
                  "motorMaxForce": 30.0, "breakForce": 1000.0, "collideConnected": true},
        "characterController": {"slopeLimit": 30.0, "stepHeight": 0.2, "skinWidth": 0.01, "mass": -70.0,
                                "gravity": 1.62, "jumpSpeed": 2.0, "layer": 7}})";
    const char* defaultBody = R"({"type": 0, "mass": 1.0, "friction": 0.5, "restitution": 0.3, "is2D": false,
                                  "layer": 0})";
    const std::string defaults =
        std::string(R"({"rigidbody": )") + defaultBody + R"(, "collider": )" + kBoxCollider + R"(,
        "joint": {"type": 0, "target": [0, 0], "anchorA": [0.0, 0.0, 0.0], "anchorB": [0.0, 0.0, 0.0],
                  "axis": [0.0, 1.0, 0.0], "minLimit": 0.0, "maxLimit": 0.0, "motorTarget": 0.0,
                  "motorMaxForce": 0.0, "breakForce": 0.0, "collideConnected": false},
        "characterController": {"slopeLimit": 45.0, "stepHeight": 0.4, "skinWidth": 0.02, "mass": 70.0,
                                "gravity": 9.81, "jumpSpeed": 5.0, "layer": 3}})";
    const std::string bodyOnly = std::string(R"({"rigidbody": )") + defaultBody + "}";
    const std::string boxOnly = std::string(R"({"collider": )") + kBoxCollider + "}";
    const StoredFormCase cases[] = {
        {"empty objects give the initial values; water and density keys are left out",
         R"({"rigidbody": {}, "collider": {}, "joint": {}, "characterController": {}})", defaults.c_str()},
        {"every key is read and written, nothing else is clamped", everyKey, everyKey},
        {"affectedByWater of another type than boolean is ignored",
         R"({"rigidbody": {"affectedByWater": 0}})", bodyOnly.c_str()},
        {"density of another type is ignored", R"({"rigidbody": {"density": "heavy"}})", bodyOnly.c_str()},
        {"a negative density reads as derived", R"({"rigidbody": {"density": -3}})", bodyOnly.c_str()},
        {"a density beyond the float range reads as derived", R"({"rigidbody": {"density": 1e300}})",
         bodyOnly.c_str()},
        {"a true affectedByWater and zero density write nothing",
         R"({"rigidbody": {"affectedByWater": true, "density": 0}})", bodyOnly.c_str()},
        {"a two-number halfEx and a misnamed key keep the half box",
         R"({"collider": {"halfEx": [1, 2], "halfExtents": [4, 4, 4]}})", boxOnly.c_str()},
        {"a shape keeps its low eight bits: 258 is a capsule", R"({"collider": {"shape": 258}})",
         R"({"collider": {"shape": 2, "halfEx": [0.5, 0.5, 0.5], "radius": 0.5, "height": 2.0,
                          "isTrigger": false}})"},
        {"unknown shapes read as a box", R"({"collider": {"shape": 9}})", boxOnly.c_str()},
        {"unknown joint types read as fixed", R"({"joint": {"type": 7, "breakForce": 2}})",
         R"({"joint": {"type": 0, "target": [0, 0], "anchorA": [0.0, 0.0, 0.0], "anchorB": [0.0, 0.0, 0.0],
                       "axis": [0.0, 1.0, 0.0], "minLimit": 0.0, "maxLimit": 0.0, "motorTarget": 0.0,
                       "motorMaxForce": 0.0, "breakForce": 2.0, "collideConnected": false}})"},
    };
    checkCases(cases);
}

TEST_F(PhysicsCodecs, UnknownShapesWarnOncePerValueAndJointTypesEveryTime)
{
    ke::test::CaptureSink log;
    const char* shapeWarning =
        "Scene contains unknown collider shape 77 — loading it as a Box (scene written by a "
        "newer build; SAVING IT BACK MAKES THAT PERMANENT)";
    const char* jointWarning =
        "Scene contains unknown joint type 7 — loading it as Fixed (scene written by a "
        "newer build; SAVING IT BACK MAKES THAT PERMANENT)";
    // The set is process-wide: these values appear in no other test.
    // Two colliders of one load, a second load, and 333 (77 in its low eight bits).
    read(R"({"collider": {"shape": 77}})");
    read(R"({"collider": {"shape": 77}})");
    read(R"({"collider": {"shape": 333}})");
    EXPECT_EQ(log.countExact(KE::LogLevel::Warning, shapeWarning), 1);
    read(R"({"collider": {"shape": 200}})");
    EXPECT_EQ(log.count(KE::Log::Cat::Serialize, KE::LogLevel::Warning, "unknown collider shape 200 "), 1);

    // (A second joint type between the two keeps the log from folding the repeat.)
    read(R"({"joint": {"type": 7}})");
    read(R"({"joint": {"type": 8}})");
    read(R"({"joint": {"type": 7}})");
    EXPECT_EQ(log.countExact(KE::LogLevel::Warning, jointWarning), 2);
    // Known values say nothing.
    const size_t before = log.messages().size();
    read(R"({"collider": {"shape": 5}, "joint": {"type": 4}})");
    EXPECT_EQ(log.messages().size(), before);
}

TEST_F(PhysicsCodecs, WrongValueTypesRaiseTheTypeError)
{
    checkTypeErrors({
        R"({"rigidbody": 1})",
        R"({"rigidbody": {"mass": "heavy"}})",
        R"({"rigidbody": {"is2D": 0}})",
        R"({"collider": {"shape": "box"}})",
        R"({"collider": {"halfEx": [1, "x", 1]}})",
        R"({"joint": {"target": [1, []]}})",
        R"({"characterController": {"layer": "ground"}})",
    });
}

TEST_F(PhysicsCodecs, ReadingRestartsTheCharacterState)
{
    const entt::entity e = reg.create();
    CharacterControllerComponent cc;
    cc.velocity = {1.0f, 2.0f, 3.0f};
    cc.isGrounded = true;
    reg.emplace<CharacterControllerComponent>(e, cc);
    applyComponents(reg, e, json::parse(R"({"characterController": {}})"));
    EXPECT_EQ(reg.get<CharacterControllerComponent>(e).velocity, glm::vec3(0.0f));
    EXPECT_FALSE(reg.get<CharacterControllerComponent>(e).isGrounded);
}
