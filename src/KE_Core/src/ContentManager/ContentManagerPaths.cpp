// Content paths: how each form maps to a file and back.

#include "ContentManager/ContentManager.h"

#include "ContentManager/ContentPaths.h"
#include "Diagnostics/GlobalState.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kEnginePrefix = "Engine/";

bool startsWithEngine(const std::string& path)
{
    return path.compare(0, kEnginePrefix.size(), kEnginePrefix) == 0;
}

bool exists(const std::string& path)
{
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    return !ec && status.type() != fs::file_type::not_found;
}

// The file's path relative to the root, both made canonical as far as they
// exist; empty when the file is not below the root (or is a dot-file directly
// below it).
std::string relativeBelowRoot(const std::string& filePath, const std::string& root)
{
    std::error_code ec;
    const fs::path relative = fs::relative(filePath, root, ec);
    if (ec)
        return {};
    std::string text = relative.generic_string();
    if (text.empty() || text[0] == '.')
        return {};
    return text;
}

} // namespace

namespace KE {

bool isContainedContentPath(const std::string& contentPath)
{
    if (!contentPath.empty() && contentPath[0] == '/')
        return false;
    size_t start = 0;
    while (start <= contentPath.size()) {
        size_t end = contentPath.find('/', start);
        if (end == std::string::npos)
            end = contentPath.size();
        if (std::string_view(contentPath).substr(start, end - start) == "..")
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace KE

bool ContentManager::isEngineContentDevMode()
{
    const char* value = std::getenv("KE_ENGINE_CONTENT_EDITABLE");
    if (!value || !*value)
        return false;
    const char* p = value;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    if (*p == '+' || *p == '-')
        ++p;
    // The value is not 0 exactly when one of its leading digits is not 0.
    for (; *p >= '0' && *p <= '9'; ++p)
        if (*p != '0')
            return true;
    return false;
}

bool ContentManager::isEngineDefaultPath(const std::string& filePath) const
{
    return !engineContentRoot.empty() && !relativeBelowRoot(filePath, engineContentRoot).empty();
}

bool ContentManager::isEngineOverridePath(const std::string& filePath) const
{
    return !contentRoot.empty() && !relativeBelowRoot(filePath, contentRoot + "/Engine").empty();
}

std::string ContentManager::resolveAbsolutePath(const std::string& contentPath) const
{
    if (!KE::isContainedContentPath(contentPath))
        return {};
    if (!engineContentRoot.empty() && startsWithEngine(contentPath)) {
        const std::string rest = contentPath.substr(kEnginePrefix.size());
        const std::string override = contentRoot + "/" + contentPath;
        if (exists(override))
            return override;
        const std::string engine = engineContentRoot + "/" + rest;
        if (exists(engine))
            return engine;
        const std::string cache = GlobalState::engineContentCacheDir();
        if (!cache.empty() && exists(cache + "/" + rest))
            return cache + "/" + rest;
        return engine;
    }
    return contentRoot + "/" + contentPath;
}

std::string ContentManager::resolveSavePath(const std::string& contentPath) const
{
    if (!KE::isContainedContentPath(contentPath))
        return {};
    if (!engineContentRoot.empty() && startsWithEngine(contentPath) && isEngineContentDevMode())
        return engineContentRoot + "/" + contentPath.substr(kEnginePrefix.size());
    return contentRoot + "/" + contentPath;
}

std::string ContentManager::toContentRelativePath(const std::string& filePath) const
{
    if (!engineContentRoot.empty()) {
        std::string relative = relativeBelowRoot(filePath, engineContentRoot);
        if (!relative.empty())
            return std::string(kEnginePrefix) + relative;
    }
    const std::string cache = GlobalState::engineContentCacheDir();
    if (!cache.empty()) {
        std::string relative = relativeBelowRoot(filePath, cache);
        if (!relative.empty())
            return std::string(kEnginePrefix) + relative;
    }
    return relativeBelowRoot(filePath, contentRoot);
}
