#pragma once
// Internal to the pack rewrite.

#include "ContentManager/KAssetWriter.h"
#include "Kpak/PackRewrite.h"

namespace Kpak::detail {

// Resolves content paths against the build and records what it resolved.
class PathResolver {
public:
    PathResolver(const PackPathMap& paths, PackDeps& deps) : paths_(paths), deps_(deps) {}

    // The path's id, or null for an empty or unknown path.
    KE::UUID operator()(const std::string& path)
    {
        if (path.empty())
            return {};
        const auto it = paths_.find(path);
        const KE::UUID id = it == paths_.end() ? KE::UUID{} : it->second;
        deps_.refs.emplace_back(path, id);
        return id;
    }

private:
    const PackPathMap& paths_;
    PackDeps& deps_;
};

// Adds the rewritten MTRL, then MTLU and, when baked, PSHD.
void rewriteMaterialChunk(const KAsset::Bytes& mtrl, PathResolver& resolve, const PackSettings& settings,
                          const PackByteMap& byteMap, PackDeps& deps, KAsset::Writer& out);

} // namespace Kpak::detail
