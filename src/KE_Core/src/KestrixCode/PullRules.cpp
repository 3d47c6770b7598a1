#include "KestrixCode/PullRules.h"

namespace KestrixCode {

namespace {

bool isNumber(PinType t)
{
    return t == PinType::Float || t == PinType::Int || t == PinType::Double;
}

const char* pinTypeName(PinType t)
{
    static constexpr const char* kNames[] = {"Exec",   "Float", "Bool",   "Int",       "String",
                                             "Vec2",   "Color", "Object", "Transform", "Enum",
                                             "Struct", "Vec3",  "Vec4",   "Double"};
    const auto n = static_cast<size_t>(t);
    return n < std::size(kNames) ? kNames[n] : "?";
}

// "Types/Player.data" -> "Player": no folders, no extension.
std::string shortTypeName(const std::string& typeName)
{
    std::string name = typeName;
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

} // namespace

std::string pullSourceLabel(const std::string& source, const std::string& refVariable)
{
    if (source == "GameInstance")
        return "Game Instance";
    if (source == "Creator")
        return "Creator";
    if (source == "Ref")
        return refVariable.empty() ? std::string("Reference") : "Reference '" + refVariable + "'";
    if (source.empty())
        return "(none)";
    return "'" + source + "'";
}

bool pullShapesCompatible(PinType srcType, ContainerKind srcCtr, PinType srcKey,
                          const std::string& srcTypeName, PinType dstType, ContainerKind dstCtr,
                          PinType dstKey, const std::string& dstTypeName, std::string* reason)
{
    bool fits = false;
    if (srcCtr == dstCtr && (srcCtr != ContainerKind::Map || srcKey == dstKey)) {
        const bool named = srcType == PinType::Enum || srcType == PinType::Struct;
        if (srcType == dstType)
            fits = !named || srcTypeName.empty() || dstTypeName.empty() || srcTypeName == dstTypeName;
        else
            fits = srcCtr == ContainerKind::None && isNumber(srcType) && isNumber(dstType);
    }
    if (!fits && reason)
        *reason = pullTypeWord(srcType, srcCtr, srcTypeName) + ", needs " +
                  pullTypeWord(dstType, dstCtr, dstTypeName);
    return fits;
}

bool pullValuesCompatible(const Value& source, const Value& target)
{
    return pullShapesCompatible(source.type, effectiveContainer(source), source.keyType, source.typeName,
                                target.type, effectiveContainer(target), target.keyType, target.typeName);
}

Value pullConvert(const Value& source, const Value& target)
{
    if (effectiveContainer(source) == ContainerKind::None && source.type != target.type)
        return coerce(source, target.type);
    return source;
}

std::string pullTypeWord(PinType type, ContainerKind ctr, const std::string& typeName)
{
    std::string word = pinTypeName(type);
    if ((type == PinType::Enum || type == PinType::Struct) && !typeName.empty())
        word += " " + shortTypeName(typeName);
    switch (ctr) {
    case ContainerKind::Array:
        return word + "[]";
    case ContainerKind::Set:
        return "Set of " + word;
    case ContainerKind::Map:
        return "Map of " + word;
    default:
        return word;
    }
}

std::string pullFailureText(PullFailure code, const std::string& source, const std::string& variable,
                            const std::string& member, const std::string& detail,
                            const std::string& refVariable)
{
    const std::string label = pullSourceLabel(source, refVariable);
    switch (code) {
    case PullFailure::NoGameInstance:
        return "there is no Game Instance";
    case PullFailure::NoCreator:
        return "no creator (placed in the level, or spawned from outside KestrixCode)";
    case PullFailure::CreatorDestroyed:
        return "the creator was already destroyed";
    case PullFailure::CreatorWrongClass:
        return "the creator is not a " + (detail.empty() ? std::string("matching class") : detail);
    case PullFailure::NoPublicVariable:
        return label + " has no public variable '" + variable + "'";
    case PullFailure::NotAStruct:
        return label + " variable '" + variable + "' is not a struct, it has no member '" + member + "'";
    case PullFailure::NoMember:
        return label + " variable '" + variable + "' has no member '" + member + "'";
    case PullFailure::DoesNotFit: {
        std::string text = label + " '" + variable;
        if (!member.empty())
            text += "." + member;
        text += "' does not fit";
        if (!detail.empty())
            text += " (" + detail + ")";
        return text;
    }
    case PullFailure::UnknownSource:
        return "unknown source " + label;
    case PullFailure::NoRefVariable:
        return "the class has no object reference variable '" + refVariable +
               "' (renamed, deleted or not a Ref?)";
    case PullFailure::RefDestroyed:
        return label + " holds an object that was destroyed";
    default:
        return std::string();
    }
}

std::string extractFailureText(ExtractFailure code, const std::string& member, const std::string& variable,
                               const std::string& detail)
{
    const std::string label = variable == kExtractSelf ? std::string("Self") : "'" + variable + "'";
    switch (code) {
    case ExtractFailure::NoStructMember:
        return "the struct has no member '" + member + "' (removed from struct?)";
    case ExtractFailure::NoVariable:
        return "member '" + member + "': the class has no variable " + label + " (renamed or deleted?)";
    case ExtractFailure::DoesNotFit: {
        std::string text = "member '" + member + "': " + label + " does not fit";
        if (!detail.empty())
            text += " (" + detail + ")";
        return text;
    }
    case ExtractFailure::SelfNotObject:
        return "member '" + member + "': Self is an object reference, the member is not";
    default:
        return std::string();
    }
}

} // namespace KestrixCode
