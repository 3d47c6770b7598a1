#include "Integrity/IntegrityManifest.h"

#include "Diagnostics/Log.h"
#include "Kpak/Crypto.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <tuple>
#include <unordered_set>

namespace fs = std::filesystem;

namespace KE::Integrity {

namespace {

bool endsWith(const std::string& text, const char* suffix)
{
    const std::string s(suffix);
    return text.size() >= s.size() && text.compare(text.size() - s.size(), s.size(), s) == 0;
}

bool isSharedLibraryName(const std::string& name)
{
    if (name.size() < 4)
        return false;
    return (endsWith(name, ".dll") && name.size() >= 5) || (endsWith(name, ".dylib") && name.size() >= 7) ||
           endsWith(name, ".so") || name.find(".so.") != std::string::npos;
}

bool hashFile(const std::string& path, std::string& hex)
{
    std::array<uint8_t, Crypto::Sha256::kDigestSize> digest{};
    if (!Crypto::Sha256::hashFile(path, digest.data()))
        return false;
    hex = Crypto::Sha256::toHex(digest.data());
    return true;
}

} // namespace

bool entryLess(const Entry& a, const Entry& b)
{
    return std::tie(a.kind, a.path) < std::tie(b.kind, b.path);
}

std::string currentExecutablePath()
{
    std::error_code ec;
    const fs::path link = fs::read_symlink("/proc/self/exe", ec);
    if (ec || link.empty())
        return {};
    const fs::path resolved = fs::canonical(link, ec);
    return ec ? link.string() : resolved.string();
}

Manifest probe(const Inputs& inputs)
{
    Manifest manifest;
    const std::string executableName = fs::path(inputs.executable).filename().string();
    if (!inputs.executable.empty()) {
        std::string digest;
        if (hashFile(inputs.executable, digest))
            manifest.push_back({FileKind::Executable, executableName, digest});
        else
            KE_LOG(AntiCheat, Warning, "IntegrityProbe: cannot read executable %s",
                   inputs.executable.c_str());
    }

    std::unordered_set<std::string> libraries;
    for (const std::string& folder : inputs.libraryDirs) {
        std::error_code ec;
        fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
            std::error_code statusError;
            const std::string name = it->path().filename().string();
            if (!it->is_regular_file(statusError) || !isSharedLibraryName(name) || name == executableName ||
                libraries.count(name))
                continue;
            std::string digest;
            if (!hashFile(it->path().string(), digest)) {
                KE_LOG(AntiCheat, Warning, "IntegrityProbe: cannot read library %s", it->path().c_str());
                continue;
            }
            libraries.insert(name);
            manifest.push_back({FileKind::Library, name, digest});
        }
    }

    for (const PakInfo& pak : inputs.paks) {
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016" PRIx64, pak.tocHash);
        manifest.push_back({FileKind::Pak, pak.name, hex});
    }
    std::sort(manifest.begin(), manifest.end(), entryLess);
    return manifest;
}

bool checkManifest(const Manifest& manifest, std::string* reason)
{
    auto refuse = [&](size_t index, const std::string& why) {
        if (reason)
            *reason = "Entry " + std::to_string(index) + " " + why;
        return false;
    };
    for (size_t i = 0; i < manifest.size(); ++i) {
        const Entry& e = manifest[i];
        if (e.kind != FileKind::Executable && e.kind != FileKind::Library && e.kind != FileKind::Pak)
            return refuse(i, "has an unknown file kind");
        if (e.path.empty())
            return refuse(i, "has no file name");
        if (e.kind != FileKind::Pak && e.path.find_first_of("/\\") != std::string::npos)
            return refuse(i, "names a folder, not a bare file name");
        const size_t digits = e.kind == FileKind::Pak ? 16 : 64;
        const bool hex = std::all_of(e.digest.begin(), e.digest.end(),
                                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
        if (e.digest.size() != digits || !hex)
            return refuse(i, "has a digest that is not " + std::to_string(digits) + " lower-case hex digits");
    }
    Manifest sorted = manifest;
    std::sort(sorted.begin(), sorted.end(), entryLess);
    for (size_t i = 1; i < sorted.size(); ++i) {
        if (!entryLess(sorted[i - 1], sorted[i])) {
            if (reason)
                *reason =
                    std::string(fileKindName(sorted[i].kind)) + " " + sorted[i].path + " is listed twice";
            return false;
        }
    }
    return true;
}

std::vector<Difference> compare(const Manifest& reference, const Manifest& other)
{
    Manifest ref = reference;
    Manifest oth = other;
    std::sort(ref.begin(), ref.end(), entryLess);
    std::sort(oth.begin(), oth.end(), entryLess);
    std::vector<Difference> out;
    size_t i = 0, j = 0;
    while (i < ref.size() && j < oth.size()) {
        if (entryLess(ref[i], oth[j])) {
            out.push_back({DifferenceKind::MissingOnClient, ref[i].kind, ref[i].path});
            ++i;
        } else if (entryLess(oth[j], ref[i])) {
            out.push_back({DifferenceKind::NotInBuild, oth[j].kind, oth[j].path});
            ++j;
        } else {
            if (ref[i].digest != oth[j].digest)
                out.push_back({DifferenceKind::Differs, ref[i].kind, ref[i].path});
            ++i;
            ++j;
        }
    }
    for (; j < oth.size(); ++j)
        out.push_back({DifferenceKind::NotInBuild, oth[j].kind, oth[j].path});
    for (; i < ref.size(); ++i)
        out.push_back({DifferenceKind::MissingOnClient, ref[i].kind, ref[i].path});
    return out;
}

std::string describe(const Difference& difference)
{
    std::string text = std::string(fileKindName(difference.fileKind)) + " " + difference.path;
    switch (difference.kind) {
    case DifferenceKind::Differs:
        text += " differs";
        break;
    case DifferenceKind::MissingOnClient:
        text += " missing on client";
        break;
    case DifferenceKind::NotInBuild:
        text += " not part of the build";
        break;
    }
    return text;
}

const char* fileKindName(FileKind kind)
{
    switch (kind) {
    case FileKind::Executable:
        return "executable";
    case FileKind::Library:
        return "library";
    case FileKind::Pak:
        return "pak";
    }
    return "?";
}

} // namespace KE::Integrity
