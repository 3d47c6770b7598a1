#pragma once
// The content manager's folder walks: recursive, never reporting errors. An
// error while advancing ends the walk with what it found; an entry whose
// status cannot be read is skipped.

#include <filesystem>
#include <functional>

namespace KE {

// Calls `visit` with every regular file (links followed) below `root` whose
// extension is exactly `extension` (case-sensitive). Directory links are not
// followed. A missing root visits nothing.
void walkContentFiles(const std::filesystem::path& root, const char* extension,
                      std::filesystem::directory_options options,
                      const std::function<void(const std::filesystem::directory_entry&)>& visit);

// `folder` without trailing separators, so paths below it are relative to it.
std::filesystem::path contentFolder(const std::string& folder);

} // namespace KE
