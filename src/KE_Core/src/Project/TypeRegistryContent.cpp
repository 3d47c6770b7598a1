// Filling the registry from a project's type assets.

#include "ContentManager/ContentManager.h"
#include "Project/TypeRegistry.h"

#include <filesystem>

namespace KE {
namespace {

// Loading a type asset registers its definition. One that was resident
// before the registry was cleared is not loaded again, so its definition is
// registered here from the record's text.
template <class Def, class Asset>
void registerIfMissing(const Asset& asset, bool (*parse)(const std::string&, Def&),
                       bool (TypeRegistry::*has)(const std::string&) const, void (TypeRegistry::*add)(Def))
{
    TypeRegistry& registry = TypeRegistry::instance();
    if ((registry.*has)(asset.path))
        return;
    Def def;
    def.name = std::filesystem::path(asset.path).stem().string();
    def.source = asset.path;
    if (parse(asset.json, def))
        (registry.*add)(std::move(def));
}

} // namespace

size_t TypeRegistry::refreshFromContent(ContentManager& content)
{
    size_t resident = 0;
    for (const UUID& id : content.discoverAssets(AssetType::EnumType)) {
        if (const EnumTypeAsset* asset = content.getEnumType(id)) {
            registerIfMissing<EnumDef>(*asset, &TypeRegistry::enumFromJson, &TypeRegistry::hasEnum,
                                       &TypeRegistry::registerEnum);
            ++resident;
        }
    }
    for (const UUID& id : content.discoverAssets(AssetType::StructType)) {
        if (const StructTypeAsset* asset = content.getStructType(id)) {
            registerIfMissing<StructDef>(*asset, &TypeRegistry::structFromJson, &TypeRegistry::hasStruct,
                                         &TypeRegistry::registerStruct);
            ++resident;
        }
    }
    return resident;
}

} // namespace KE
