#include "Kpak/PackMaterialRows.h"

#include "ContentManager/KAssetReader.h"

#include <type_traits>
#include <utility>

namespace Kpak {

namespace {

using R = KAsset::Reader;

bool skipStrings(KAsset::ByteView p, uint64_t& at)
{
    std::vector<std::string> unused;
    return R::readVec(p, at, unused);
}

template <class T>
bool skipArray(KAsset::ByteView p, uint64_t& at)
{
    std::vector<T> unused;
    return R::readVec(p, at, unused);
}

bool skipBytes(KAsset::ByteView p, uint64_t& at, uint64_t n)
{
    if (R::remaining(p, at) < n)
        return false;
    at += n;
    return true;
}

// Row 6: a u32 count of 32-bit floats.
bool skipParamValues(KAsset::ByteView p, uint64_t& at)
{
    uint32_t count = 0;
    return R::readU32(p, at, count) && skipBytes(p, at, uint64_t{count} * 4);
}

// Reads one value into `out` only when the whole value fits, so a row that
// fails half-way stays empty.
template <class T>
bool readWhole(KAsset::ByteView p, uint64_t& at, T& out)
{
    T value;
    bool ok = false;
    if constexpr (std::is_same_v<T, std::string>)
        ok = R::readString(p, at, value);
    else
        ok = R::readVec(p, at, value);
    if (ok)
        out = std::move(value);
    return ok;
}

} // namespace

MaterialRows scanMaterialRows(KAsset::ByteView p)
{
    MaterialRows m;
    uint64_t at = 0;
    std::string unusedText;
    uint8_t unusedByte = 0;
    auto row = [&](int index) -> bool {
        switch (index) {
        case 1:
            return readWhole(p, at, m.linkedPath);
        case 2:
            return readWhole(p, at, m.texturePaths);
        case 3:
            return skipBytes(p, at, 24);
        case 4:
            return readWhole(p, at, m.fragmentSource);
        case 5:
            return readWhole(p, at, m.graphJson);
        case 6:
            return skipParamValues(p, at);
        case 7:
            return readWhole(p, at, m.slotPaths);
        case 8:
            return readWhole(p, at, m.paramNames);
        case 9:
            return skipArray<uint8_t>(p, at);
        case 10:
            return skipArray<uint32_t>(p, at);
        case 11:
        case 12:
            return skipStrings(p, at);
        case 13:
            return readWhole(p, at, m.parentPath);
        case 14:
            return skipStrings(p, at);
        case 15:
            return readWhole(p, at, m.switchNames);
        case 16:
            return readWhole(p, at, m.switchValues);
        case 17:
            return R::readU8(p, at, unusedByte);
        case 18:
            return readWhole(p, at, m.vertexSource);
        case 19:
            return skipStrings(p, at);
        default:
            return readWhole(p, at, unusedText);
        }
    };
    for (int index = 1; index <= MaterialRows::kRowCount && row(index); ++index) {
        m.end[index] = at;
        m.rowsRead = index;
    }
    return m;
}

} // namespace Kpak
