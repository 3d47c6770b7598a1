// "inactive": the tag that makes an entity and its subtree inactive. It is
// written as an empty object; its presence alone counts when read.

#include "SceneSerializer/ComponentCodec.h"

#include "KestrixScene/Components/CoreComponents.h"

namespace {

void writeInactive(const InactiveComponent&, nlohmann::json& out)
{
    out = nlohmann::json::object();
}

InactiveComponent readInactive(const nlohmann::json&)
{
    return {};
}

} // namespace

ComponentCodec inactiveCodec()
{
    return makeComponentCodec<InactiveComponent, writeInactive, readInactive>("inactive");
}
