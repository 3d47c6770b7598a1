// Fields and entries by current or former name, and the bookkeeping of
// renames that keeps stored data readable after a field or entry was renamed.

#include "Project/TypeRegistry.h"

#include <algorithm>

namespace KE {
namespace {

bool contains(const std::vector<std::string>& list, const std::string& name)
{
    return std::find(list.begin(), list.end(), name) != list.end();
}

void erase(std::vector<std::string>& list, const std::string& name)
{
    list.erase(std::remove(list.begin(), list.end(), name), list.end());
}

// Current names win over former names; the empty name never matches a former one.
template <class Row>
const Row* findRow(const std::vector<Row>& rows, const std::string& name)
{
    for (const Row& row : rows) {
        if (row.name == name)
            return &row;
    }
    if (name.empty())
        return nullptr;
    for (const Row& row : rows) {
        if (contains(row.formerNames, name))
            return &row;
    }
    return nullptr;
}

template <class Row>
bool isLive(const std::vector<Row>& rows, const std::string& name)
{
    return std::any_of(rows.begin(), rows.end(), [&](const Row& row) { return row.name == name; });
}

template <class Row>
void noteRowRename(std::vector<Row>& rows, size_t index, const std::string& oldName)
{
    if (index >= rows.size() || oldName.empty() || oldName == rows[index].name)
        return;
    noteRename(rows[index].formerNames, oldName, rows[index].name);
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i != index)
            erase(rows[i].formerNames, oldName);
    }
}

} // namespace

const EnumEntry* EnumDef::findEntry(const std::string& name) const
{
    return findRow(entries, name);
}

const EnumEntry* EnumDef::findValue(int32_t value) const
{
    auto it =
        std::find_if(entries.begin(), entries.end(), [&](const EnumEntry& e) { return e.value == value; });
    return it == entries.end() ? nullptr : &*it;
}

bool EnumDef::isLiveName(const std::string& name) const
{
    return isLive(entries, name);
}

const StructField* StructDef::findField(const std::string& name) const
{
    return findRow(fields, name);
}

bool StructDef::isLiveName(const std::string& name) const
{
    return isLive(fields, name);
}

std::string StructDef::storedKey(const StructField& field,
                                 const std::function<bool(const std::string&)>& hasKey) const
{
    if (!hasKey)
        return {};
    if (hasKey(field.name))
        return field.name;
    for (auto it = field.formerNames.rbegin(); it != field.formerNames.rend(); ++it) {
        // A former name that now leads elsewhere belongs to that other field.
        if (it->empty() || findField(*it) != &field)
            continue;
        if (hasKey(*it))
            return *it;
    }
    return {};
}

void noteRename(std::vector<std::string>& formerNames, const std::string& oldName,
                const std::string& currentName)
{
    if (oldName.empty() || oldName == currentName)
        return;
    erase(formerNames, currentName);
    if (!contains(formerNames, oldName))
        formerNames.push_back(oldName);
}

void noteFieldRename(StructDef& def, size_t index, const std::string& oldName)
{
    noteRowRename(def.fields, index, oldName);
}

void noteEntryRename(EnumDef& def, size_t index, const std::string& oldName)
{
    noteRowRename(def.entries, index, oldName);
}

} // namespace KE
