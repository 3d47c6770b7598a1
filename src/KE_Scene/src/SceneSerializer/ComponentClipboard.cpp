// Component clipboard text: one component in its scene form, wrapped in an
// object that names its key, so that a paste goes through the ordinary
// component reader.

#include "SceneSerializer/ComponentCodec.h"
#include "SceneSerializer/ComponentEdits.h"
#include "SceneSerializer/SceneDocument.h"
#include "SceneSerializer/SceneJsonIO.h"

#include "KestrixScene/KestrixWorld.h"
#include "KestrixScene/SceneSerializer.h"

using json = nlohmann::json;

namespace {

constexpr const char* kKeyWord = "kestrixComponent";

// The parsed text when it is acceptable clipboard text, else null. Text
// without the key word is refused before any parsing: the editor asks on
// every menu draw.
json acceptedText(const std::string& text, std::string& key)
{
    if (text.find(kKeyWord) == std::string::npos)
        return nullptr;
    json object = parseJsonText(text.data(), text.data() + text.size());
    if (!object.is_object())
        return nullptr;
    const auto name = object.find(kKeyWord);
    const auto values = object.find("values");
    if (name == object.end() || !name->is_string() || values == object.end() || !values->is_object())
        return nullptr;
    if (!isClipboardComponentKey(name->get_ref<const std::string&>()))
        return nullptr;
    key = name->get<std::string>();
    return object;
}

} // namespace

bool isClipboardComponentKey(const std::string& key)
{
    return key != "__name" && key != "prefab" && SceneSerializer::isKnownComponentKey(key);
}

std::string SceneSerializer::exportComponentText(const KestrixWorld& world, entt::entity entity,
                                                 const std::string& key)
{
    if (!isClipboardComponentKey(key) || !world.registry.valid(entity))
        return {};
    json components = serializeComponents(world.registry, entity);
    if (!components.is_object() || !components.contains(key))
        return {};
    json text = json::object();
    text[kKeyWord] = key;
    text["values"] = std::move(components[key]);
    try {
        return text.dump(2);
    } catch (const json::type_error&) {
        return {}; // a string that is not valid UTF-8 cannot go on the clipboard
    }
}

std::string SceneSerializer::componentKeyOfText(const std::string& text)
{
    std::string key;
    acceptedText(text, key);
    return key;
}

bool SceneSerializer::importComponentText(KestrixWorld& world, entt::entity entity, const std::string& text)
{
    std::string key;
    json object = acceptedText(text, key);
    if (object.is_null() || !world.registry.valid(entity))
        return false;
    json components = json::object();
    components[key] = std::move(object["values"]);
    // Decoded aside first: a value of the wrong type leaves the entity as it was.
    StagedScene scene;
    StagedRecord record;
    try {
        record.staged = stageComponents(scene, components);
    } catch (const json::exception&) {
        return false;
    }
    commitComponents(scene, record, world.registry, entity);
    return true;
}
