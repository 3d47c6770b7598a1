#include "ContentManager/TargetPathLock.h"

#include <mutex>
#include <unordered_map>

namespace fs = std::filesystem;

namespace KAsset::detail {

struct TargetPathLock::Entry {
    std::mutex mutex;
    int users = 0; // holders plus waiters; the entry goes when it drops to 0
};

namespace {

struct Registry {
    std::mutex mutex;
    std::unordered_map<std::string, TargetPathLock::Entry*> entries;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

} // namespace

std::string TargetPathLock::keyFor(const fs::path& target)
{
    std::error_code ec;
    fs::path full = fs::absolute(target, ec);
    if (ec)
        full = target;
    // Resolve the folder (symbolic links, "..") but keep the file's own name:
    // the temporary file sits beside that name, not beside a link's target.
    fs::path folder = fs::weakly_canonical(full.parent_path(), ec);
    if (ec)
        folder = full.parent_path();
    return (folder / full.filename()).lexically_normal().string();
}

TargetPathLock::TargetPathLock(const fs::path& target) : key_(keyFor(target))
{
    Registry& reg = registry();
    {
        std::lock_guard<std::mutex> guard(reg.mutex);
        Entry*& slot = reg.entries[key_];
        if (!slot)
            slot = new Entry;
        ++slot->users;
        entry_ = slot;
    }
    entry_->mutex.lock();
}

TargetPathLock::~TargetPathLock()
{
    entry_->mutex.unlock();
    Registry& reg = registry();
    std::lock_guard<std::mutex> guard(reg.mutex);
    if (--entry_->users == 0) {
        reg.entries.erase(key_);
        delete entry_;
    }
}

} // namespace KAsset::detail
