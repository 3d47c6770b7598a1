// GlobalState's folder trees: listing folders into nodes, merging the
// project's engine overrides and the server's engine assets into the Engine
// tree, and swapping a freshly built tree in under its lock.

#include "Diagnostics/GlobalState.h"

#include "Diagnostics/Log.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <system_error>

namespace fs = std::filesystem;

namespace KE {

bool folderEntryNameLess(const std::string& a, const std::string& b)
{
    const size_t shorter = std::min(a.size(), b.size());
    for (size_t i = 0; i < shorter; ++i) {
        const int la = std::tolower(static_cast<unsigned char>(a[i]));
        const int lb = std::tolower(static_cast<unsigned char>(b[i]));
        if (la != lb)
            return static_cast<unsigned char>(la) < static_cast<unsigned char>(lb);
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    return std::memcmp(a.data(), b.data(), a.size()) < 0;
}

} // namespace KE

namespace {

using KE::File;
using KE::Folder;

bool isHidden(const fs::path& name)
{
    const std::string text = name.string();
    return !text.empty() && text[0] == '.';
}

std::unique_ptr<File> makeFile(const fs::directory_entry& entry)
{
    auto file = std::make_unique<File>();
    file->name = entry.path().filename().string();
    file->path = entry.path().string();
    file->extension = entry.path().extension().string();
    return file;
}

std::unique_ptr<Folder> makeFolder(std::string name, std::string path)
{
    auto folder = std::make_unique<Folder>();
    folder->name = std::move(name);
    folder->path = std::move(path);
    return folder;
}

void sortFolderLevel(Folder& node)
{
    std::sort(node.subfolders.begin(), node.subfolders.end(),
              [](const auto& a, const auto& b) { return KE::folderEntryNameLess(a->name, b->name); });
    std::sort(node.files.begin(), node.files.end(),
              [](const auto& a, const auto& b) { return KE::folderEntryNameLess(a->name, b->name); });
}

void sortFolderTree(Folder& node)
{
    sortFolderLevel(node);
    for (auto& sub : node.subfolders)
        sortFolderTree(*sub);
}

void clearFolder(Folder& node)
{
    node.subfolders.clear();
    node.files.clear();
}

// Calls `visit(entry, isFolder)` for each visible folder or regular file of
// `dir` (links followed), in listing order. An unreadable folder gives
// nothing; a listing error ends the listing with what was seen so far.
template <class Visit>
void listFolder(const fs::path& dir, Visit visit)
{
    std::error_code ec;
    fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        if (isHidden(entry.path().filename()))
            continue;
        std::error_code typeError;
        if (entry.is_directory(typeError))
            visit(entry, true);
        else if (entry.is_regular_file(typeError))
            visit(entry, false);
    }
}

// The folders on the current descent, by their resolved path: a link that
// points back to one of them is shown but not entered again, which would
// otherwise recurse until the stack runs out.
using Ancestors = std::vector<fs::path>;

bool enterFolder(const fs::path& dir, Ancestors& ancestors)
{
    std::error_code ec;
    const fs::path resolved = fs::canonical(dir, ec);
    if (ec || std::find(ancestors.begin(), ancestors.end(), resolved) != ancestors.end())
        return false;
    ancestors.push_back(resolved);
    return true;
}

void populateFolder(Folder& node, const fs::path& dir, Ancestors& ancestors)
{
    if (!enterFolder(dir, ancestors))
        return;
    listFolder(dir, [&](const fs::directory_entry& entry, bool isFolder) {
        if (isFolder) {
            node.subfolders.push_back(makeFolder(entry.path().filename().string(), entry.path().string()));
            populateFolder(*node.subfolders.back(), entry.path(), ancestors);
        } else {
            node.files.push_back(makeFile(entry));
        }
    });
    ancestors.pop_back();
    sortFolderLevel(node);
}

void populateFolder(Folder& node, const fs::path& dir)
{
    Ancestors ancestors;
    populateFolder(node, dir, ancestors);
}

Folder* findSubfolder(Folder& node, const std::string& name)
{
    for (auto& sub : node.subfolders)
        if (sub->name == name)
            return sub.get();
    return nullptr;
}

File* findFile(Folder& node, const std::string& name)
{
    for (auto& file : node.files)
        if (file->name == name)
            return file.get();
    return nullptr;
}

// Does not sort: the caller sorts the whole tree afterwards.
void mergeOverrideInto(Folder& node, const fs::path& dir, Ancestors& ancestors)
{
    if (!enterFolder(dir, ancestors))
        return;
    listFolder(dir, [&](const fs::directory_entry& entry, bool isFolder) {
        const std::string name = entry.path().filename().string();
        if (isFolder) {
            Folder* target = findSubfolder(node, name);
            if (!target) {
                node.subfolders.push_back(makeFolder(name, entry.path().string()));
                target = node.subfolders.back().get();
            }
            mergeOverrideInto(*target, entry.path(), ancestors);
        } else if (File* existing = findFile(node, name)) {
            existing->path = entry.path().string();
        } else {
            node.files.push_back(makeFile(entry));
        }
    });
    ancestors.pop_back();
}

std::string joinCachePath(std::string base, const std::string& component)
{
    if (!base.empty() && base.back() != '/')
        base += '/';
    return base + component;
}

// The folder components and file name of a server path, or false when the
// path would leave the cache folder (absolute, or with a ".." component) or
// names no file. Empty and "." components are dropped.
bool splitRemotePath(const std::string& path, std::vector<std::string>& folders, std::string& fileName)
{
    if (path.empty() || path.front() == '/' || path.back() == '/')
        return false;
    folders.clear();
    size_t start = 0;
    while (true) {
        const size_t slash = path.find('/', start);
        const std::string part =
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part == "..")
            return false;
        if (slash == std::string::npos) {
            fileName = part;
            return !fileName.empty() && fileName != ".";
        }
        if (!part.empty() && part != ".")
            folders.push_back(part);
        start = slash + 1;
    }
}

void mergeRemoteAsset(Folder& root, const KE::RemoteEngineAsset& asset, const std::string& cacheRoot)
{
    std::vector<std::string> folders;
    std::string fileName;
    if (!splitRemotePath(asset.path, folders, fileName))
        return;
    Folder* node = &root;
    std::string cachePath = cacheRoot;
    for (const std::string& component : folders) {
        cachePath = joinCachePath(cachePath, component);
        Folder* next = findSubfolder(*node, component);
        if (!next) {
            node->subfolders.push_back(makeFolder(component, cachePath));
            next = node->subfolders.back().get();
        }
        node = next;
    }
    // A file on disk or an override of the same name wins.
    if (findFile(*node, fileName))
        return;
    auto file = std::make_unique<File>();
    file->name = fileName;
    file->path = joinCachePath(cachePath, fileName);
    file->extension = fs::path(fileName).extension().string();
    file->uuid = asset.uuid;
    std::error_code ec;
    file->downloaded = fs::is_regular_file(file->path, ec);
    file->notDownloaded = !file->downloaded;
    node->files.push_back(std::move(file));
}

// Clears the old root and swaps the new one in under the exclusive lock; the
// revision advances after the lock is released.
void swapTree(Folder& current, Folder& fresh, std::shared_mutex& mutex, std::atomic<uint64_t>& revision)
{
    {
        std::unique_lock lock(mutex);
        clearFolder(current);
        std::swap(current, fresh);
    }
    revision.fetch_add(1);
}

// The project folder: lastProjectPath itself, or its parent when it names the project file.
fs::path projectRoot(const std::string& lastProjectPath)
{
    std::error_code ec;
    const fs::path path(lastProjectPath);
    return fs::is_regular_file(path, ec) ? path.parent_path() : path;
}

bool isFolder(const fs::path& path)
{
    std::error_code ec;
    return fs::is_directory(path, ec);
}

} // namespace

bool GlobalState::refreshContentFolder()
{
    if (status.lastProjectPath.empty()) {
        KE_LOG(Config, Warning, "%s", "No project loaded — cannot refresh content folder.");
        return false;
    }
    const fs::path content = projectRoot(status.lastProjectPath) / "Content";
    if (!isFolder(content)) {
        KE_LOG(Config, Error, "%s", ("Content folder not found at " + content.string()).c_str());
        return false;
    }
    Folder fresh;
    fresh.name = content.filename().string();
    fresh.path = content.string();
    populateFolder(fresh, content);
    const size_t folders = fresh.subfolders.size();
    const size_t files = fresh.files.size();
    swapTree(contentFolder, fresh, contentMutex, contentRevision);
    KE_LOG(Config, Info, "%s", "Content folder refreshed.");
    KE_LOG(Config, Info, "%s", ("Number of folders: " + std::to_string(folders)).c_str());
    KE_LOG(Config, Info, "%s", ("Number of files: " + std::to_string(files)).c_str());
    return true;
}

bool GlobalState::refreshSourceFolder()
{
    if (status.lastProjectPath.empty())
        return false;
    const fs::path source = projectRoot(status.lastProjectPath) / "Source";
    Folder fresh;
    fresh.name = "Source";
    fresh.path = source.string();
    if (isFolder(source))
        populateFolder(fresh, source);
    swapTree(sourceFolder, fresh, sourceMutex, sourceRevision);
    return true;
}

bool GlobalState::refreshEngineFolder(const std::string& engineDir, const std::string& contentDir)
{
    std::vector<KE::RemoteEngineAsset> remote;
    {
        std::shared_lock lock(engineMutex);
        remote = engineRemoteAssets;
    }
    if (!isFolder(engineDir)) {
        KE_LOG(Config, Warning, "%s", ("Engine content folder not found at " + engineDir).c_str());
        return false;
    }
    Folder fresh;
    fresh.name = "Engine";
    fresh.path = engineDir;
    populateFolder(fresh, engineDir);
    if (!contentDir.empty()) {
        const fs::path overrides = fs::path(contentDir) / "Engine";
        if (isFolder(overrides)) {
            Ancestors ancestors;
            mergeOverrideInto(fresh, overrides, ancestors);
        }
    }
    if (!remote.empty()) {
        const std::string cacheRoot = engineContentCacheDir();
        for (const KE::RemoteEngineAsset& asset : remote)
            mergeRemoteAsset(fresh, asset, cacheRoot);
    }
    sortFolderTree(fresh);
    swapTree(engineFolder, fresh, engineMutex, engineRevision);
    KE_LOG(Config, Info, "%s", "Engine content folder refreshed.");
    return true;
}

void GlobalState::setEngineRemoteAssets(std::vector<KE::RemoteEngineAsset> assets)
{
    std::unique_lock lock(engineMutex);
    engineRemoteAssets = std::move(assets);
}

KE::FolderReadLock GlobalState::readContentFolder()
{
    return {contentFolder, std::shared_lock(contentMutex)};
}

KE::FolderReadLock GlobalState::readSourceFolder()
{
    return {sourceFolder, std::shared_lock(sourceMutex)};
}

KE::FolderReadLock GlobalState::readEngineFolder()
{
    return {engineFolder, std::shared_lock(engineMutex)};
}
