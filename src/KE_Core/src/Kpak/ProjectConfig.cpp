#include "Kpak/ProjectConfig.h"

#include "ContentManager/AtomicFileReplace.h"
#include "ContentManager/KAssetReader.h"

#include <nlohmann/json.hpp>

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

constexpr char kMagic[4] = {'K', 'C', 'F', 'G'};
constexpr uint16_t kMinVersion = 2;
constexpr uint16_t kMaxVersion = 7;

// Bits of the flags word.
constexpr uint32_t kModSupport = 1u << 0;
constexpr uint32_t kEncrypted = 1u << 1;
constexpr uint32_t kPackedScene = 1u << 2;
constexpr uint32_t kCodeCompiled = 1u << 3;
constexpr uint32_t kAppMode = 1u << 4;
constexpr uint32_t kNoAdvancedShaders = 1u << 5; // inverted, so 0 is the default
constexpr uint32_t kAllowFiles = 1u << 6;
constexpr uint32_t kAllowProcesses = 1u << 7;
constexpr uint32_t kAllowNetwork = 1u << 8;
constexpr uint32_t kFontScriptShift = 9; // two bits
constexpr uint32_t kNotBold = 1u << 11;  // inverted
constexpr uint32_t kDevTools = 1u << 12;

uint16_t versionFor(const ProjectConfig& c)
{
    if (!c.audioBuses.isDefault())
        return 7;
    if (!c.collisionLayers.isDefault())
        return 6;
    if (!c.bundleId.empty())
        return 5;
    if (!c.theme.empty() || !c.themeMode.empty())
        return 4;
    if (!c.defaultSaveTemplate.empty())
        return 3;
    return 2;
}

uint32_t flagsOf(const ProjectConfig& c)
{
    uint32_t f = 0;
    f |= c.enableModSupport ? kModSupport : 0;
    f |= c.encrypted ? kEncrypted : 0;
    f |= c.hasPackedScene ? kPackedScene : 0;
    f |= c.kestrixCodeCompiled ? kCodeCompiled : 0;
    f |= c.appMode ? kAppMode : 0;
    f |= c.advancedShaderEffects ? 0 : kNoAdvancedShaders;
    f |= c.allowFiles ? kAllowFiles : 0;
    f |= c.allowProcesses ? kAllowProcesses : 0;
    f |= c.allowNetwork ? kAllowNetwork : 0;
    f |= (c.fontScripts & 3u) << kFontScriptShift;
    f |= c.fontWeightBold ? 0 : kNotBold;
    f |= c.devTools ? kDevTools : 0;
    return f;
}

void applyFlags(uint32_t f, ProjectConfig& c)
{
    c.enableModSupport = f & kModSupport;
    c.encrypted = f & kEncrypted;
    c.hasPackedScene = f & kPackedScene;
    c.kestrixCodeCompiled = f & kCodeCompiled;
    c.appMode = f & kAppMode;
    c.advancedShaderEffects = !(f & kNoAdvancedShaders);
    c.allowFiles = f & kAllowFiles;
    c.allowProcesses = f & kAllowProcesses;
    c.allowNetwork = f & kAllowNetwork;
    c.fontScripts = (f >> kFontScriptShift) & 3u;
    c.fontWeightBold = !(f & kNotBold);
    c.devTools = f & kDevTools;
}

void putU16(std::string& out, uint16_t v)
{
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>(v >> 8));
}

void putU32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

void putU64(std::string& out, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

void putString(std::string& out, const std::string& s)
{
    putU32(out, static_cast<uint32_t>(s.size()));
    out += s;
}

template <class T>
void putBytes(std::string& out, const T& bytes)
{
    out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Compact JSON with non-ASCII text kept as UTF-8; invalid UTF-8 in a name is
// replaced rather than failing the whole save.
template <class Record>
std::string compactJson(const Record& record)
{
    nlohmann::json j;
    record.toJson(j);
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Reads the fields in file order from a byte view, remembering the first
// field that did not fit.
class FieldReader {
public:
    explicit FieldReader(KAsset::ByteView data) : data_(data) {}

    bool string(std::string& out, const char* field)
    {
        return KAsset::Reader::readString(data_, offset_, out) || fail(field);
    }
    bool u32(uint32_t& out, const char* field)
    {
        return KAsset::Reader::readU32(data_, offset_, out) || fail(field);
    }
    template <size_t N>
    bool bytes(std::array<uint8_t, N>& out, const char* field)
    {
        if (KAsset::Reader::remaining(data_, offset_) < N)
            return fail(field);
        std::memcpy(out.data(), data_.data() + offset_, N);
        offset_ += N;
        return true;
    }
    bool uuid(KE::UUID& out, const char* field)
    {
        return KAsset::Reader::readUUID(data_, offset_, out) || fail(field);
    }

    void skipTo(uint64_t offset) { offset_ = offset; }
    const char* failedField() const { return failed_; }

private:
    bool fail(const char* field)
    {
        failed_ = field;
        return false;
    }

    KAsset::ByteView data_;
    uint64_t offset_ = 0;
    const char* failed_ = "";
};

template <class Record>
void applyJson(const std::string& text, Record& record)
{
    const nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    if (!parsed.is_discarded())
        record.fromJson(parsed);
}

bool setReason(std::string* reason, const std::string& text)
{
    if (reason)
        *reason = text;
    return false;
}

} // namespace

std::string ProjectConfigLoader::encode(const ProjectConfig& c)
{
    const uint16_t version = versionFor(c);
    std::string out(kMagic, sizeof kMagic);
    putU16(out, version);
    putU16(out, 0);
    putString(out, c.projectName);
    putString(out, c.kpakFilename);
    putString(out, c.mainSceneName);
    putBytes(out, c.reservedId);
    putU32(out, flagsOf(c));
    putBytes(out, c.pakKey);
    putU64(out, c.startupSceneUuid.hi);
    putU64(out, c.startupSceneUuid.lo);
    if (version >= 3)
        putString(out, c.defaultSaveTemplate);
    if (version >= 4) {
        putString(out, c.theme);
        putString(out, c.themeMode);
    }
    if (version >= 5)
        putString(out, c.bundleId);
    if (version >= 6)
        putString(out, compactJson(c.collisionLayers));
    if (version >= 7)
        putString(out, compactJson(c.audioBuses));
    return out;
}

bool ProjectConfigLoader::decode(const std::string& bytes, ProjectConfig& config, std::string* reason)
{
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return setReason(reason, "The file is not a project configuration (no KCFG header).");
    const uint16_t version =
        static_cast<uint16_t>(static_cast<uint8_t>(bytes[4]) | static_cast<uint8_t>(bytes[5]) << 8);
    if (version < kMinVersion || version > kMaxVersion)
        return setReason(reason, "The project configuration has version " + std::to_string(version) +
                                     ", which this build cannot read (it reads 2 to 7).");

    // Everything is read into a fresh record first, so a damaged file leaves
    // the caller's record as it was.
    ProjectConfig c;
    FieldReader in(KAsset::ByteView(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    in.skipTo(8);
    uint32_t flags = 0;
    bool ok = in.string(c.projectName, "projectName") && in.string(c.kpakFilename, "kpakFilename") &&
              in.string(c.mainSceneName, "mainSceneName") && in.bytes(c.reservedId, "reservedId") &&
              in.u32(flags, "flags") && in.bytes(c.pakKey, "pakKey") &&
              in.uuid(c.startupSceneUuid, "startupSceneUuid");
    if (ok && version >= 3)
        ok = in.string(c.defaultSaveTemplate, "defaultSaveTemplate");
    if (ok && version >= 4)
        ok = in.string(c.theme, "theme") && in.string(c.themeMode, "themeMode");
    if (ok && version >= 5)
        ok = in.string(c.bundleId, "bundleId");
    std::string layersJson, busesJson;
    if (ok && version >= 6)
        ok = in.string(layersJson, "collisionLayers");
    if (ok && version >= 7)
        ok = in.string(busesJson, "audioBuses");
    if (!ok)
        return setReason(reason, std::string("The project configuration is truncated or damaged at its '") +
                                     in.failedField() + "' field.");

    applyFlags(flags, c);
    if (version >= 6)
        applyJson(layersJson, c.collisionLayers);
    if (version >= 7)
        applyJson(busesJson, c.audioBuses);
    config = std::move(c);
    return true;
}

bool ProjectConfigLoader::save(const std::filesystem::path& directory, const ProjectConfig& config,
                               std::string* reason)
{
    return KE::replaceFileAtomically(directory / kFileName, encode(config), reason);
}

bool ProjectConfigLoader::load(const std::filesystem::path& directory, ProjectConfig& config,
                               std::string* reason)
{
    const std::filesystem::path path = directory / kFileName;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return setReason(reason, "Cannot open '" + path.string() + "'.");
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad())
        return setReason(reason, "Cannot read '" + path.string() + "'.");
    return decode(bytes, config, reason);
}
