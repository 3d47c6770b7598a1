#pragma once
// ContentManager — the asset registry of an application, rooted at the
// project's content folder.

#include <string>

class ContentManager {
public:
    ContentManager() = default;

    // Replaces the project's content root; neither scans nor loads.
    void setContentRoot(std::string root);
    const std::string& getContentRoot() const { return contentRoot; }

    std::string contentRoot; // the project's content folder
};
