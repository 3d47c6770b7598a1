#pragma once
// A process-wide lock per target file, so that writers replacing the same file
// from different threads take turns instead of interleaving through one shared
// temporary file. Paths are compared in their normalised absolute form.

#include <filesystem>
#include <string>

namespace KAsset::detail {

class TargetPathLock {
public:
    explicit TargetPathLock(const std::filesystem::path& target);
    ~TargetPathLock();
    TargetPathLock(const TargetPathLock&) = delete;
    TargetPathLock& operator=(const TargetPathLock&) = delete;

    // The key two spellings of one target share.
    static std::string keyFor(const std::filesystem::path& target);

    struct Entry; // one per locked target, shared by its holder and waiters

private:
    std::string key_;
    Entry* entry_ = nullptr;
};

} // namespace KAsset::detail
