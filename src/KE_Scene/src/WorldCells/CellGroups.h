#pragma once
// Deciding what of a scene document may leave the base scene and where it
// goes: entity classes by component, top-level groups below the scene root
// (looking through folders), link clusters of groups that reference one
// another, and the cell of every moving cluster.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace KE::cells {

enum class EntityClass : uint8_t { Static = 0, Stateful = 1, Resident = 2 };

// The "components" object of a record, or null.
const nlohmann::json* componentsOf(const nlohmann::json& record);
// The "children" array of a record, or null.
const nlohmann::json* childrenOf(const nlohmann::json& record);
std::optional<EntityClass> classOfKey(const std::string& key);
EntityClass entityClass(const nlohmann::json& record);
bool isFolder(const nlohmann::json& record);
// An array whose elements are all numbers strictly within 1e-9 of target.
bool nearly(const nlohmann::json& value, double target);
std::optional<std::pair<uint64_t, uint64_t>> asIdPair(const nlohmann::json& value);
// Appends every id pair in the value, at any depth.
void collectIdPairs(const nlohmann::json& value, std::vector<std::pair<uint64_t, uint64_t>>& out);

// Disjoint sets over 0..count-1 whose leader is always the smallest member.
class Clusters {
public:
    explicit Clusters(size_t count);
    size_t find(size_t n);
    void join(size_t a, size_t b);

private:
    std::vector<size_t> parent_;
};

// The entity records of a scene by key (the compact JSON text of "uuid").
struct SceneKeys {
    std::unordered_map<std::string, size_t> byKey; // first record of each key
    std::vector<std::string> keyOf;                // per record; empty without a "uuid"
    size_t root = 0;                               // record index of the scene root

    // Fills the index; counts the roots into `roots`.
    void build(const nlohmann::json& entities, size_t& roots);
    // The record index a "parent" or "children" value names, or none.
    std::optional<size_t> named(const nlohmann::json& ref) const;
};

struct CellPlacement {
    struct Cell {
        std::vector<std::string> groups;                // top-entity keys in placement order
        std::vector<std::vector<std::string>> clusters; // two or more groups each
    };
    std::map<std::pair<int32_t, int32_t>, Cell> cells;     // ordered by x, then y
    std::unordered_set<std::string> moving;                // keys of moving groups
    std::unordered_map<std::string, std::string> folderOf; // moving group -> its folder key
    size_t linkedKept = 0;
    size_t clusterCount = 0;
};

// Groups, links, clusters and placement; (originX, originZ) is added to the
// stored positions to find a cluster's cell. False (with a reason) when the
// hierarchy below the root is not a tree: an entity listed twice or in a loop.
bool placeGroups(const nlohmann::json& entities, const SceneKeys& keys, float cellSize, double originX,
                 double originZ, CellPlacement& out, std::string& error);

// The record indexes of the subtree of `top` in depth-first pre-order, and
// (when asked) the record index above each (`top` gets SIZE_MAX). False when
// an entity comes up twice (not a tree).
bool subtreeOf(const nlohmann::json& entities, const SceneKeys& keys, size_t top, std::vector<size_t>& out,
               std::vector<size_t>* parents = nullptr);

} // namespace KE::cells
