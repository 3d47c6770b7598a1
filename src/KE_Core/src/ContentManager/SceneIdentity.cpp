// Path-derived ids of scenes and archive index entries.

#include "ContentManager/SceneIdentity.h"

namespace {

constexpr uint64_t kPrime = 0x100000001b3ULL;
constexpr uint64_t kForwardBasis = 0xcbf29ce484222325ULL;
constexpr uint64_t kReverseBasis = 0xcbf29de484222296ULL;

uint8_t normalised(char c)
{
    return c == '\\' ? static_cast<uint8_t>('/') : static_cast<uint8_t>(c);
}

} // namespace

KE::UUID sceneUuidForPath(const std::string& path)
{
    KE::UUID id{kForwardBasis, kReverseBasis};
    for (char c : path)
        id.hi = (id.hi ^ normalised(c)) * kPrime;
    for (auto it = path.rbegin(); it != path.rend(); ++it)
        id.lo = (id.lo ^ normalised(*it)) * kPrime;
    return id;
}
