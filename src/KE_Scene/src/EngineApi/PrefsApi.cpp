// The preferences store and its file in the sandbox.

#include "KestrixScene/EngineApi/PrefsApi.h"

#include "Diagnostics/Log.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <system_error>

namespace KE::api {
namespace {

using json = nlohmann::json;
constexpr const char* kFile = "Prefs.json";

std::filesystem::path& rootPath()
{
    static std::filesystem::path root;
    return root;
}

std::string readPrefsFile()
{
    if (rootPath().empty())
        return {};
    std::ifstream in(rootPath() / kFile, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return in ? text.str() : std::string();
}

// Replaced whole: written beside the file first, then renamed over it.
bool writePrefsFile(const std::string& text)
{
    if (rootPath().empty())
        return false;
    std::error_code ec;
    std::filesystem::create_directories(rootPath(), ec);
    const std::filesystem::path target = rootPath() / kFile;
    const std::filesystem::path temp = rootPath() / (std::string(kFile) + ".tmp");
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) {
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    std::filesystem::rename(temp, target, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

json& doc()
{
    static json document = json::object();
    static bool loaded = false;
    if (!loaded) {
        loaded = true;
        const std::string text = readPrefsFile();
        if (!text.empty()) {
            json parsed = json::parse(text, nullptr, false);
            if (parsed.is_object())
                document = std::move(parsed);
            else
                KE_LOG(Script, Warning, "prefs: Prefs.json is not a JSON object — starting empty");
        }
    }
    return document;
}

void store()
{
    if (!writePrefsFile(doc().dump(2)))
        KE_LOG(Script, Warning, "prefs: could not write Prefs.json — settings will not persist");
}

} // namespace

void fs::setSandboxRoot(const std::filesystem::path& root)
{
    rootPath() = root;
}

const std::filesystem::path& fs::sandboxRoot()
{
    return rootPath();
}

std::string prefs::getString(const Ctx&, const std::string& key, const std::string& fallback)
{
    const json& d = doc();
    const auto it = d.find(key);
    return it != d.end() && it->is_string() ? it->get<std::string>() : fallback;
}

void prefs::setString(const Ctx&, const std::string& key, const std::string& value)
{
    doc()[key] = value;
    store();
}

bool prefs::has(const Ctx&, const std::string& key)
{
    return doc().contains(key);
}

bool prefs::remove(const Ctx&, const std::string& key)
{
    if (doc().erase(key) == 0)
        return false;
    store();
    return true;
}

void prefs::clear(const Ctx&)
{
    doc() = json::object();
    store();
}

} // namespace KE::api
