#pragma once
// Vocabulary of the collaboration session: who is in it, what they look like,
// where they look, which locks they hold, and why a join or a stay can end.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace KE::Net {

// Protocol version a joiner must speak.
inline constexpr uint16_t kCollabProtocolVersion = 17;

// Collaboration message ids (1053 and 1054 are not used).
namespace CollabMsg {
inline constexpr uint16_t JoinRequest = 1024;
inline constexpr uint16_t JoinAccepted = 1025;
inline constexpr uint16_t JoinRejected = 1026;
inline constexpr uint16_t ParticipantJoined = 1027;
inline constexpr uint16_t ParticipantLeft = 1028;
inline constexpr uint16_t SnapshotBegin = 1029;
inline constexpr uint16_t SnapshotChunk = 1030;
inline constexpr uint16_t SnapshotEnd = 1031;
inline constexpr uint16_t PresenceUpdate = 1032;
inline constexpr uint16_t PresenceRelay = 1033;
inline constexpr uint16_t LockRequest = 1034;
inline constexpr uint16_t LockRelease = 1035;
inline constexpr uint16_t LockUpdate = 1036;
inline constexpr uint16_t LockDenied = 1037;
inline constexpr uint16_t LockTable = 1038;
inline constexpr uint16_t TransformUpdate = 1039;
inline constexpr uint16_t TransformRelay = 1040;
inline constexpr uint16_t StructuralUpdate = 1044;
inline constexpr uint16_t StructuralRelay = 1045;
inline constexpr uint16_t ComponentsUpdate = 1046;
inline constexpr uint16_t ComponentsRelay = 1047;
inline constexpr uint16_t LockQuery = 1050;
inline constexpr uint16_t LockQueryResult = 1051;
inline constexpr uint16_t Removed = 1052;
} // namespace CollabMsg

// A square RGBA profile picture; side 0 means none.
struct Avatar {
    uint16_t side = 0;
    std::vector<uint8_t> pixels; // side * side * 4 bytes

    bool wellFormed() const { return pixels.size() == size_t(side) * side * 4; }
    bool hasPicture() const { return side != 0 && !pixels.empty(); }
    friend bool operator==(const Avatar&, const Avatar&) = default;
};

// All three channels 0 means "no colour".
struct ParticipantColor {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;

    bool isNone() const { return r == 0 && g == 0 && b == 0; }
    friend bool operator==(const ParticipantColor&, const ParticipantColor&) = default;
};

struct Participant {
    uint32_t id = 0; // 0 is never a participant
    std::string name;
    bool isHost = false;
    Avatar avatar;
    ParticipantColor color;
    std::string clientKey; // known only to the host, for the participants that joined it
};

struct PresenceState {
    std::array<float, 3> position{0.0f, 0.0f, 0.0f};
    std::array<float, 4> rotation{0.0f, 0.0f, 0.0f, 1.0f}; // quaternion x, y, z, w
    std::vector<uint64_t> selection;                       // entity network ids
    bool valid = false;
};

struct LockInfo {
    uint64_t id = 0;
    uint32_t holder = 0;
    std::string holderName;
};

enum class RemovalReason : uint8_t { Kicked = 0, Banned = 1 };

enum class JoinRejectReason : uint8_t {
    ProtocolMismatch = 1,
    SessionFull = 2,
    SnapshotFailed = 3,
    DifferentProject = 4,
    Banned = 5,
    LargeAssetsRefused = 6,
};

enum class LockDenyReason : uint8_t { HeldByOther = 1, NotInSession = 3 };

// The text a client logs for a join reject reason ("unknown reason" for any other value).
const char* joinRejectText(JoinRejectReason reason);

// The owner's access to its scene, used to hand a joiner the host's scene.
class ISessionStateProvider {
public:
    virtual ~ISessionStateProvider() = default;
    virtual bool captureSnapshot(std::vector<uint8_t>& out) = 0;
    virtual bool applySnapshot(const std::vector<uint8_t>& bytes) = 0;
};

} // namespace KE::Net
