// Recursive content folder walks.

#include "ContentManager/ContentFileWalk.h"

#include <system_error>

namespace fs = std::filesystem;

namespace KE {

void walkContentFiles(const fs::path& root, const char* extension, fs::directory_options options,
                      const std::function<void(const fs::directory_entry&)>& visit)
{
    std::error_code ec;
    fs::recursive_directory_iterator it(root, options, ec);
    for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
        std::error_code statusError;
        if (!it->is_regular_file(statusError) || statusError)
            continue;
        if (it->path().extension() != extension)
            continue;
        visit(*it);
    }
}

fs::path contentFolder(const std::string& folder)
{
    std::string text = folder;
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return fs::path(text);
}

} // namespace KE
