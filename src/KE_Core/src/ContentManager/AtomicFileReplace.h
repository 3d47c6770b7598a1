#pragma once
// Replacing a whole file so that readers see either the old or the new
// contents, never a mix: the bytes go to "<target>.tmp", which is synced and
// then renamed over the target.

#include <cstddef>
#include <filesystem>
#include <string>

namespace KE {

// The step at which a replacement failed.
enum class FileReplaceStep {
    Prepare, // the writers' turn could not be arranged
    Create,  // the temporary file could not be created
    Write,   // writing, flushing or syncing it failed
    Rename,  // it could not be moved over the target
};

// Writes `size` bytes to "<target>.tmp", syncs them to the device and renames
// the file over `target`, so that a crash leaves either the old or the whole
// new contents. Writers of the same target within the process take turns.
// Creates no folders and logs nothing. On false the target is as it was, no
// temporary file is left, `reason` (when given) holds a sentence naming the
// failed step and `failedStep` (when given) that step.
bool replaceFileAtomically(const std::filesystem::path& target, const void* data, size_t size,
                           std::string* reason = nullptr, FileReplaceStep* failedStep = nullptr);

inline bool replaceFileAtomically(const std::filesystem::path& target, const std::string& bytes,
                                  std::string* reason = nullptr, FileReplaceStep* failedStep = nullptr)
{
    return replaceFileAtomically(target, bytes.data(), bytes.size(), reason, failedStep);
}

} // namespace KE
