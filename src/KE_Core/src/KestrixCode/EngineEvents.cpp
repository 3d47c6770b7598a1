#include "KestrixCode/EngineEvents.h"

#include <mutex>
#include <unordered_map>
#include <vector>

namespace KestrixCode {

namespace {

struct InternTable {
    std::mutex mutex;
    std::vector<std::string> names{std::string()}; // id 0 is the empty name
    std::unordered_map<std::string, uint32_t> ids;
};

InternTable& internTable()
{
    static InternTable table;
    return table;
}

} // namespace

uint32_t eventId(const std::string& name)
{
    if (name.empty())
        return 0;
    InternTable& table = internTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto it = table.ids.find(name);
    if (it != table.ids.end())
        return it->second;
    const auto id = static_cast<uint32_t>(table.names.size());
    table.names.push_back(name);
    table.ids.emplace(name, id);
    return id;
}

std::string eventName(uint32_t id)
{
    InternTable& table = internTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    return id != 0 && id < table.names.size() ? table.names[id] : std::string();
}

} // namespace KestrixCode
