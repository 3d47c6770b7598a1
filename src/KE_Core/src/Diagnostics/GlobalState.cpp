// GlobalState: the instance, config.json reading and writing, known projects
// and custom entries. All JSON parsing and dumping of the state lives here.

#include "Diagnostics/GlobalState.h"

#include "ContentManager/AtomicFileReplace.h"
#include "Diagnostics/Log.h"

#include <nlohmann/json.hpp>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr uint8_t kDefaultRhi = 4;
constexpr size_t kMaxKnownProjects = 10;
constexpr const char* kCorruptMessage = "config.json is corrupt or unreadable — resetting to defaults";

bool isProjectFile(const std::string& path)
{
    static constexpr std::string_view ext = ".keproj";
    return path.size() >= ext.size() && std::string_view(path).ends_with(ext);
}

void resetToDefaults(EngineStatus& status)
{
    status.rhi = kDefaultRhi;
    status.lastProjectPath.clear();
    status.knownProjects.clear();
}

uint8_t rhiFrom(const json& doc)
{
    auto it = doc.find("RHI");
    if (it == doc.end() || !it->is_number_integer())
        return kDefaultRhi;
    // The low byte of the stored integer; D3D11 and D3D12 do not exist here.
    const uint8_t rhi = it->is_number_unsigned() ? static_cast<uint8_t>(it->get<uint64_t>() & 0xFF)
                                                 : static_cast<uint8_t>(it->get<int64_t>() & 0xFF);
    return (rhi == 2 || rhi == 3) ? kDefaultRhi : rhi;
}

std::string lastProjectFrom(const json& doc)
{
    auto it = doc.find("LastProjectPath");
    return (it != doc.end() && it->is_string()) ? it->get<std::string>() : std::string();
}

std::vector<std::string> knownProjectsFrom(const json& doc)
{
    std::vector<std::string> out;
    auto it = doc.find("KnownProjects");
    if (it == doc.end() || !it->is_array())
        return out;
    for (const json& e : *it)
        if (e.is_string() && isProjectFile(e.get_ref<const std::string&>()))
            out.push_back(e.get<std::string>());
    return out;
}

void mergeCustomEntries(const json& doc, json& custom)
{
    auto it = doc.find("CustomConfig");
    if (it == doc.end() || !it->is_array())
        return;
    for (const json& e : *it) {
        if (!e.is_object())
            continue;
        auto key = e.find("Key");
        auto value = e.find("Value");
        if (key == e.end() || !key->is_string() || value == e.end())
            continue;
        if (custom.is_null())
            custom = json::object();
        custom[key->get<std::string>()] = *value;
    }
}

json buildDocument(const EngineStatus& status, const json& custom)
{
    json entries = json::array();
    if (custom.is_object())
        for (auto it = custom.begin(); it != custom.end(); ++it)
            entries.push_back(json{{"Key", it.key()}, {"Value", it.value()}});
    json doc = json::object();
    doc["RHI"] = static_cast<int>(status.rhi);
    doc["LastProjectPath"] = status.lastProjectPath;
    doc["KnownProjects"] = status.knownProjects;
    doc["CustomConfig"] = std::move(entries);
    return doc;
}

// Puts an unparsable config.json aside so that writing the defaults does not
// destroy what the user could still recover from it.
bool moveAside(const fs::path& path)
{
    fs::path aside = path;
    aside += ".corrupt";
    std::error_code ec;
    fs::rename(path, aside, ec);
    if (ec) {
        KE_LOG(Config, Error,
               "Could not move the unreadable configuration %s to %s (%s) — it is left in place and not "
               "overwritten.",
               path.c_str(), aside.c_str(), ec.message().c_str());
        return false;
    }
    KE_LOG(Config, Warning,
           "Moved the unreadable configuration %s to %s — known projects and preferences in it can be "
           "recovered from there.",
           path.c_str(), aside.c_str());
    return true;
}

} // namespace

GlobalState::GlobalState() : customConfig(std::make_unique<json>())
{
}

GlobalState::~GlobalState() = default;

GlobalState* GlobalState::getInstance()
{
    static GlobalState instance;
    return &instance;
}

void GlobalState::clearCustomEntries()
{
    if (customConfig->is_object())
        customConfig->clear();
}

size_t GlobalState::customEntryCount() const
{
    return customConfig->is_object() ? customConfig->size() : 0;
}

void GlobalState::useShippedConfig(const fs::path& folder)
{
    rememberShippedConfigDir(folder);
    GlobalState* state = getInstance();
    state->configWritable = false;
    state->clearCustomEntries();
    state->status.knownProjects.clear();
    state->status.lastProjectPath.clear();
}

void GlobalState::readConfig()
{
    const fs::path path = configFilePath();
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);

    if (st.type() == fs::file_type::not_found) {
        KE_LOG(Config, Warning, "No config file at %s — using defaults", path.c_str());
        resetToDefaults(status);
        writeConfig();
        return;
    }
    if (ec) {
        // Neither present nor absent (for example a folder without search
        // permission): writing defaults could destroy a file we cannot see.
        KE_LOG(Config, Error, "Could not check the config file %s (%s) — the current configuration is kept.",
               path.c_str(), ec.message().c_str());
        return;
    }

    std::string text;
    {
        std::ifstream in;
        if (fs::is_regular_file(st))
            in.open(path, std::ios::binary);
        if (in.is_open()) {
            std::ostringstream buffer;
            buffer << in.rdbuf();
            text = buffer.str();
        }
        if (!in.is_open() || in.bad()) {
            KE_LOG(Config, Error, "%s", "Failed to open config file.");
            return;
        }
    }

    const json doc = json::parse(text, nullptr, /*allow_exceptions=*/false, /*ignore_comments=*/false);
    if (!doc.is_object()) {
        KE_LOG(Config, Warning, "%s", kCorruptMessage);
        resetToDefaults(status);
        clearCustomEntries();
        // A read-only (shipped) configuration is neither moved nor rewritten.
        if (configWritable && moveAside(path))
            writeConfig();
        return;
    }

    status.rhi = rhiFrom(doc);
    status.lastProjectPath = lastProjectFrom(doc);
    status.knownProjects = knownProjectsFrom(doc);
    mergeCustomEntries(doc, *customConfig);

    const std::string verbosity = getCustomConfigString("logVerbosity", std::string());
    if (!verbosity.empty())
        KE::Log::configureFromString(verbosity.c_str());
    if (const char* spec = std::getenv("KE_LOG"))
        KE::Log::configureFromString(spec);

    KE_LOG(Config, Info,
           "Config loaded: RHI=%d, lastProject='%s', %zu known project(s), %zu custom entrie(s)",
           static_cast<int>(status.rhi), status.lastProjectPath.c_str(), status.knownProjects.size(),
           customEntryCount());
}

bool GlobalState::writeConfig()
{
    if (!configWritable)
        return true;

    const std::string text =
        buildDocument(status, *customConfig).dump(4, ' ', false, json::error_handler_t::replace);
    const fs::path path = configFilePath();
    KE::FileReplaceStep failed = KE::FileReplaceStep::Prepare;
    if (KE::replaceFileAtomically(path, text, nullptr, &failed))
        return true;
    switch (failed) {
    case KE::FileReplaceStep::Prepare:
    case KE::FileReplaceStep::Create:
        KE_LOG(Config, Error, "Failed to open the config file for writing: %s", path.c_str());
        break;
    case KE::FileReplaceStep::Write:
        KE_LOG(Config, Error, "%s", "Failed to write config file.");
        break;
    case KE::FileReplaceStep::Rename:
        KE_LOG(Config, Error, "%s", "Failed to commit config file.");
        break;
    }
    return false;
}

void GlobalState::addKnownProject(const std::string& path)
{
    if (!isProjectFile(path))
        return;
    auto& list = status.knownProjects;
    std::erase(list, path);
    list.insert(list.begin(), path);
    if (list.size() > kMaxKnownProjects)
        list.resize(kMaxKnownProjects);
    status.lastProjectPath = path;
}

void GlobalState::removeKnownProject(const std::string& path)
{
    std::erase(status.knownProjects, path);
}

namespace {

const json* findEntry(const json& custom, const std::string& key)
{
    if (!custom.is_object())
        return nullptr;
    auto it = custom.find(key);
    return it == custom.end() ? nullptr : &*it;
}

} // namespace

std::string GlobalState::getCustomConfigString(const std::string& key, const std::string& fallback) const
{
    const json* v = findEntry(*customConfig, key);
    return (v && v->is_string()) ? v->get<std::string>() : fallback;
}

int GlobalState::getCustomConfigInt(const std::string& key, int fallback) const
{
    const json* v = findEntry(*customConfig, key);
    if (!v || !v->is_number())
        return fallback;
    // Values beyond int are clamped rather than wrapped; NaN has no int.
    if (v->is_number_unsigned()) {
        const uint64_t u = v->get<uint64_t>();
        return u > static_cast<uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(u);
    }
    if (v->is_number_integer()) {
        const int64_t i = v->get<int64_t>();
        return i > INT_MAX ? INT_MAX : i < INT_MIN ? INT_MIN : static_cast<int>(i);
    }
    const double d = std::trunc(v->get<double>());
    if (std::isnan(d))
        return fallback;
    return d >= static_cast<double>(INT_MAX)   ? INT_MAX
           : d <= static_cast<double>(INT_MIN) ? INT_MIN
                                               : static_cast<int>(d);
}

float GlobalState::getCustomConfigFloat(const std::string& key, float fallback) const
{
    const json* v = findEntry(*customConfig, key);
    return (v && v->is_number()) ? v->get<float>() : fallback;
}

bool GlobalState::getCustomConfigBool(const std::string& key, bool fallback) const
{
    const json* v = findEntry(*customConfig, key);
    return (v && v->is_boolean()) ? v->get<bool>() : fallback;
}

void GlobalState::setCustomConfigEntry(const std::string& key, const json& value)
{
    if (customConfig->is_null())
        *customConfig = json::object();
    (*customConfig)[key] = value;
}
