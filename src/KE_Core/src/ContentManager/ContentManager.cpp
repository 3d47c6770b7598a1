#include "ContentManager/ContentManager.h"

#include <utility>

void ContentManager::setContentRoot(std::string root)
{
    if (root == contentRoot)
        return;
    contentRoot = std::move(root);
}
