#pragma once
// Named values kept for the player across runs: one JSON object loaded once
// from "Prefs.json" at the root of the file sandbox and written back whole
// after every change. The context is accepted and ignored. Main thread only.

#include "KestrixScene/EngineApi/ApiContext.h"

#include <filesystem>
#include <string>

namespace KE::api {

namespace fs {

// The folder scripts may read and write under; empty: none.
void setSandboxRoot(const std::filesystem::path& root);
const std::filesystem::path& sandboxRoot();

} // namespace fs

namespace prefs {

std::string getString(const Ctx& ctx, const std::string& key, const std::string& fallback);
void setString(const Ctx& ctx, const std::string& key, const std::string& value);
bool has(const Ctx& ctx, const std::string& key);
// True when the key was there.
bool remove(const Ctx& ctx, const std::string& key);
void clear(const Ctx& ctx);

} // namespace prefs

} // namespace KE::api
