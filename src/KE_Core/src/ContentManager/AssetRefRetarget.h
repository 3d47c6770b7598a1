#pragma once
// Following a moved or renamed asset or folder: rewriting the content paths
// that name it in one string, in a JSON text, in a container held in memory,
// and in every .kasset file of a folder tree. References by id need nothing.

#include "ContentManager/KAssetFormat.h"

#include <cstdint>
#include <string>
#include <vector>

namespace KE::AssetRefs {

struct Rule {
    std::string from;    // the old path, "/"-separated
    std::string to;      // the new path
    bool folder = false; // paths below `from` move too
};

// The rules of one move: (old, new), then with `prefix` (the content folder's
// name) put in front of both. Empty when either path is empty or both are equal.
std::vector<Rule> moveRules(const std::string& oldPath, const std::string& newPath, bool folder,
                            const std::string& prefix);

// The first matching rule rewrites the string; true when it changed.
bool retargetValue(std::string& value, const std::vector<Rule>& rules);

// Every string literal of a JSON text, keys included, through retargetValue,
// raw (escape sequences stay as written); nothing else changes.
bool retargetJsonText(std::string& text, const std::vector<Rule>& rules);

// Rewrites the references of a container image: JSON chunks as text, other
// chunks where a path stands behind its u32 length or inside a length-
// prefixed JSON block. Unreadable bytes stay as they are.
bool retargetBlob(KAsset::Bytes& bytes, const std::vector<Rule>& rules);

// Rewrites every .kasset file below `folder` that names an old path, each
// replaced atomically; returns how many were replaced. Bad files are skipped.
uint64_t retargetTree(const std::string& folder, const std::vector<Rule>& rules);

} // namespace KE::AssetRefs
