// Following moved and renamed assets: the manager's own indexes and records,
// and the references stored in the project's files.

#include "ContentManager/ContentManager.h"

#include "ContentManager/AssetRefRetarget.h"
#include "ContentManager/AtomicFileReplace.h"
#include "ContentManager/ContentFileWalk.h"
#include "Diagnostics/Log.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The content folder's own name ("Content"), which references may carry in front.
std::string contentFolderName(const std::string& root)
{
    return KE::contentFolder(root).filename().string();
}

// Moves every key the rules change to its new key, replacing an entry that
// already has it.
template <class Map>
void retargetKeys(Map& map, const std::vector<KE::AssetRefs::Rule>& rules)
{
    Map moved;
    for (auto it = map.begin(); it != map.end();) {
        std::string key = it->first;
        if (KE::AssetRefs::retargetValue(key, rules)) {
            moved[std::move(key)] = std::move(it->second);
            it = map.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& entry : moved)
        map[entry.first] = std::move(entry.second);
}

// Rewrites the project files (".keproj") directly in `projectDir`.
uint64_t retargetProjectFiles(const fs::path& projectDir, const std::vector<KE::AssetRefs::Rule>& rules)
{
    uint64_t count = 0;
    std::error_code ec;
    fs::directory_iterator it(projectDir, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code statusError;
        if (!it->is_regular_file(statusError) || it->path().extension() != ".keproj")
            continue;
        std::ifstream file(it->path(), std::ios::binary);
        if (!file)
            continue;
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        file.close();
        if (!KE::AssetRefs::retargetJsonText(text, rules))
            continue;
        if (KE::replaceFileAtomically(it->path(), text))
            ++count;
    }
    return count;
}

} // namespace

void ContentManager::retargetAssetReferencesInMemory(const std::string& oldPath, const std::string& newPath,
                                                     bool isFolder)
{
    if (contentRoot.empty() || oldPath.empty() || newPath.empty() || oldPath == newPath)
        return;
    const auto rules = KE::AssetRefs::moveRules(oldPath, newPath, isFolder, contentFolderName(contentRoot));
    if (rules.empty())
        return;
    retargetKeys(idByPath, rules);
    retargetKeys(writeTimeByPath, rules);
    for (auto& entry : diskPathById)
        KE::AssetRefs::retargetValue(entry.second, rules);
    forEachStore([&](auto& store) {
        for (auto& record : store.items)
            KE::AssetRefs::retargetValue(record.path, rules);
        return false;
    });
}

uint64_t ContentManager::retargetAssetReferencesOnDisk(const std::vector<MoveSpec>& moves) const
{
    if (contentRoot.empty() || moves.empty())
        return 0;
    const std::string prefix = contentFolderName(contentRoot);
    std::vector<KE::AssetRefs::Rule> rules;
    const MoveSpec* first = nullptr;
    const MoveSpec* last = nullptr;
    for (const MoveSpec& move : moves) {
        if (move.from.empty() || move.to.empty() || move.from == move.to)
            continue;
        const auto more = KE::AssetRefs::moveRules(move.from, move.to, move.isFolder, prefix);
        rules.insert(rules.end(), more.begin(), more.end());
        if (!first)
            first = &move;
        last = &move;
    }
    if (rules.empty())
        return 0;

    uint64_t count = KE::AssetRefs::retargetTree(contentRoot, rules);
    fs::path projectDir = KE::contentFolder(contentRoot).parent_path();
    if (projectDir.empty())
        projectDir = ".";
    count += retargetProjectFiles(projectDir, rules);
    if (count > 0) {
        const std::string what = moves.size() == 1 ? "'" + first->from + "' to '" + last->to + "'"
                                                   : std::to_string(moves.size()) + " moved paths";
        KE_LOG(Asset, Info, "ContentManager: retargeted %zu file(s) for %s", static_cast<size_t>(count),
               what.c_str());
    }
    return count;
}

uint64_t ContentManager::retargetAssetReferencesOnDisk(const std::string& oldPath, const std::string& newPath,
                                                       bool isFolder) const
{
    return retargetAssetReferencesOnDisk(std::vector<MoveSpec>{{oldPath, newPath, isFolder}});
}

uint64_t ContentManager::retargetAssetReferences(const std::string& oldPath, const std::string& newPath,
                                                 bool isFolder)
{
    retargetAssetReferencesInMemory(oldPath, newPath, isFolder);
    return retargetAssetReferencesOnDisk(oldPath, newPath, isFolder);
}
