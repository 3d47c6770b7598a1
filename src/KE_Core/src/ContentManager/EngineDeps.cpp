#include "ContentManager/EngineDeps.h"

#include "ContentManager/ContentPaths.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace KE::EngineDeps {

namespace {

constexpr size_t kPrefixLength = 7; // "Engine/"
constexpr size_t kMaxCandidate = 512;
constexpr uint16_t kTextureType = 3;
constexpr uint16_t kAudioType = 7;
constexpr uint16_t kFontType = 8;

bool isAsciiAlnum(uint8_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool continuesReference(uint8_t c)
{
    if (isAsciiAlnum(c))
        return true;
    switch (c) {
    case ' ':
    case '#':
    case '&':
    case '(':
    case ')':
    case '+':
    case ',':
    case '-':
    case '.':
    case '/':
    case '@':
    case '_':
        return true;
    default:
        return false;
    }
}

std::string lowerExt(const fs::path& path)
{
    std::string ext = path.extension().string();
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

bool readPrefix(const fs::path& path, uint64_t limit, std::vector<uint8_t>& out)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    file.seekg(0, std::ios::beg);
    out.clear();
    if (size <= 0)
        return true;
    out.resize(static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(size), limit)));
    file.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
    out.resize(static_cast<size_t>(file.gcount()));
    return true;
}

bool isNonNegativeInteger(const json& v)
{
    return v.is_number_unsigned() || (v.is_number_integer() && v.get<int64_t>() >= 0);
}

// Ids in a scene document: {"hi", "lo"} objects and two-integer arrays.
void collectIds(const json& root, std::vector<UUID>& out)
{
    std::vector<const json*> stack{&root};
    while (!stack.empty()) {
        const json* v = stack.back();
        stack.pop_back();
        if (v->is_object()) {
            const auto hi = v->find("hi");
            const auto lo = v->find("lo");
            if (hi != v->end() && lo != v->end() && isNonNegativeInteger(*hi) && isNonNegativeInteger(*lo)) {
                out.push_back({hi->get<uint64_t>(), lo->get<uint64_t>()});
                continue;
            }
            for (const auto& member : *v)
                stack.push_back(&member);
        } else if (v->is_array()) {
            if (v->size() == 2 && isNonNegativeInteger((*v)[0]) && isNonNegativeInteger((*v)[1])) {
                out.push_back({(*v)[0].get<uint64_t>(), (*v)[1].get<uint64_t>()});
                continue;
            }
            for (const auto& element : *v)
                stack.push_back(&element);
        }
    }
}

// Shared with the download completions, which may arrive after a cancelled
// run has returned.
struct DownloadState {
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<char> ok;
    size_t completed = 0;
};

class Walker {
public:
    explicit Walker(const Options& options) : o_(options)
    {
        // Server listings are trusted only as far as their paths stay inside
        // the engine content root: anything else is never fetched or looked up.
        for (const CatalogueEntry& entry : o_.catalogue) {
            if (!isSafeRelativePath(entry.path))
                continue;
            byPath_[entry.path] = entry;
            if (!entry.uuid.isNull())
                byUuid_[entry.uuid] = entry;
        }
    }

    Result run()
    {
        report("Reading the project", "", 0, 0);
        if (!o_.projectFile.empty()) {
            record(o_.projectFile);
            listProjectFolder(fs::path(o_.projectFile).parent_path());
        }
        if (!o_.contentDir.empty() && !walkContent())
            return finish(true);

        while (!waiting_.empty()) {
            std::vector<std::string> pass;
            pass.swap(waiting_);
            if (cancelled())
                return finish(true);
            report("Checking what the project needs", "", examined_.size(), examined_.size() + pass.size());
            std::vector<std::string> queued;
            for (const std::string& ref : pass) {
                if (!examined_.insert(ref).second)
                    continue;
                ++result_.referenced;
                const std::string found = locateEngineFile(ref, o_);
                if (!found.empty()) {
                    ++result_.alreadyHere;
                    record(found);
                } else if (!o_.catalogueKnown) {
                    addMissing(ref, MissingReason::NoCatalogue);
                } else if (byPath_.count(ref.substr(kPrefixLength))) {
                    if (o_.download)
                        queued.push_back(ref);
                    else
                        addMissing(ref, MissingReason::CannotDownload);
                } else {
                    addMissing(ref, MissingReason::NotOnServer);
                }
            }
            if (!queued.empty() && !downloadAll(queued))
                return finish(true);
        }
        return finish(false);
    }

private:
    void report(const char* stage, const std::string& detail, uint64_t done, uint64_t total) const
    {
        if (o_.progress)
            o_.progress(Progress{stage, detail, done, total});
    }

    bool cancelled() const { return o_.cancel && o_.cancel(); }

    Result finish(bool cancelled)
    {
        result_.cancelled = cancelled;
        return std::move(result_);
    }

    void addMissing(const std::string& ref, MissingReason reason)
    {
        const auto it = firstFile_.find(ref);
        result_.missing.push_back({ref, reason, it == firstFile_.end() ? std::string() : it->second});
    }

    std::vector<std::string> scanFile(const fs::path& path)
    {
        const std::string ext = lowerExt(path);
        uint64_t limit = 0;
        if (ext == ".kasset") {
            std::vector<uint8_t> head;
            if (!readPrefix(path, 32, head) || head.size() < 32 || std::memcmp(head.data(), "KAST", 4) != 0)
                return {};
            const uint16_t type = static_cast<uint16_t>(head[6] | head[7] << 8);
            if (type == kTextureType || type == kAudioType || type == kFontType)
                return {};
            limit = o_.maxAssetBytes;
        } else if (ext == ".kescene" || ext == ".kcode" || ext == ".keproj" || ext == ".lua" ||
                   ext == ".py" || ext == ".json") {
            limit = o_.maxTextBytes;
        } else {
            return {};
        }
        std::vector<uint8_t> bytes;
        if (!readPrefix(path, limit, bytes))
            return {};
        ++result_.filesScanned;
        std::vector<std::string> refs = findEngineReferences(bytes.data(), bytes.size());
        if (ext == ".kescene" && !byUuid_.empty()) {
            const json doc = json::parse(bytes.begin(), bytes.end(), nullptr, false);
            if (!doc.is_discarded()) {
                std::vector<UUID> ids;
                collectIds(doc, ids);
                for (const UUID& id : ids) {
                    if (auto it = byUuid_.find(id); it != byUuid_.end())
                        refs.push_back(kEnginePrefix + it->second.path);
                }
            }
        }
        return refs;
    }

    void record(const fs::path& path)
    {
        const std::string name = path.filename().string();
        for (std::string& ref : scanFile(path)) {
            if (firstFile_.emplace(ref, name).second)
                waiting_.push_back(std::move(ref));
        }
    }

    void listProjectFolder(const fs::path& folder)
    {
        std::error_code ec;
        fs::directory_iterator it(folder.empty() ? fs::path(".") : folder,
                                  fs::directory_options::skip_permission_denied, ec);
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
            std::error_code statusError;
            if (it->is_regular_file(statusError) && lowerExt(it->path()) == ".kcode")
                record(it->path());
        }
    }

    // False when cancelled.
    bool walkContent()
    {
        std::error_code ec;
        fs::recursive_directory_iterator it(o_.contentDir, fs::directory_options::skip_permission_denied, ec);
        uint64_t recorded = 0;
        for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (cancelled())
                return false;
            std::error_code statusError;
            if (!it->is_regular_file(statusError))
                continue;
            record(it->path());
            if (++recorded % 64 == 0)
                report("Reading the project", it->path().filename().string(), recorded, 0);
        }
        return true;
    }

    // False when cancelled while downloads were outstanding.
    bool downloadAll(const std::vector<std::string>& queued)
    {
        auto state = std::make_shared<DownloadState>();
        state->ok.assign(queued.size(), 0);
        for (size_t i = 0; i < queued.size(); ++i) {
            o_.download(queued[i].substr(kPrefixLength), [state, i](bool success) {
                std::lock_guard<std::mutex> lock(state->mutex);
                state->ok[i] = success ? 1 : 0;
                ++state->completed;
                state->wake.notify_all();
            });
        }
        {
            std::unique_lock<std::mutex> lock(state->mutex);
            bool first = true;
            size_t lastReported = 0;
            while (state->completed < queued.size()) {
                state->wake.wait_for(lock, std::chrono::milliseconds(100));
                if (first || state->completed != lastReported) {
                    first = false;
                    lastReported = state->completed;
                    lock.unlock();
                    report("Downloading", "", lastReported, queued.size());
                    lock.lock();
                }
                lock.unlock();
                const bool stop = cancelled();
                lock.lock();
                if (stop)
                    return false;
            }
        }
        for (size_t i = 0; i < queued.size(); ++i) {
            bool success = false;
            {
                std::lock_guard<std::mutex> lock(state->mutex);
                success = state->ok[i] != 0;
            }
            const std::string found = success ? locateEngineFile(queued[i], o_) : std::string();
            if (found.empty()) {
                addMissing(queued[i], MissingReason::DownloadFailed);
                continue;
            }
            ++result_.downloaded;
            record(found);
        }
        return true;
    }

    const Options& o_;
    Result result_;
    std::unordered_map<std::string, CatalogueEntry> byPath_;
    std::unordered_map<UUID, CatalogueEntry> byUuid_;
    std::unordered_map<std::string, std::string> firstFile_;
    std::unordered_set<std::string> examined_;
    std::vector<std::string> waiting_;
};

} // namespace

bool isSafeRelativePath(const std::string& relative)
{
    if (relative.empty() || !isContainedContentPath(relative))
        return false;
    return std::none_of(relative.begin(), relative.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == '\\'; });
}

std::vector<std::string> findEngineReferences(const uint8_t* data, size_t size)
{
    std::vector<std::string> refs;
    if (!data || size <= 13)
        return refs;
    std::unordered_set<std::string> seen;
    size_t i = 0;
    while (i < size) {
        const void* e = std::memchr(data + i, 'E', size - i);
        if (!e)
            break;
        const size_t pos = static_cast<size_t>(static_cast<const uint8_t*>(e) - data);
        if (pos + kPrefixLength >= size)
            break;
        if (std::memcmp(data + pos, kEnginePrefix, kPrefixLength) != 0 ||
            (pos > 0 && (data[pos - 1] == '_' || isAsciiAlnum(data[pos - 1])))) {
            i = pos + 1;
            continue;
        }
        const size_t limit = std::min(size, pos + kMaxCandidate);
        size_t end = pos + kPrefixLength;
        while (end < limit && continuesReference(data[end]))
            ++end;
        const std::string_view candidate(reinterpret_cast<const char*>(data + pos), end - pos);
        const size_t dot = candidate.find(".kasset");
        if (dot == std::string_view::npos || dot == kPrefixLength) {
            i = pos + 1;
            continue;
        }
        std::string ref(candidate.substr(0, dot + 7));
        if (seen.insert(ref).second)
            refs.push_back(std::move(ref));
        // Go on right after this reference, not after the whole candidate:
        // spaces and commas may join several references into one candidate.
        i = pos + dot + 7;
    }
    return refs;
}

std::string locateEngineFile(const std::string& ref, const Options& options)
{
    if (ref.compare(0, kPrefixLength, kEnginePrefix) != 0)
        return {};
    const std::string relative = ref.substr(kPrefixLength);
    if (!isSafeRelativePath(relative))
        return {};
    const fs::path candidates[] = {
        options.contentDir.empty() ? fs::path() : fs::path(options.contentDir) / "Engine" / relative,
        options.engineDir.empty() ? fs::path() : fs::path(options.engineDir) / relative,
        options.cacheDir.empty() ? fs::path() : fs::path(options.cacheDir) / relative,
    };
    for (const fs::path& candidate : candidates) {
        std::error_code ec;
        if (!candidate.empty() && fs::is_regular_file(candidate, ec))
            return candidate.string();
    }
    return {};
}

Result resolve(const Options& options)
{
    return Walker(options).run();
}

} // namespace KE::EngineDeps
