// Construction, destruction and switching projects.

#include "ContentManager/ContentManager.h"

#include "Kpak/KpakReader.h"

#include <utility>

ContentManager::MountedPak::MountedPak() = default;
ContentManager::MountedPak::MountedPak(MountedPak&&) noexcept = default;
ContentManager::MountedPak& ContentManager::MountedPak::operator=(MountedPak&&) noexcept = default;
ContentManager::MountedPak::~MountedPak() = default;

ContentManager::ContentManager()
{
    initDefaultAssets();
}

ContentManager::ContentManager(std::string root) : contentRoot(std::move(root))
{
    initDefaultAssets();
}

ContentManager::~ContentManager() = default;

void ContentManager::setContentRoot(std::string root)
{
    if (root == contentRoot)
        return;
    const bool hadProject = !contentRoot.empty();
    contentRoot = std::move(root);
    if (hadProject)
        forgetProjectContent();
}

void ContentManager::forgetProjectContent()
{
    forEachStore([](auto& store) {
        store.clear();
        return false;
    });
    handleById.clear();
    typeById.clear();
    idByPath.clear();
    writeTimeByPath.clear();
    pinCounts.clear();
    diskPathById.clear();
    mountedPaks.clear();
    pakIndexById.clear();
    pakIdByPath.clear();
    pakPathById.clear();
    initDefaultAssets();
}
