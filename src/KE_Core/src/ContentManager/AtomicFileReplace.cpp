#include "ContentManager/AtomicFileReplace.h"

#include "ContentManager/TargetPathLock.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <system_error>

namespace fs = std::filesystem;

namespace KE {

namespace {

void setReason(std::string* reason, const std::string& text)
{
    if (reason)
        *reason = text;
}

} // namespace

bool replaceFileAtomically(const fs::path& target, const void* data, size_t size, std::string* reason)
{
    std::optional<KAsset::detail::TargetPathLock> lock;
    try {
        lock.emplace(target);
    } catch (const std::exception& e) {
        setReason(reason, "Could not prepare the write of '" + target.string() + "' (" + e.what() + ").");
        return false;
    }

    fs::path temp = target;
    temp += ".tmp";
    std::FILE* file = std::fopen(temp.c_str(), "wb");
    if (!file) {
        setReason(reason, "Could not create '" + temp.string() + "' (" + std::strerror(errno) + ").");
        return false;
    }
    bool ok = size == 0 || std::fwrite(data, 1, size, file) == size;
    if (std::fclose(file) != 0)
        ok = false;
    std::error_code ec;
    if (!ok) {
        setReason(reason, "Could not write '" + temp.string() + "'.");
        fs::remove(temp, ec);
        return false;
    }
    fs::rename(temp, target, ec);
    if (ec) {
        setReason(reason, "Could not move '" + temp.string() + "' over '" + target.string() + "' (" +
                              ec.message() + ").");
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

} // namespace KE
