#include "MaterialGraph/MatEmit.h"

namespace KE {
namespace {

constexpr size_t kMaxParamSlots = 16;
constexpr size_t kMaxTextureSlots = 4;

// The default value of a new slot: the components the kind exposes, plus the
// slider range of a float parameter.
void fillValue(MatParamSlot& slot, const MatGraphNode& node)
{
    const float* p = node.params;
    switch (slot.kind) {
    case MatParamKind::Float:
        slot.value[0] = p[0];
        slot.sliderMin = p[1];
        slot.sliderMax = p[2];
        break;
    case MatParamKind::Color:
        slot.value[0] = p[0];
        slot.value[1] = p[1];
        slot.value[2] = p[2];
        break;
    case MatParamKind::Vec2:
        slot.value[0] = p[0];
        slot.value[1] = p[1];
        break;
    case MatParamKind::Vec4:
        for (int i = 0; i < 4; ++i)
            slot.value[i] = p[i];
        break;
    case MatParamKind::Bool:
        slot.value[0] = p[0];
        break;
    }
}

} // namespace

int paramSlot(EmitCtx& ctx, const MatGraphNode& node, MatParamKind kind)
{
    const std::string name = node.payload.empty() ? "param_" + std::to_string(node.id) : node.payload;
    for (size_t i = 0; i < ctx.paramSlots.size(); ++i) {
        if (ctx.paramSlots[i].name == name)
            return static_cast<int>(i);
    }
    if (ctx.paramSlots.size() >= kMaxParamSlots)
        return -1;
    MatParamSlot slot;
    slot.name = name;
    slot.isColor = kind == MatParamKind::Color;
    slot.kind = kind;
    fillValue(slot, node);
    slot.group = node.group;
    slot.tooltip = node.tooltip;
    ctx.paramSlots.push_back(std::move(slot));
    return static_cast<int>(ctx.paramSlots.size() - 1);
}

std::string textureSampler(EmitCtx& ctx, const MatGraphNode& node, bool wantArray, bool* isArrayOut)
{
    if (isArrayOut)
        *isArrayOut = false;
    if (!node.payload.empty()) {
        size_t index = ctx.textureSlots.size();
        for (size_t i = 0; i < ctx.textureSlots.size(); ++i) {
            if (ctx.textureSlots[i] == node.payload && ctx.textureSlotIsArray[i] == wantArray) {
                index = i;
                break;
            }
        }
        if (index == ctx.textureSlots.size() && index < kMaxTextureSlots) {
            ctx.textureSlots.push_back(node.payload);
            ctx.textureSlotIsArray.push_back(wantArray);
        }
        if (index < ctx.textureSlots.size()) {
            if (isArrayOut)
                *isArrayOut = wantArray;
            ctx.textureSlotsInStage |= 1u << index;
            return "keTexP" + std::to_string(index);
        }
    }
    ctx.usesDefaultTexture = true;
    return "keTex0";
}

std::string variantCount(const std::string& sampler, const std::string& groups)
{
    return "int(floor(" + groups + " + 0.5)) > 0 ? max(textureSize(" + sampler + ", 0).z / int(floor(" +
           groups + " + 0.5)), 1) : 1";
}

} // namespace KE
