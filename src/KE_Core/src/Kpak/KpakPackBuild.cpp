// KpakWriter::addDirectories: discovery of the assets below the source roots,
// then one pass that rewrites, cooks, strips and adds each of them, reusing
// entries of the previous archive where nothing they depend on changed.

#include "ContentManager/KAssetReader.h"
#include "Kpak/Crypto.h"
#include "Kpak/GlobMatch.h"
#include "Kpak/KpakWriter.h"
#include "Kpak/PackCook.h"
#include "Kpak/PackMetaStrip.h"
#include "Kpak/PackRewrite.h"

#include <algorithm>
#include <fstream>
#include <unordered_map>
#include <unordered_set>

namespace fs = std::filesystem;

namespace {

// Calls `visit` (file, path relative to the root with '/') for every regular
// file below `folder`, each folder's entries in name order. Links to folders
// are not followed; folders that may not be entered are skipped. False when
// the walk of this root has to end.
bool walkFolder(const fs::path& folder, const std::string& relative,
                const std::function<void(const fs::path&, const std::string&)>& visit)
{
    // A folder that may not be entered reads as empty.
    std::error_code ec;
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    if (ec)
        return false;
    std::vector<fs::directory_entry> entries;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            return false;
        entries.push_back(*it);
    }
    if (ec)
        return false;
    std::sort(entries.begin(), entries.end(), [](const fs::directory_entry& a, const fs::directory_entry& b) {
        return a.path().filename().native() < b.path().filename().native();
    });
    for (const fs::directory_entry& entry : entries) {
        const std::string name = relative + entry.path().filename().string();
        const bool link = entry.is_symlink(ec);
        if (!link && entry.is_directory(ec)) {
            if (!walkFolder(entry.path(), name + "/", visit))
                return false;
        } else if (entry.is_regular_file(ec)) { // a link counts when its target is a regular file
            visit(entry.path(), name);
        }
    }
    return true;
}

bool readWholeFile(const fs::path& file, std::vector<uint8_t>& out)
{
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    const std::streamoff size = in.tellg();
    if (size < 0 || !in.seekg(0))
        return false;
    out.resize(static_cast<size_t>(size));
    return size == 0 || in.read(reinterpret_cast<char*>(out.data()), size).gcount() == size;
}

uint64_t hashOf(const std::vector<uint8_t>& bytes)
{
    return Kpak::hash64ForVersion(3, bytes.data(), bytes.size());
}

// Sorted by path, keeping the first item of each path.
template <class Value>
void sortUniqueByPath(std::vector<std::pair<std::string, Value>>& items)
{
    std::unordered_set<std::string> seen;
    std::erase_if(items, [&seen](const auto& item) { return !seen.insert(item.first).second; });
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

} // namespace

class KpakPackRun {
public:
    KpakPackRun(KpakWriter& writer, const Kpak::PackSettings& settings,
                const KpakWriter::ProgressCallback& progress, const Kpak::IncrementalCache* cache)
        : w_(writer), settings_(settings), progress_(progress),
          cache_(cache && cache->reader ? cache : nullptr)
    {
    }

    int run(const std::vector<KpakWriter::SourceRoot>& roots)
    {
        w_.assetIndex_.clear();
        w_.assetTypes_.clear();
        w_.warnings_.clear();
        for (const KpakWriter::SourceRoot& root : roots)
            if (!root.dir.empty())
                walkFolder(root.dir, {}, [&](const fs::path& file, const std::string& relative) {
                    consider(root, file, root.prefix + relative);
                });

        w_.srcHashes_.clear();
        w_.cacheEntries_.clear();
        w_.reusedCount_ = 0;
        byteMap_.reserve(pending_.size() * 2);
        for (const Pending& p : pending_) {
            byteMap_.emplace(p.packPath, &p.bytes);
            if (!p.recordedPath.empty())
                byteMap_.emplace(p.recordedPath, &p.bytes);
        }
        encrypted_ = settings_.encrypt && Kpak::cryptoAvailable();

        const int total = static_cast<int>(pending_.size());
        for (int i = 0; i < total; ++i) {
            if (progress_)
                progress_(i, total, pending_[i].packPath);
            process(pending_[i]);
        }
        if (progress_)
            progress_(total, total, std::string());
        return total;
    }

private:
    struct Pending {
        std::vector<uint8_t> bytes;
        KE::UUID uuid;
        std::string packPath;
        std::string recordedPath;
    };

    void warn(const std::string& text)
    {
        if (settings_.onWarning)
            settings_.onWarning(text);
        w_.warnings_.push_back(text);
    }

    void consider(const KpakWriter::SourceRoot& root, const fs::path& file, const std::string& packPath)
    {
        if (file.extension() != ".kasset")
            return;
        for (const std::string& pattern : settings_.exclude)
            if (!pattern.empty() && Kpak::globMatch(pattern, packPath))
                return;
        if (!seenPaths_.insert(packPath).second && root.skipDuplicatePaths)
            return;

        Pending p;
        p.packPath = packPath;
        KAsset::Reader reader;
        if (!readWholeFile(file, p.bytes) || !reader.openData(p.bytes))
            return;
        const KAsset::Reader::Chunk* meta = reader.find(KAsset::kTagMeta);
        if (!meta)
            return;
        uint64_t at = 2;
        std::string name;
        if (!KAsset::Reader::readU64(meta->data, at, p.uuid.hi) ||
            !KAsset::Reader::readU64(meta->data, at, p.uuid.lo) ||
            !KAsset::Reader::readString(meta->data, at, name) ||
            !KAsset::Reader::readString(meta->data, at, p.recordedPath) || p.uuid.isNull())
            return;

        const auto [first, added] = firstPathById_.emplace(p.uuid, packPath);
        if (!added) {
            warn(packPath + ": UUID " + std::to_string(p.uuid.hi) + ":" + std::to_string(p.uuid.lo) +
                 " is already taken by " + first->second +
                 " - not packed, references to it resolve to nothing");
            return;
        }
        w_.assetTypes_.emplace(p.uuid, static_cast<KE::AssetType>(reader.header.assetType));
        pathMap_.emplace(packPath, p.uuid);
        w_.assetIndex_.emplace(packPath, p.uuid);
        if (!p.recordedPath.empty() && p.recordedPath.starts_with(root.prefix)) {
            pathMap_.emplace(p.recordedPath, p.uuid);
            if (p.recordedPath != packPath)
                w_.assetIndex_.emplace(p.recordedPath, p.uuid);
        }
        pending_.push_back(std::move(p));
    }

    KE::UUID resolved(const std::string& path) const
    {
        const auto it = pathMap_.find(path);
        return it == pathMap_.end() ? KE::UUID{} : it->second;
    }

    // The version-3 hash of the bytes the build holds for `path`; 0 when none.
    uint64_t currentHash(const std::string& path)
    {
        const auto known = parentHashes_.find(path);
        if (known != parentHashes_.end())
            return known->second;
        const auto it = byteMap_.find(path);
        const uint64_t hash = it == byteMap_.end() ? 0 : hashOf(*it->second);
        parentHashes_.emplace(path, hash);
        return hash;
    }

    void reportUnresolved(const Pending& p, const std::vector<std::pair<std::string, KE::UUID>>& refs)
    {
        for (const auto& [path, id] : refs)
            if (id.isNull())
                warn(p.packPath + ": reference to " + path + " is in no packed root - baked as a null UUID");
    }

    // The previous archive's entry, when it can stand in for this build's.
    bool reusable(const KE::UUID& id, KpakReader::StoredEntry& entry) const
    {
        return cache_->reader->readStoredEntry(id, entry) && !(entry.flags & Kpak::k_flagSharedDictionary) &&
               ((entry.flags & Kpak::k_flagEncrypted) != 0) == encrypted_;
    }

    // Fast path: the file is unchanged and so is everything it resolved.
    bool reuseUnchanged(const Pending& p, uint64_t inHash)
    {
        const auto it = cache_->entries.find(p.uuid);
        if (it == cache_->entries.end() || it->second.inHash == 0 || it->second.inHash != inHash)
            return false;
        const Kpak::CachedEntry& cached = it->second;
        for (const auto& [path, id] : cached.refs)
            if (resolved(path) != id)
                return false;
        for (const auto& [path, hash] : cached.parents)
            if (currentHash(path) != hash)
                return false;
        KpakReader::StoredEntry entry;
        if (!reusable(p.uuid, entry))
            return false;
        w_.addPackedEntry(p.uuid, entry);
        ++w_.reusedCount_;
        reportUnresolved(p, cached.refs);
        w_.srcHashes_.emplace_back(p.uuid, cached.srcHash);
        w_.cacheEntries_.emplace_back(p.uuid, cached);
        if (settings_.onEntryPacked)
            settings_.onEntryPacked(p.packPath, true);
        return true;
    }

    void process(const Pending& p)
    {
        const uint64_t inHash = hashOf(p.bytes);
        if (cache_ && reuseUnchanged(p, inHash))
            return;

        Kpak::PackDeps deps;
        std::vector<uint8_t> result = Kpak::rewriteRefsForPack(p.bytes, pathMap_, settings_, byteMap_, deps);
        if (settings_.cook)
            result = Kpak::cookAssetForPack(result, settings_);
        Kpak::stripSourcePath(result);

        const uint64_t srcHash = hashOf(result);
        w_.srcHashes_.emplace_back(p.uuid, srcHash);
        sortUniqueByPath(deps.refs);
        sortUniqueByPath(deps.parents);
        reportUnresolved(p, deps.refs);
        w_.cacheEntries_.emplace_back(p.uuid, Kpak::CachedEntry{srcHash, inHash, deps.refs, deps.parents});

        // Second chance: the file changed, but what gets packed did not.
        bool reused = false;
        if (cache_) {
            const auto previous = cache_->srcHashes.find(p.uuid);
            KpakReader::StoredEntry entry;
            if (previous != cache_->srcHashes.end() && previous->second == srcHash &&
                reusable(p.uuid, entry) && entry.originalSize == result.size()) {
                w_.addPackedEntry(p.uuid, entry);
                ++w_.reusedCount_;
                reused = true;
            }
        }
        if (!reused)
            w_.addEntry(p.uuid, result, settings_);
        if (settings_.onEntryPacked)
            settings_.onEntryPacked(p.packPath, reused);
    }

    KpakWriter& w_;
    const Kpak::PackSettings& settings_;
    const KpakWriter::ProgressCallback& progress_;
    const Kpak::IncrementalCache* cache_;

    std::unordered_set<std::string> seenPaths_;
    std::unordered_map<KE::UUID, std::string> firstPathById_;
    Kpak::PackPathMap pathMap_;
    std::vector<Pending> pending_;
    Kpak::PackByteMap byteMap_;
    std::unordered_map<std::string, uint64_t> parentHashes_;
    bool encrypted_ = false;
};

int KpakWriter::addDirectories(const std::vector<SourceRoot>& roots, const Kpak::PackSettings& settings,
                               const ProgressCallback& progress, const Kpak::IncrementalCache* cache)
{
    return KpakPackRun(*this, settings, progress, cache).run(roots);
}

int KpakWriter::addDirectory(const fs::path& dir, const Kpak::PackSettings& settings,
                             const ProgressCallback& progress, const Kpak::IncrementalCache* cache)
{
    return addDirectories({SourceRoot{dir, std::string(), false}}, settings, progress, cache);
}
