// The settings document of Config/ProjectSettings.json: every section with
// every member on writing; on reading each member independently, so a damaged
// member keeps only itself at its default.

#include "Project/JsonNumber.h"
#include "Project/JsonWarn.h"
#include "Project/ProjectSettings.h"
#include "Project/ProjectSettingsFields.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace KE {
namespace {

using nlohmann::json;
using SettingsFields::FloatRange;
using SettingsFields::IntRange;

constexpr const char* kOwner = "Project settings";
constexpr const char* kKept = "its default is kept";
constexpr double kNumberLimit = 1e9;

// Shared by every reader for a missing section; never changed once made.
const json& emptyObject()
{
    static const json empty = json::object();
    return empty;
}

// The member when it is an object, otherwise the shared empty object.
const json& section(const json& object, const char* key)
{
    auto it = object.find(key);
    return (it != object.end() && it->is_object()) ? *it : emptyObject();
}

// Any finite JSON number, limited to +-1e9 so that narrowing is always defined.
bool limitedNumber(const json& j, double& out)
{
    if (!j.is_number())
        return false;
    const double value = j.get<double>();
    if (!std::isfinite(value))
        return false;
    out = std::clamp(value, -kNumberLimit, kNumberLimit);
    return true;
}

json policyToJson(uint32_t set)
{
    json names = json::array();
    for (size_t bit = 0; bit < std::size(kAntiCheatResponseNames); ++bit) {
        if (set & (1u << bit))
            names.push_back(kAntiCheatResponseNames[bit]);
    }
    return names;
}

// Reads the members of one object (the document root or a rule) in the order
// the field list visits them; objects it enters are taken with `section`.
class Reader {
public:
    Reader(const json& root, std::string prefix) : prefix_(std::move(prefix)) { stack_.push_back(&root); }

    void enter(const char* key)
    {
        if (const json* j = find(key); j && !j->is_object())
            warn(key, "is not an object", "its members keep their defaults");
        stack_.push_back(&section(*stack_.back(), key));
        path_.emplace_back(key);
    }
    void leave()
    {
        stack_.pop_back();
        path_.pop_back();
    }

    void flag(const char* key, bool& out)
    {
        if (const json* j = find(key)) {
            if (j->is_boolean())
                out = j->get<bool>();
            else
                warn(key, "is not a boolean", kKept);
        }
    }
    void text(const char* key, std::string& out)
    {
        if (const json* j = find(key)) {
            if (j->is_string())
                out = j->get<std::string>();
            else
                warn(key, "is not a string", kKept);
        }
    }
    void integer(const char* key, IntRange, int& out)
    {
        double value = 0.0;
        if (const json* j = find(key)) {
            if (limitedNumber(*j, value))
                out = static_cast<int>(std::trunc(value));
            else
                warn(key, "is not a finite number", kKept);
        }
    }
    void real(const char* key, const FloatRange&, float& out)
    {
        double value = 0.0;
        if (const json* j = find(key)) {
            if (limitedNumber(*j, value))
                out = static_cast<float>(value);
            else
                warn(key, "is not a finite number", kKept);
        }
    }
    // Only three numbers together replace the vector; their limits are clamp's.
    void vector3(const char* key, const FloatRange&, glm::vec3& out)
    {
        const json* j = find(key);
        if (!j)
            return;
        const bool usable = j->is_array() && j->size() == 3 &&
                            std::all_of(j->begin(), j->end(), [](const json& e) { return e.is_number(); });
        if (!usable) {
            warn(key, "is not an array of three numbers", kKept);
            return;
        }
        for (int k = 0; k < 3; ++k)
            out[k] = saturateToFloat((*j)[static_cast<size_t>(k)].get<double>());
    }
    // An array rebuilds the set from the response names it holds.
    void responses(const char* key, uint32_t& out)
    {
        const json* j = find(key);
        if (!j)
            return;
        if (!j->is_array()) {
            warn(key, "is not an array of response names", kKept);
            return;
        }
        out = 0;
        for (const json& element : *j) {
            const auto* names = std::begin(kAntiCheatResponseNames);
            const auto* end = std::end(kAntiCheatResponseNames);
            const auto* hit =
                element.is_string()
                    ? std::find_if(names, end,
                                   [&](const char* n) { return element.get_ref<const std::string&>() == n; })
                    : end;
            if (hit == end)
                warn(key, "holds something that is no response name", "that element is ignored");
            else
                out |= 1u << static_cast<uint32_t>(hit - names);
        }
    }
    void rules(const char* key, std::vector<ProjectAntiCheatRule>& out)
    {
        const json* j = find(key);
        if (!j)
            return;
        if (!j->is_array()) {
            warn(key, "is not an array", "there are no rules");
            return;
        }
        size_t index = 0;
        for (const json& element : *j) {
            const std::string where = memberName(key) + "[" + std::to_string(index++) + "]";
            if (!element.is_object()) {
                warnJsonMember(Log::Cat::Config, kOwner, where, "is not an object", "it is skipped");
                continue;
            }
            ProjectAntiCheatRule rule;
            Reader ruleReader(element, where);
            SettingsFields::visitRule(ruleReader, rule);
            out.push_back(std::move(rule));
        }
    }
    void mode(const char* key, bool& teamServer)
    {
        const json* j = find(key);
        if (!j)
            return;
        if (j->is_string() && j->get_ref<const std::string&>() == "teamServer") {
            teamServer = true;
        } else if (!(j->is_string() && j->get_ref<const std::string&>() == "git")) {
            warn(key, "is neither \"teamServer\" nor \"git\"", "plain git is used");
        }
    }

private:
    const json* find(const char* key) const
    {
        const json& object = *stack_.back();
        auto it = object.find(key);
        return it == object.end() ? nullptr : &*it;
    }
    std::string memberName(const char* key) const
    {
        std::string name = prefix_;
        for (const std::string& part : path_)
            name += (name.empty() ? "" : ".") + part;
        return name + (name.empty() ? "" : ".") + key;
    }
    void warn(const char* key, const char* problem, const char* consequence) const
    {
        warnJsonMember(Log::Cat::Config, kOwner, memberName(key), problem, consequence);
    }

    std::string prefix_;
    std::vector<const json*> stack_;
    std::vector<std::string> path_;
};

class Writer {
public:
    explicit Writer(json& root) { stack_.push_back(&root); }

    void enter(const char* key)
    {
        json& sub = (*stack_.back())[key];
        sub = json::object();
        stack_.push_back(&sub);
    }
    void leave() { stack_.pop_back(); }

    void flag(const char* key, bool value) { set(key, value); }
    void text(const char* key, const std::string& value) { set(key, value); }
    void integer(const char* key, IntRange, int value) { set(key, value); }
    void real(const char* key, const FloatRange&, float value) { set(key, static_cast<double>(value)); }
    void vector3(const char* key, const FloatRange&, const glm::vec3& v)
    {
        set(key, json::array({static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.z)}));
    }
    void responses(const char* key, uint32_t set) { this->set(key, policyToJson(set)); }
    void rules(const char* key, const std::vector<ProjectAntiCheatRule>& rules)
    {
        json list = json::array();
        for (const ProjectAntiCheatRule& rule : rules) {
            json element = json::object();
            Writer ruleWriter(element);
            SettingsFields::visitRule(ruleWriter, rule);
            list.push_back(std::move(element));
        }
        set(key, std::move(list));
    }
    void mode(const char* key, bool teamServer) { set(key, teamServer ? "teamServer" : "git"); }

private:
    void set(const char* key, json value) { (*stack_.back())[key] = std::move(value); }

    std::vector<json*> stack_;
};

} // namespace

void ProjectSettings::toJson(json& out) const
{
    out = json::object();
    out["version"] = 1;
    Writer writer(out);
    SettingsFields::visitSettings(writer, *this);
}

void ProjectSettings::fromJson(const json& in)
{
    *this = ProjectSettings{};
    if (!in.is_object())
        return;
    Reader reader(in, "");
    SettingsFields::visitSettings(reader, *this);
    clamp();
}

} // namespace KE
