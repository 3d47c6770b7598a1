#pragma once
// Component codec tests: reading a components object onto a fresh entity,
// writing it back, and the same through JSON text and CBOR, so that tables of
// "stored form in, stored form out" cases check key sets, omitted defaults,
// clamps and enum mappings in one place.

#include "LogCapture.h"

#include "SceneSerializer/ComponentCodec.h"

#include <nlohmann/json.hpp>

#include <entt/entt.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ke::test {

// One table row: a component's stored value as read, and as written back.
struct CodecCase {
    const char* label;
    const char* key;
    nlohmann::json in;
    nlohmann::json out;
};

class ComponentCodecTest : public LogTest {
protected:
    using json = nlohmann::json;

    // Reads a whole components object onto a fresh entity.
    entt::entity read(const json& components)
    {
        const entt::entity e = reg.create();
        applyComponents(reg, e, components);
        return e;
    }

    // The component object written for an entity read from {key: value};
    // null when the read stored nothing.
    json readWrite(const char* key, const json& value)
    {
        const json written = serializeComponents(reg, read(json{{key, value}}));
        return written.is_object() && written.contains(key) ? written[key] : json();
    }

    // Writes the entity, passes the object through JSON text or CBOR, reads
    // it onto a fresh entity and writes that: a lossless form gives the same
    // object back.
    json throughText(entt::entity e)
    {
        const json parsed = json::parse(serializeComponents(reg, e).dump());
        return serializeComponents(reg, read(parsed));
    }
    json throughCbor(entt::entity e)
    {
        const json decoded = json::from_cbor(json::to_cbor(serializeComponents(reg, e)));
        return serializeComponents(reg, read(decoded));
    }

    // Runs a table: every row's value is read and written back as `out`, and
    // that output survives JSON text and CBOR unchanged.
    void expectTable(const std::vector<CodecCase>& rows)
    {
        for (const CodecCase& row : rows) {
            SCOPED_TRACE(row.label);
            const json written = readWrite(row.key, row.in);
            EXPECT_EQ(written, row.out) << written.dump();
            if (row.out.is_null())
                continue;
            const entt::entity e = read(json{{row.key, row.out}});
            EXPECT_EQ(throughText(e), (json{{row.key, row.out}}));
            EXPECT_EQ(throughCbor(e), (json{{row.key, row.out}}));
        }
    }

    // Reading {key: value} raises the JSON library's type error.
    ::testing::AssertionResult readFails(const char* key, const json& value)
    {
        try {
            read(json{{key, value}});
        } catch (const json::type_error&) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << key << ": " << value.dump() << " was read without an error";
    }

    template <typename T>
    const T& readAs(const char* key, const json& value)
    {
        return reg.get<T>(read(json{{key, value}}));
    }

    entt::registry reg;
    CaptureSink log;
};

} // namespace ke::test
