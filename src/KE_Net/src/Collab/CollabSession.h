#pragma once
// One end of a live multi-user editing session. The session is a star: the
// host admits clients, hands out participant ids, colours and locks, and
// relays every client's edits and presence to the others. It runs over a
// borrowed NetSession that its owner pumps; `update` is called once per frame
// on the same thread. Scene data travels as opaque byte payloads that the
// owner produces and consumes.

#include "Collab/CollabTypes.h"
#include "Net/NetSession.h"
#include "Net/TcpTransport.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace KE::Net {

// The most bytes an edit's message carries besides its payload: the message
// id (2) and, in a structural relay, the sender (4), kind (1), entity (8),
// parent (8) and byte count (4). Every other edit message carries less.
inline constexpr uint32_t kEditOverheadBytes = 27;
// The largest edit payload whose every message, the host's relay included,
// still fits one frame of the TCP transport. Edit limits are held to it.
inline constexpr uint32_t kMaxEditPayloadBytes = TcpTransport::kDefaultMaxFrameSize - kEditOverheadBytes;

class CollabSession {
public:
    struct Config {
        std::string displayName = "Kestrix User";
        uint64_t maxParticipants = 8; // host: the host included
        Avatar avatar;
        uint16_t maxAvatarSide = 64;
        ParticipantColor color; // all zero asks for none
        std::string clientKey;
        // Snapshot, component data, structural change; for edits, values above
        // kMaxEditPayloadBytes count as that.
        uint32_t maxPayloadBytes = kMaxEditPayloadBytes;
        uint32_t maxAssetBytes = 67108864;
        uint32_t chunkBytes = 262144; // 0 and 1 both mean 1
        uint64_t presenceIntervalMs = 100;
        uint64_t presenceKeepAliveMs = 2000;
        float presencePositionEpsilon = 0.001f;
        float presenceRotationEpsilon = 0.001f;
        uint16_t maxSelection = 1024;
        std::string projectKey;
        std::string projectName;
        bool syncLargeAssets = false;
        uint32_t maxDocDeltaBytes = 49152;
        uint32_t maxDocDeltaMessageBytes = 1048576;
        uint16_t maxDocDeltas = 4096;
        uint64_t ejectLingerMs = 500;
    };

    struct BanEntry {
        std::string clientKey;
        std::string name;
    };

    // A link the host closes once its linger has run out: a removed
    // participant's, or a refused joiner's.
    struct Ejection {
        uint32_t conn = 0;
        uint64_t deadlineMs = 0;
        bool armed = false;
    };

    struct ComponentUpdate {
        uint64_t entity = 0;
        std::vector<uint8_t> bytes; // the owner's serialised component data
    };

    struct TransformDelta {
        uint64_t entity = 0;
        std::array<float, 3> position{0.0f, 0.0f, 0.0f};
        std::array<float, 3> rotation{0.0f, 0.0f, 0.0f}; // as the owner's transform component keeps it
        std::array<float, 3> scale{1.0f, 1.0f, 1.0f};
    };

    struct StructuralChange {
        enum class Kind : uint8_t { Create = 0, Destroy = 1, Reparent = 2 };
        Kind kind = Kind::Create;
        uint64_t entity = 0;
        uint64_t parent = 0; // 0: a root entity
        std::vector<uint8_t> payload;
    };

    CollabSession(NetSession* session, NetRole role, Config config);
    CollabSession(const CollabSession&) = delete;
    CollabSession& operator=(const CollabSession&) = delete;

    NetSession* session = nullptr;
    NetRole role;
    Config config;
    ISessionStateProvider* stateProvider = nullptr;
    std::vector<Participant> participants;
    uint32_t localId = 0;
    uint32_t nextParticipantId = 1;
    bool joined = false;
    bool joinRequested = false;
    uint64_t sequence = 0;
    bool hostSyncLargeAssets = false;
    std::vector<std::pair<uint32_t, uint32_t>> connParticipants; // (connection, participant)
    std::vector<Ejection> ejections;
    std::vector<BanEntry> bans;
    std::vector<uint8_t> snapshotBuffer;
    uint32_t snapshotTotal = 0;
    uint32_t snapshotReceived = 0;
    bool snapshotActive = false;
    std::vector<std::pair<uint32_t, PresenceState>> presence;
    PresenceState localPresence;
    PresenceState sentPresence;
    bool localPresenceSet = false;
    bool presenceSent = false;
    uint64_t lastPresenceSentMs = 0;
    std::vector<LockInfo> locks;
    // Client: the host accepted the join request of the current link, so a
    // scene snapshot may follow.
    bool joinAccepted = false;

    std::function<void(uint64_t lockId, bool held, uint32_t holder, const std::string& holderName)>
        onLockQueryResult;
    std::function<void(uint32_t participant, const ComponentUpdate&)> onComponents;
    std::function<void(uint32_t participant, const StructuralChange&)> onStructuralChange;
    std::function<void(uint32_t participant, const TransformDelta&)> onTransform;
    std::function<void(const LockInfo&, bool held)> onLockChanged;
    std::function<void(uint64_t lockId, LockDenyReason)> onLockDenied;
    std::function<void(uint32_t participant, const PresenceState&)> onPresence;
    std::function<void(uint32_t localId)> onJoined;
    std::function<void(JoinRejectReason, const std::string& detail)> onJoinRejected;
    std::function<void(const Participant&)> onParticipantJoined;
    std::function<void(uint32_t participant)> onParticipantLeft;
    std::function<void(RemovalReason)> onRemoved;
    std::function<void(const Participant&, RemovalReason)> onParticipantRemoved;
    std::function<void(uint32_t receivedBytes, uint32_t totalBytes)> onSnapshotProgress;

    // Session and update loop
    void installHandlers();
    void update(uint64_t nowMs);
    void update();
    void onPeerConnected(uint32_t conn);
    void onPeerDisconnected(uint32_t conn);
    // Valid until the participant list next changes.
    const Participant* findParticipant(uint32_t id) const;
    uint32_t participantForConnection(uint32_t conn) const;

    // Join, participants, colours, avatars, bans and removal
    void handleJoinRequest(uint32_t conn, BitReader& reader);
    void handleJoinAccepted(BitReader& reader);
    void handleJoinRejected(BitReader& reader);
    void handleRemoved(BitReader& reader);
    void handleParticipantJoined(BitReader& reader);
    void handleParticipantLeft(BitReader& reader);
    bool removeParticipant(uint32_t id, RemovalReason reason);
    bool kickParticipant(uint32_t id) { return removeParticipant(id, RemovalReason::Kicked); }
    bool banParticipant(uint32_t id) { return removeParticipant(id, RemovalReason::Banned); }
    bool unban(const std::string& clientKey, const std::string& name);
    bool isBanned(const std::string& clientKey, const std::string& name) const;
    void retireParticipant(uint32_t id, uint32_t conn, uint32_t leaveOut);
    ParticipantColor assignColor(ParticipantColor requested, uint32_t id) const;
    static void writeAvatar(BitWriter& writer, const Avatar& avatar);
    static bool readAvatar(BitReader& reader, Avatar& avatar, uint16_t largestSide);
    static void writeColor(BitWriter& writer, ParticipantColor color);
    static bool readColor(BitReader& reader, ParticipantColor& color);

    // Scene snapshot (client side; the host sends inside handleJoinRequest)
    void handleSnapshotBegin(BitReader& reader);
    void handleSnapshotChunk(BitReader& reader);
    void handleSnapshotEnd();

    // Presence
    void setLocalPresence(const std::array<float, 3>& position, const std::array<float, 4>& rotation,
                          const std::vector<uint64_t>& selection);
    std::optional<PresenceState> presenceOf(uint32_t id) const;
    void applyPresence(uint32_t id, const PresenceState& state);
    bool presenceDiffersFromSent() const;
    void sendLocalPresence();
    void writePresenceBody(BitWriter& writer, const PresenceState& state) const;
    bool readPresenceBody(BitReader& reader, PresenceState& state) const;
    void handlePresenceUpdate(uint32_t conn, BitReader& reader);
    void handlePresenceRelay(BitReader& reader);

    // Locks
    bool requestLock(uint64_t lockId);
    void releaseLock(uint64_t lockId);
    bool queryLock(uint64_t lockId);
    bool ownsLock(uint64_t lockId) const;
    std::optional<LockInfo> lockFor(uint64_t lockId) const;
    void handOverLock(uint64_t lockId, uint32_t participant);
    void releaseLocksOf(uint32_t participant);
    void grantLock(uint64_t lockId, uint32_t holder, const std::string& holderName);
    void dropLock(uint64_t lockId);
    void broadcastLock(uint64_t lockId, bool held);
    void writeLockTable(BitWriter& writer) const;
    void handleLockRequest(uint32_t conn, BitReader& reader);
    void handleLockRelease(uint32_t conn, BitReader& reader);
    void handleLockQuery(uint32_t conn, BitReader& reader);
    void handleLockUpdate(BitReader& reader);
    void handleLockDenied(BitReader& reader);
    void handleLockTable(BitReader& reader);
    void handleLockQueryResult(BitReader& reader);

    // Scene edits. Each answers false when the edit is not allowed or the
    // transport did not take it for every recipient.
    bool sendComponents(const ComponentUpdate& update);
    bool sendTransform(const TransformDelta& delta);
    bool sendStructural(const StructuralChange& change);
    static void writeTransformBody(BitWriter& writer, const TransformDelta& delta);
    static bool readTransformBody(BitReader& reader, TransformDelta& delta);
    static void writeStructuralBody(BitWriter& writer, const StructuralChange& change);
    static bool readStructuralBody(BitReader& reader, StructuralChange& change, uint32_t maxBytes);
    void handleComponentsUpdate(uint32_t conn, BitReader& reader);
    void handleTransformUpdate(uint32_t conn, BitReader& reader);
    void handleStructuralUpdate(uint32_t conn, BitReader& reader);
    void handleComponentsRelay(BitReader& reader);
    void handleTransformRelay(BitReader& reader);
    void handleStructuralRelay(BitReader& reader);

private:
    bool isHost() const { return role == NetRole::Host; }
    // Client: the link to the host, or 0 when there is none.
    uint32_t hostConnection() const;
    // Host: the connection is a link the host is about to close.
    bool isEjected(uint32_t conn) const;
    // Host: sends to every joined participant's link but `leaveOut`. Links
    // that never joined, or were refused or removed, get nothing.
    // True when every such link took the message (also when there is none).
    bool sendToJoined(uint16_t id, const BitWriter& body, SendMode mode, uint32_t leaveOut = 0);
    // The payload limit of edits: the configured one, held below the frame limit.
    uint32_t editPayloadLimit() const;
    void sendJoinRequest(uint32_t conn);
    void rejectJoin(uint32_t conn, JoinRejectReason reason, const std::string& detail);
    void sendSnapshot(uint32_t conn, const std::string& name, const std::vector<uint8_t>& snapshot);
    void failSnapshot();
    void storePresence(uint32_t id, PresenceState state);
    void releaseLockAs(const LockInfo& entry);
    bool mayEdit(uint64_t entity, uint32_t participant) const;
    bool mayChangeStructure(const StructuralChange& change, uint32_t participant) const;
};

// Components body: entity (u64), byte count n (u32, 1 to maxBytes), n bytes.
void writeComponentBody(BitWriter& writer, uint64_t entity, const std::vector<uint8_t>& bytes);
bool readComponentBody(BitReader& reader, uint64_t& entity, std::vector<uint8_t>& bytes, uint32_t maxBytes);

} // namespace KE::Net
