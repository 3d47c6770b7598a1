#pragma once
// Component stored-form tests: read a components object onto an entity, write
// it back, and compare what was written with an expected object key by key
// (exact key sets; numbers of the same kind, floats compared as the 32-bit
// values they store). Tables of StoredFormCase drive each component family.

#include "SceneSerializer/ComponentCodec.h"

#include <nlohmann/json.hpp>

#include <entt/entt.hpp>

#include <gtest/gtest.h>

#include <string>

namespace ke::test {

// `input` is read onto a fresh entity; writing the entity must give
// `expected`. Both are components objects in JSON text.
struct StoredFormCase {
    const char* name;
    const char* input;
    const char* expected;
};

// Same keys, same kinds of value, floats equal as floats (NaN equal to NaN).
// Signed and unsigned integers count as one kind: CBOR and JSON text do not
// keep the difference for positive numbers.
inline ::testing::AssertionResult sameStoredForm(const nlohmann::json& actual, const nlohmann::json& expected,
                                                 const std::string& path = "")
{
    using json = nlohmann::json;
    const auto kind = [](const json& v) {
        if (v.is_number_integer())
            return std::string("integer");
        return std::string(v.type_name());
    };
    if (kind(actual) != kind(expected))
        return ::testing::AssertionFailure()
               << path << ": " << actual.dump() << " is not of the kind of " << expected.dump();
    if (expected.is_object()) {
        for (auto it = expected.begin(); it != expected.end(); ++it)
            if (!actual.contains(it.key()))
                return ::testing::AssertionFailure() << path << "/" << it.key() << " is missing";
        for (auto it = actual.begin(); it != actual.end(); ++it) {
            if (!expected.contains(it.key()))
                return ::testing::AssertionFailure() << path << "/" << it.key() << " is not expected";
            auto inner = sameStoredForm(it.value(), expected[it.key()], path + "/" + it.key());
            if (!inner)
                return inner;
        }
        return ::testing::AssertionSuccess();
    }
    if (expected.is_array()) {
        if (actual.size() != expected.size())
            return ::testing::AssertionFailure()
                   << path << ": " << actual.dump() << " vs " << expected.dump();
        for (size_t i = 0; i < expected.size(); ++i) {
            auto inner = sameStoredForm(actual[i], expected[i], path + "/" + std::to_string(i));
            if (!inner)
                return inner;
        }
        return ::testing::AssertionSuccess();
    }
    if (expected.is_number_float()) {
        const float a = actual.get<float>();
        const float b = expected.get<float>();
        if (a == b || (a != a && b != b))
            return ::testing::AssertionSuccess();
    } else if (actual == expected) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << path << ": " << actual.dump() << " vs " << expected.dump();
}

class StoredFormTest : public ::testing::Test {
protected:
    using json = nlohmann::json;

    entt::entity read(const json& components)
    {
        const entt::entity e = reg.create();
        applyComponents(reg, e, components);
        return e;
    }
    entt::entity read(const char* components) { return read(json::parse(components)); }

    json written(entt::entity e) const { return serializeComponents(reg, e); }

    static json throughText(const json& value) { return json::parse(value.dump()); }
    static json throughCbor(const json& value) { return json::from_cbor(json::to_cbor(value)); }

    // Every case: reading `input` writes `expected`, and `expected` comes
    // back unchanged through JSON text and through CBOR.
    void checkCases(const StoredFormCase* cases, size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            const StoredFormCase& c = cases[i];
            SCOPED_TRACE(c.name);
            const json expected = json::parse(c.expected);
            EXPECT_TRUE(sameStoredForm(written(read(c.input)), expected));
            EXPECT_TRUE(sameStoredForm(written(read(throughText(expected))), expected))
                << "through JSON text";
            EXPECT_TRUE(sameStoredForm(written(read(throughCbor(expected))), expected)) << "through CBOR";
        }
    }
    template <size_t N>
    void checkCases(const StoredFormCase (&cases)[N])
    {
        checkCases(cases, N);
    }

    // Each input (a components object in JSON text) raises the JSON library's type error.
    void checkTypeErrors(std::initializer_list<const char*> inputs)
    {
        for (const char* input : inputs) {
            SCOPED_TRACE(input);
            EXPECT_THROW(read(input), json::type_error);
        }
    }

    entt::registry reg;
};

} // namespace ke::test
