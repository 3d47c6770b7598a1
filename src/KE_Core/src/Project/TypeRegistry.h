#pragma once
// The project's user-defined struct and enum types and the one process-wide
// table of them. A type is keyed by its source: the content path of the asset
// that defines it. The display name (the asset's file stem) is for listing only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "KestrixCode/KestrixCode.h"

class ContentManager;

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

    // The first entry whose current name is `name`; failing that, and only
    // for a non-empty name, the first entry that lists it as a former name.
    const EnumEntry* findEntry(const std::string& name) const;
    // The first entry with that value.
    const EnumEntry* findValue(int32_t value) const;
    bool isLiveName(const std::string& name) const;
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
    std::vector<StructField> fields; // declaration order; a struct value holds one element per field

    // As EnumDef::findEntry, over fields.
    const StructField* findField(const std::string& name) const;
    bool isLiveName(const std::string& name) const;
    // The key under which a stored object (save game, variable override)
    // holds `field`, which must be an element of `fields`: its current name
    // when `hasKey` accepts it, else the most recent former name that still
    // leads to this field and that `hasKey` accepts, else "".
    std::string storedKey(const StructField& field,
                          const std::function<bool(const std::string&)>& hasKey) const;
};

// Rename bookkeeping. After storing a new name, the editor records the old
// one: it is appended to the former names (unless there already), the current
// name leaves them, and for fields and entries the old name leaves every other
// row's former names so that it leads only to the renamed one. Nothing
// happens for an empty old name or one equal to the current name.
void noteRename(std::vector<std::string>& formerNames, const std::string& oldName,
                const std::string& currentName);
void noteFieldRename(StructDef& def, size_t index, const std::string& oldName);
void noteEntryRename(EnumDef& def, size_t index, const std::string& oldName);

// Any thread may call any member: one mutex guards the tables and the
// generation, held for the duration of one call. Results are copies.
class TypeRegistry {
public:
    static TypeRegistry& instance();

    // Inserts the definition or replaces the one of the same kind under its
    // source; the generation rises by one.
    void registerEnum(EnumDef def);
    void registerStruct(StructDef def);

    // Removes the enum and the struct under `source`, whichever exist.
    void removeType(const std::string& source);
    void clear();

    // Rises on every change (also a removal that found nothing), so two equal
    // readings mean nothing changed between them.
    uint64_t generation() const;

    // On a hit copy the definition into `out` and return true; on a miss leave
    // `out` alone.
    bool getEnum(const std::string& source, EnumDef& out) const;
    bool getStruct(const std::string& source, StructDef& out) const;
    bool hasEnum(const std::string& source) const;
    bool hasStruct(const std::string& source) const;

    // Copies of every definition, sorted by name in byte order.
    std::vector<EnumDef> enums() const;
    std::vector<StructDef> structs() const;

    // True when some enum or struct has exactly this name under another source.
    bool nameCollides(const std::string& name, const std::string& source) const;
    // True when the candidate would contain itself by value, directly or
    // through registered structs (containers of a struct count). The
    // candidate stands for its own source; other structs are the registered
    // ones, and a struct nobody registered is not followed.
    bool structWouldCycle(const StructDef& candidate) const;

    // Discovers (and so loads and registers) every enum-type and then every
    // struct-type asset of the content manager's project; returns how many of
    // them are resident afterwards. A resident type asset whose definition is
    // missing from the registry (after clear()) is registered again from its
    // record.
    static size_t refreshFromContent(ContentManager& content);

    // A fresh value of the struct registered under `source`: one element per
    // field at its default, nested structs expanded, a struct met again inside
    // itself left without field values. No fields for an unknown source.
    KestrixCode::Value makeDefaultValue(const std::string& source) const;
    // The default value of one field, with enum names resolved to their
    // values and struct defaults expanded.
    KestrixCode::Value makeFieldDefault(const StructField& field) const;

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
