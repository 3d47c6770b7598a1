#include "ContentManager/AtomicFileReplace.h"

#include "ContentManager/TargetPathLock.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <system_error>

#include <unistd.h>

namespace fs = std::filesystem;

namespace KE {

namespace {

// Always false, for the caller's return.
bool fail(std::string* reason, FileReplaceStep* failedStep, FileReplaceStep step, const std::string& text)
{
    if (reason)
        *reason = text;
    if (failedStep)
        *failedStep = step;
    return false;
}

} // namespace

bool replaceFileAtomically(const fs::path& target, const void* data, size_t size, std::string* reason,
                           FileReplaceStep* failedStep)
{
    std::optional<KAsset::detail::TargetPathLock> lock;
    try {
        lock.emplace(target);
    } catch (const std::exception& e) {
        return fail(reason, failedStep, FileReplaceStep::Prepare,
                    "Could not prepare the write of '" + target.string() + "' (" + e.what() + ").");
    }

    fs::path temp = target;
    temp += ".tmp";
    std::FILE* file = std::fopen(temp.c_str(), "wb");
    if (!file)
        return fail(reason, failedStep, FileReplaceStep::Create,
                    "Could not create '" + temp.string() + "' (" + std::strerror(errno) + ").");
    // Synced before the rename: otherwise a crash soon after can leave the
    // target renamed but empty.
    bool ok = size == 0 || std::fwrite(data, 1, size, file) == size;
    ok = std::fflush(file) == 0 && ok;
    ok = ok && ::fsync(::fileno(file)) == 0;
    if (std::fclose(file) != 0)
        ok = false;
    std::error_code ec;
    if (!ok) {
        fs::remove(temp, ec);
        return fail(reason, failedStep, FileReplaceStep::Write, "Could not write '" + temp.string() + "'.");
    }
    fs::rename(temp, target, ec);
    if (ec) {
        const std::string message = ec.message();
        fs::remove(temp, ec);
        return fail(reason, failedStep, FileReplaceStep::Rename,
                    "Could not move '" + temp.string() + "' over '" + target.string() + "' (" + message +
                        ").");
    }
    return true;
}

} // namespace KE
