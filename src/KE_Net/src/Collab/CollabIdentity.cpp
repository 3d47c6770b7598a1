// How participants tell each other apart: colours from the shared palette,
// profile pictures and their wire codecs, and the texts of join refusals.

#include "Collab/CollabSession.h"

#include "Diagnostics/Log.h"

#include <algorithm>
#include <array>
#include <climits>

namespace KE::Net {

namespace {

constexpr std::array<ParticipantColor, 8> kPalette{{
    {232, 74, 74},
    {240, 150, 50},
    {226, 206, 64},
    {110, 205, 70},
    {60, 200, 175},
    {70, 150, 235},
    {150, 110, 240},
    {230, 95, 190},
}};

// Largest edge of a profile picture that any legitimate peer sends.
constexpr uint16_t kAvatarHardLimit = 256;

int distanceSquared(ParticipantColor a, ParticipantColor b)
{
    const int dr = int(a.r) - int(b.r);
    const int dg = int(a.g) - int(b.g);
    const int db = int(a.b) - int(b.b);
    return dr * dr + dg * dg + db * db;
}

bool closeToAnyone(ParticipantColor c, const std::vector<Participant>& participants)
{
    for (const Participant& p : participants)
        if (!p.color.isNone() && distanceSquared(c, p.color) < 48 * 48)
            return true;
    return false;
}

} // namespace

const char* joinRejectText(JoinRejectReason reason)
{
    switch (reason) {
    case JoinRejectReason::ProtocolMismatch:
        return "collab protocol mismatch (different engine build)";
    case JoinRejectReason::SessionFull:
        return "the session is full";
    case JoinRejectReason::SnapshotFailed:
        return "the host could not produce a scene snapshot";
    case JoinRejectReason::DifferentProject:
        return "the host has a different project open";
    case JoinRejectReason::Banned:
        return "the host banned you from this session";
    case JoinRejectReason::LargeAssetsRefused:
        return "the session also transfers meshes, textures and audio, which this editor has not agreed to "
               "receive";
    }
    return "unknown reason";
}

ParticipantColor CollabSession::assignColor(ParticipantColor requested, uint32_t id) const
{
    if (!requested.isNone() && !closeToAnyone(requested, participants))
        return requested;
    uint32_t h = id * 2654435761u;
    h ^= h >> 15;
    const uint32_t start = h & 7u;
    for (uint32_t i = 0; i < 8; ++i) {
        const ParticipantColor& candidate = kPalette[(start + i) & 7u];
        if (!closeToAnyone(candidate, participants))
            return candidate;
    }
    // Every entry is taken: the one farthest from its nearest participant.
    size_t best = 0;
    int bestDistance = -1;
    for (size_t i = 0; i < kPalette.size(); ++i) {
        int nearest = INT_MAX;
        for (const Participant& p : participants)
            if (!p.color.isNone())
                nearest = std::min(nearest, distanceSquared(kPalette[i], p.color));
        if (nearest > bestDistance) {
            bestDistance = nearest;
            best = i;
        }
    }
    KE_LOG(Net, Warning, "Collab: the colour palette is exhausted — two participants will look similar");
    return kPalette[best];
}

void CollabSession::writeAvatar(BitWriter& writer, const Avatar& avatar)
{
    if (avatar.side != 0 && avatar.wellFormed()) {
        writer.writeUInt16(avatar.side);
        writer.writeBytes(avatar.pixels.data(), avatar.pixels.size());
    } else {
        writer.writeUInt16(0);
    }
}

bool CollabSession::readAvatar(BitReader& reader, Avatar& avatar, uint16_t largestSide)
{
    avatar = Avatar{};
    uint16_t side = 0;
    if (!reader.readUInt16(side))
        return false;
    if (side == 0)
        return true;
    if (side > kAvatarHardLimit) {
        KE_LOG(Net, Warning,
               "Collab: refusing a %ux%u profile picture — no legitimate peer sends one that large",
               unsigned(side), unsigned(side));
        return false;
    }
    const size_t byteCount = size_t(side) * side * 4;
    if (reader.bitsLeft() / 8 < byteCount)
        return false;
    std::vector<uint8_t> pixels(byteCount);
    reader.readBytes(pixels.data(), byteCount);
    if (side > largestSide) {
        KE_LOG(Net, Warning, "Collab: ignoring a %ux%u profile picture — over the %ux%u limit",
               unsigned(side), unsigned(side), unsigned(largestSide), unsigned(largestSide));
        return true;
    }
    avatar.side = side;
    avatar.pixels = std::move(pixels);
    return true;
}

void CollabSession::writeColor(BitWriter& writer, ParticipantColor color)
{
    writer.writeByte(color.r);
    writer.writeByte(color.g);
    writer.writeByte(color.b);
}

bool CollabSession::readColor(BitReader& reader, ParticipantColor& color)
{
    ParticipantColor c;
    if (!reader.readByte(c.r) || !reader.readByte(c.g) || !reader.readByte(c.b))
        return false;
    color = c;
    return true;
}

} // namespace KE::Net
