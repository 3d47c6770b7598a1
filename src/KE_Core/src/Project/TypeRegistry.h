#pragma once
// The project's user-defined struct and enum types and the one process-wide
// table of them. A type is keyed by its source: the content path of the asset
// that defines it. The display name (the asset's file stem) is for listing only.

#include <cstdint>
#include <string>
#include <vector>

#include "KestrixCode/KestrixCode.h"

namespace KE {

struct EnumEntry {
    std::string name;
    int32_t value = 0;
    std::vector<std::string> formerNames; // oldest first
};

struct EnumDef {
    std::string name;
    std::string source;
    std::vector<EnumEntry> entries; // declaration order
};

struct StructField {
    std::string name;
    // Type of the field, or of its elements when it is a container.
    KestrixCode::PinType type = KestrixCode::PinType::Float;
    bool isArray = false; // set for every container kind
    // Source of the referenced type for Struct and Enum fields.
    std::string typeName;
    KestrixCode::Value defaultValue;
    KestrixCode::ContainerKind container = KestrixCode::ContainerKind::None;
    KestrixCode::PinType keyType = KestrixCode::PinType::String; // map fields
    std::string keyTypeName;
    std::vector<std::string> formerNames; // oldest first
};

struct StructDef {
    std::string name;
    std::string source;
    std::vector<StructField> fields; // declaration order
};

// Any thread may call any member: one mutex guards the tables and the
// generation, held for the duration of one call. Results are copies.
class TypeRegistry {
public:
    static TypeRegistry& instance();

    // Inserts the definition or replaces the one of the same kind under its
    // source; the generation rises by one.
    void registerEnum(EnumDef def);
    void registerStruct(StructDef def);

    // Rises on every change, so two equal readings mean nothing changed between them.
    uint64_t generation() const;

    // On a hit copy the definition into `out` and return true; on a miss leave
    // `out` alone.
    bool getEnum(const std::string& source, EnumDef& out) const;
    bool getStruct(const std::string& source, StructDef& out) const;
    bool hasEnum(const std::string& source) const;
    bool hasStruct(const std::string& source) const;

    // The definition texts of struct- and enum-type assets. Neither text holds
    // the type's name or source: the asset's path gives both. The readers never
    // throw; on malformed text they return false and leave `def` untouched,
    // on success they replace only its fields (entries).
    static std::string enumToJson(const EnumDef& def);
    static bool enumFromJson(const std::string& text, EnumDef& def);
    static std::string structToJson(const StructDef& def);
    static bool structFromJson(const std::string& text, StructDef& def);

    struct Impl;

private:
    TypeRegistry() = default;
    static Impl& impl();
};

} // namespace KE
