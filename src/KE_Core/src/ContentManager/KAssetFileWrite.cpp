// KAsset::Writer::write — the atomic replacement of a container file.

#include "ContentManager/KAssetImage.h"
#include "ContentManager/KAssetWriter.h"
#include "ContentManager/TargetPathLock.h"

#include <cstdio>
#include <exception>
#include <optional>

namespace fs = std::filesystem;

namespace KAsset {

namespace {

bool writeAll(std::FILE* file, const void* data, size_t size)
{
    return size == 0 || std::fwrite(data, 1, size, file) == size;
}

} // namespace

bool Writer::write(const fs::path& target, uint16_t assetType) const
{
    std::optional<detail::TargetPathLock> lock;
    try {
        lock.emplace(target);
    } catch (const std::exception&) {
        return false;
    }

    fs::path temp = target;
    temp += ".tmp";
    std::FILE* file = std::fopen(temp.c_str(), "wb");
    if (!file)
        return false;

    const auto head = detail::containerHeader(assetType, chunks_.size());
    bool ok = writeAll(file, head.data(), head.size());
    for (const Chunk& c : chunks_) {
        if (!ok)
            break;
        const auto chunkHead = detail::chunkHeader(c.tag, c.data.size());
        ok = writeAll(file, chunkHead.data(), chunkHead.size()) &&
             writeAll(file, c.data.data(), c.data.size());
    }
    if (std::fclose(file) != 0)
        ok = false;

    std::error_code ec;
    if (ok) {
        fs::rename(temp, target, ec);
        if (!ec)
            return true;
    }
    fs::remove(temp, ec);
    return false;
}

} // namespace KAsset
