#pragma once
// Replacing a whole file so that readers see either the old or the new
// contents, never a mix: the bytes go to "<target>.tmp", which is then renamed
// over the target.

#include <cstddef>
#include <filesystem>
#include <string>

namespace KE {

// Writes `size` bytes to "<target>.tmp" and renames it over `target`. Writers
// of the same target within the process take turns. Creates no folders and
// logs nothing. On false the target is as it was, no temporary file is left,
// and `reason` (when given) holds a sentence naming the failed step.
bool replaceFileAtomically(const std::filesystem::path& target, const void* data, size_t size,
                           std::string* reason = nullptr);

inline bool replaceFileAtomically(const std::filesystem::path& target, const std::string& bytes,
                                  std::string* reason = nullptr)
{
    return replaceFileAtomically(target, bytes.data(), bytes.size(), reason);
}

} // namespace KE
