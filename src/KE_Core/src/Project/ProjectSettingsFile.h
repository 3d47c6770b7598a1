#pragma once
// Config/ProjectSettings.json: where a project keeps its ProjectSettings.

#include "Project/ProjectSettings.h"

#include <filesystem>

namespace KE {

// <project>/Config/ProjectSettings.json
std::filesystem::path projectSettingsPath(const std::filesystem::path& projectDir);

// No file: the defaults and true (nothing is created). A file that cannot be
// read, or whose text is not a JSON object, logs an error and gives false with
// `settings` untouched. Otherwise the file's settings and true.
bool loadProjectSettings(const std::filesystem::path& projectDir, ProjectSettings& settings);

// Writes the settings (four-space indentation, keys sorted, a final newline)
// to "<path>.tmp" and renames it over the file, so the old file is replaced
// only by a complete new one. Default settings create no file, but once the
// file exists every save writes it. Saves of one path from several threads
// take turns. False, with an error logged, when anything fails.
bool saveProjectSettings(const std::filesystem::path& projectDir, const ProjectSettings& settings);

} // namespace KE
