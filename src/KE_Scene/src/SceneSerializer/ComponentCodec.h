#pragma once
// The component codec frame: one codec per component scene key, all listed in
// one table (ComponentCodecTable.cpp) in the order in which readers visit the
// keys. A codec lives in its own small source file and defines one function
// returning its ComponentCodec, usually made with makeComponentCodec:
//
//   static void writeMesh(const MeshComponent& c, nlohmann::json& out) { ... }
//   static MeshComponent readMesh(const nlohmann::json& in) { ... }
//   ComponentCodec meshCodec() { return makeComponentCodec<MeshComponent, writeMesh, readMesh>("mesh"); }
//
// and the table names that function beside its key. A reader starts from a
// default-constructed struct, takes over what the object carries and may
// throw nlohmann::json::exception for values of the wrong type; the entry
// points catch it. A reader may return std::optional<T> to store nothing.

#include <nlohmann/json.hpp>

#include <entt/entt.hpp>

#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

struct ComponentCodec {
    const char* key = nullptr; // the scene key
    entt::id_type typeId = 0;  // the registry storage's type id
    // Writes the component of an entity that has it.
    void (*write)(const entt::registry& reg, entt::entity e, nlohmann::json& out) = nullptr;
    // Reads the key's value and adds or replaces the component (or stores nothing).
    void (*read)(entt::registry& reg, entt::entity e, const nlohmann::json& value) = nullptr;
    // Moves the component of `from` onto `to` in another registry (emplace or replace).
    void (*transfer)(entt::registry& src, entt::entity from, entt::registry& dst, entt::entity to) = nullptr;
    // Removes the component when present.
    void (*remove)(entt::registry& reg, entt::entity e) = nullptr;
    // Replaces the component the entity has with a default-constructed one (update signal).
    void (*reset)(entt::registry& reg, entt::entity e) = nullptr;

    bool presentOn(const entt::registry& reg, entt::entity e) const
    {
        const entt::sparse_set* storage = reg.storage(typeId);
        return storage && storage->contains(e);
    }
};

namespace ComponentCodecDetail {
template <typename T>
struct IsOptional : std::false_type {
};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {
};
} // namespace ComponentCodecDetail

// A codec from a writer `void(const T&, json&)` and a reader `T(const json&)`
// or `std::optional<T>(const json&)`.
template <typename T, auto Write, auto Read>
ComponentCodec makeComponentCodec(const char* key)
{
    ComponentCodec codec;
    codec.key = key;
    codec.typeId = entt::type_hash<T>::value();
    codec.write = [](const entt::registry& reg, entt::entity e, nlohmann::json& out) {
        if constexpr (std::is_empty_v<T>)
            Write(T{}, out); // tags store nothing to hand out
        else
            Write(reg.get<T>(e), out);
    };
    codec.read = [](entt::registry& reg, entt::entity e, const nlohmann::json& value) {
        auto result = Read(value);
        if constexpr (ComponentCodecDetail::IsOptional<decltype(result)>::value) {
            if (result)
                reg.emplace_or_replace<T>(e, std::move(*result));
        } else {
            reg.emplace_or_replace<T>(e, std::move(result));
        }
    };
    codec.transfer = [](entt::registry& src, entt::entity from, entt::registry& dst, entt::entity to) {
        if constexpr (std::is_empty_v<T>)
            dst.emplace_or_replace<T>(to);
        else
            dst.emplace_or_replace<T>(to, std::move(src.get<T>(from)));
    };
    codec.remove = [](entt::registry& reg, entt::entity e) { reg.remove<T>(e); };
    codec.reset = [](entt::registry& reg, entt::entity e) {
        if constexpr (std::is_empty_v<T>)
            reg.patch<T>(e); // a tag has nothing to reset, but listeners still see the update
        else
            reg.replace<T>(e, T{});
    };
    return codec;
}

inline constexpr size_t kComponentKeyCount = 46;

// The 46 component codecs in reader order: every component key has its codec.
const std::vector<ComponentCodec>& componentCodecs();
// The codec of a scene key, or null (also for "__name").
const ComponentCodec* componentCodecFor(const std::string& key);

// The entity's components object, or null when it has none of the 46 types.
nlohmann::json serializeComponents(const entt::registry& reg, entt::entity e);
// Adds or replaces the components that `value` names (nothing when it is not
// an object). Unknown keys are reported once per process and dropped. Throws
// nlohmann::json::exception for values of the wrong type; components read
// before the failing key stay on the entity (use a staging registry, see
// SceneDocument.h, to keep a world unchanged).
void applyComponents(entt::registry& reg, entt::entity e, const nlohmann::json& value);
// Logs the WARNING for every key of the object that is unknown and not yet reported.
void warnUnknownComponents(const nlohmann::json& components);
