#pragma once
// Class inheritance: a class key turned into its chain of class graphs (the
// topmost KestrixCode ancestor first, the class itself last), the engine
// class the chain is rooted in, and one merged graph in which derived
// members override the bases'. Hosts hand the chain to the runtime as an
// instance's levels.

#include <functional>
#include <string>
#include <vector>

#include "KestrixCode/Graph.h"

class ContentManager;

namespace KestrixCode {

// Fills the class's graph text and base key; false when no class has the key.
using ClassLoader =
    std::function<bool(const std::string& classKey, std::string& graphJson, std::string& baseKey)>;

struct ResolvedClass {
    std::vector<Graph> levels;          // topmost ancestor first, the class last
    Graph merged;                       // the chain folded into one graph
    std::vector<std::string> ancestors; // nearest base first; not the class itself
    std::string engineBase;             // the topmost class's engine base, else empty
    bool ok = false;                    // the class itself was found
};

// The loader over the class assets of one content manager.
ClassLoader contentLoader(ContentManager& content);

ResolvedClass resolveClass(const std::string& classKey, const ClassLoader& loader);
// resolveClass over the content manager's class assets, cached per key until
// a class text of the chain or a user type changes. Any thread.
ResolvedClass resolveClassAsset(ContentManager& content, const std::string& classKey);
// Folds one derived class graph into the graph of everything above it.
void mergeDerivedInto(Graph& merged, Graph derived);

} // namespace KestrixCode
