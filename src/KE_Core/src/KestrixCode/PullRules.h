#pragma once
// The shared vocabulary of variable pulls and extract-on-destruct: which
// value shapes fit, how a fitting value is converted, the words for shapes,
// and the failure codes with their message texts.

#include <cstdint>
#include <string>

#include "KestrixCode/KestrixCode.h"
#include "KestrixCode/PullSources.h"

namespace KestrixCode {

enum class PullFailure : uint8_t {
    None = 0,
    NoGameInstance = 1,
    NoCreator = 2,
    CreatorDestroyed = 3,
    CreatorWrongClass = 4,
    NoPublicVariable = 5,
    NotAStruct = 6,
    NoMember = 7,
    DoesNotFit = 8,
    UnknownSource = 9,
    NoRefVariable = 10,
    RefDestroyed = 11,
};

enum class ExtractFailure : uint8_t {
    None = 0,
    NoStructMember = 1,
    NoVariable = 2,
    DoesNotFit = 3,
    SelfNotObject = 4,
};

// In an extract mapping this variable name stands for the destroyed object.
inline constexpr const char* kExtractSelf = "@Self";

// Whether a value of the source shape may fill the target shape. Container
// kinds (and map key types) must match; equal pin types fit (Enum and Struct
// when either type name is empty or both agree); single numbers (Float, Int,
// Double) fit each other. On a mismatch `reason` (when given) receives
// "<source word>, needs <target word>".
bool pullShapesCompatible(PinType srcType, ContainerKind srcCtr, PinType srcKey,
                          const std::string& srcTypeName, PinType dstType, ContainerKind dstCtr,
                          PinType dstKey, const std::string& dstTypeName, std::string* reason = nullptr);
bool pullValuesCompatible(const Value& source, const Value& target);
// The value to store: a single source of another pin type is coerced to the
// target's type; anything else is copied unchanged.
Value pullConvert(const Value& source, const Value& target);
// "Int", "Struct Player", "Float[]", "Set of Enum Weapon", "Map of String";
// "?" for an unknown pin type.
std::string pullTypeWord(PinType type, ContainerKind ctr, const std::string& typeName);

std::string pullFailureText(PullFailure code, const std::string& source, const std::string& variable,
                            const std::string& member, const std::string& detail,
                            const std::string& refVariable);
std::string extractFailureText(ExtractFailure code, const std::string& member, const std::string& variable,
                               const std::string& detail);

} // namespace KestrixCode
