#include "Project/ProjectSettingsFile.h"

#include "ContentManager/AtomicFileReplace.h"
#include "Diagnostics/Log.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace KE {
namespace {

// The whole file, or false when it cannot be opened or a read fails (a folder
// in the file's place opens but cannot be read).
bool readWholeFile(const fs::path& path, std::string& out)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    char buffer[16384];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        out.append(buffer, got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return !failed;
}

} // namespace

fs::path projectSettingsPath(const fs::path& projectDir)
{
    return projectDir / "Config" / "ProjectSettings.json";
}

bool loadProjectSettings(const fs::path& projectDir, ProjectSettings& settings)
{
    const fs::path path = projectSettingsPath(projectDir);
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (ec || !fs::exists(status)) {
        settings = ProjectSettings{};
        return true;
    }
    std::string text;
    if (!readWholeFile(path, text)) {
        KE_LOG(Config, Error, "Project settings: '%s' exists but cannot be read", path.c_str());
        return false;
    }
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false,
                                                     /*ignore_comments=*/false);
    if (doc.is_discarded() || !doc.is_object()) {
        KE_LOG(Config, Error, "Project settings: '%s' is not a JSON object — left untouched", path.c_str());
        return false;
    }
    settings.fromJson(doc);
    return true;
}

bool saveProjectSettings(const fs::path& projectDir, const ProjectSettings& settings)
{
    const fs::path path = projectSettingsPath(projectDir);
    std::error_code ec;
    if (!fs::exists(path, ec) && settings.isDefault())
        return true;                                // a project whose settings were never changed has no file
    fs::create_directories(path.parent_path(), ec); // a failure shows when the file is created

    nlohmann::json doc;
    settings.toJson(doc);
    std::string text = doc.dump(4, ' ', false, nlohmann::json::error_handler_t::replace);
    text += '\n';

    std::string reason;
    FileReplaceStep failed = FileReplaceStep::Prepare;
    if (replaceFileAtomically(path, text, &reason, &failed))
        return true;
    fs::path temp = path;
    temp += ".tmp";
    switch (failed) {
    case FileReplaceStep::Prepare:
    case FileReplaceStep::Create:
        KE_LOG(Config, Error, "Project settings: cannot create '%s'", temp.c_str());
        break;
    case FileReplaceStep::Write:
        KE_LOG(Config, Error, "Project settings: write to '%s' failed — the previous file is intact",
               temp.c_str());
        break;
    case FileReplaceStep::Rename:
        KE_LOG(Config, Error, "Project settings: could not replace '%s' (%s)", path.c_str(), reason.c_str());
        break;
    }
    return false;
}

} // namespace KE
