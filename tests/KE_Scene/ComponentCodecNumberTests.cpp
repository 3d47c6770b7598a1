// Floating-point numbers, NaN and infinities (which CBOR can carry) read into
// the integer and enumeration fields of the component forms: the range is
// checked before any conversion, so nothing is undefined and the result
// survives a save.

#include "StoredFormTestSupport.h"

#include <limits>

namespace {

class ComponentNumbers : public ke::test::StoredFormTest {};

} // namespace

TEST_F(ComponentNumbers, FloatsReadIntoIntegerFieldsAreRangeCheckedFirst)
{
    // Component key and integer field key.
    const std::pair<const char*, const char*> fields[] = {
        {"movement", "moveSpace"},
        {"cameraRig", "mode"},
        {"cameraRig", "targetYaw"},
        {"light", "type"},
        {"rope", "shape"},
        {"rope", "radialSegments"},
        {"rope", "samplesPerSpan"},
        {"trail", "maxPoints"},
        {"trail", "alignment"},
        {"rigidbody", "type"},
        {"rigidbody", "layer"},
        {"collider", "shape"},
        {"joint", "type"},
        {"characterController", "layer"},
        {"streaming", "mode"},
        {"environment", "cloudMode"},
        {"environment", "nebulaQuality"},
        {"weather", "currentKind"},
        {"weather", "targetKind"},
        {"weather", "maxRainParticles"},
        {"particlesystem", "maxParticles"},
        {"uicanvas", "renderMode"},
        {"uielement", "anchor"},
        {"uielement", "layer"},
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double values[] = {
        std::numeric_limits<double>::quiet_NaN(), inf, -inf, 1e300, -1e300, 4294967296.5, -2147483649.0};
    for (const auto& [component, field] : fields) {
        for (const double v : values) {
            SCOPED_TRACE(std::string(component) + "/" + field + " = " + std::to_string(v));
            // Through CBOR, as a damaged snapshot would bring it.
            const json stored = throughCbor(json{{component, {{field, v}}}});
            json out;
            ASSERT_NO_THROW(out = written(read(stored)));
            const json& value = out[component][field];
            ASSERT_TRUE(value.is_number_integer()) << value.dump();
            if (v != v)
                EXPECT_EQ(value.get<int64_t>(), 0);
            // What was read is what the next load reads.
            EXPECT_TRUE(ke::test::sameStoredForm(written(read(throughCbor(out))), out));
        }
    }
    // A script's integer property takes the same path.
    const json script = throughCbor(json::parse(R"({"script": {"properties": {"n": {"type": "int"}}}})"));
    json damaged = script;
    damaged["script"]["properties"]["n"]["value"] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(written(read(throughCbor(damaged)))["script"]["properties"]["n"]["value"], 0);
}

TEST_F(ComponentNumbers, FloatsBeyondAnIntegerFieldsRangeSaturateAtItsEnds)
{
    const double inf = std::numeric_limits<double>::infinity();
    const std::pair<double, int64_t> cases[] = {
        {inf, INT32_MAX},  {1e300, INT32_MAX},         {4294967296.5, INT32_MAX},
        {-inf, INT32_MIN}, {-2147483649.0, INT32_MIN}, {-7.9, -7},
        {12.5, 12},
    };
    for (const auto& [v, expected] : cases) {
        SCOPED_TRACE(v);
        const json out = written(read(throughCbor(json{{"uielement", {{"layer", v}}}})));
        EXPECT_EQ(out["uielement"]["layer"].get<int64_t>(), expected);
    }
}
