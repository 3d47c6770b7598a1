#include "KestrixScene/UISystem.h"

#include "SceneUIWalk.h"

#include "KestrixScene/Components/CoreComponents.h"
#include "KestrixScene/Components/UIComponents.h"
#include "KestrixScene/KestrixWorld.h"

#include "UIWidget/UIText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>

namespace {

constexpr int kMaxChain = 256; // elements and ancestors looked at in one walk

glm::vec2 anchorFraction(uint8_t anchor)
{
    static constexpr std::array<glm::vec2, 9> fractions = {
        glm::vec2{0.0f, 0.0f}, {0.5f, 0.0f}, {1.0f, 0.0f}, {0.0f, 0.5f}, {0.5f, 0.5f},
        {1.0f, 0.5f},          {0.0f, 1.0f}, {0.5f, 1.0f}, {1.0f, 1.0f},
    };
    return anchor < fractions.size() ? fractions[anchor] : fractions[0];
}

entt::entity parentOf(const entt::registry& reg, entt::entity e)
{
    const auto* h = reg.try_get<HierarchyComponent>(e);
    return h ? h->parent : entt::null;
}

// The canvas an element belongs to: the first ancestor with a canvas, from
// the element's parent up, at most 256 steps; null otherwise.
entt::entity ownerCanvas(const entt::registry& reg, entt::entity element)
{
    entt::entity at = parentOf(reg, element);
    for (int step = 0; step < kMaxChain; ++step) {
        if (at == entt::null || !reg.valid(at))
            return entt::null;
        if (reg.all_of<UICanvasComponent>(at))
            return at;
        if (!reg.all_of<HierarchyComponent>(at))
            return entt::null;
        at = parentOf(reg, at);
    }
    return entt::null;
}

bool usableCanvas(const UICanvasComponent& canvas)
{
    return canvas.active && canvas.width > 0.0f && canvas.height > 0.0f && std::isfinite(canvas.width) &&
           std::isfinite(canvas.height);
}

// Sort keys stay inside int32 however large a stored layer is.
int32_t clampedKey(int64_t key)
{
    return int32_t(
        std::clamp<int64_t>(key, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

const glm::vec4& buttonColor(const UIButtonComponent& button)
{
    if (button.state == 2)
        return button.pressedColor;
    if (button.state == 1)
        return button.hoveredColor;
    return button.normalColor;
}

} // namespace

namespace KE::sceneui {

bool noneInactive(const entt::registry& registry)
{
    const auto* inactive = registry.storage<InactiveComponent>();
    return !inactive || inactive->empty();
}

bool entityActive(const entt::registry& registry, entt::entity entity)
{
    if (entity == entt::null || !registry.valid(entity))
        return false;
    entt::entity at = entity;
    for (int tested = 0; tested < kMaxChain; ++tested) {
        if (registry.all_of<InactiveComponent>(at))
            return false;
        const auto* h = registry.try_get<HierarchyComponent>(at);
        if (!h || h->parent == entt::null || !registry.valid(h->parent))
            return true;
        at = h->parent;
    }
    return true;
}

void forEachDrawnElement(const entt::registry& reg, float viewportWidth, float viewportHeight,
                         const std::function<void(entt::entity, glm::vec2 scale)>& visit)
{
    const bool checkActivity = !noneInactive(reg);
    const auto activeEntity = [&](entt::entity e) { return !checkActivity || entityActive(reg, e); };
    const auto canvases = reg.view<const UICanvasComponent>();
    const auto elements = reg.view<const UIElementComponent>();

    entt::entity primary = entt::null;
    for (const entt::entity c : canvases) {
        if (reg.get<UICanvasComponent>(c).active && activeEntity(c)) {
            primary = c;
            break;
        }
    }
    // Built once per walk so the per-canvas passes do not climb the tree again.
    std::unordered_map<entt::entity, entt::entity> owners;
    for (const entt::entity e : elements)
        owners.emplace(e, ownerCanvas(reg, e));

    for (const entt::entity c : canvases) {
        const UICanvasComponent& canvas = reg.get<UICanvasComponent>(c);
        if (!usableCanvas(canvas) || !activeEntity(c))
            continue;
        const glm::vec2 scale(viewportWidth / canvas.width, viewportHeight / canvas.height);
        for (const entt::entity e : elements) {
            const entt::entity owner = owners[e];
            if (owner != c && !(owner == entt::null && c == primary))
                continue;
            if (activeEntity(e))
                visit(e, scale);
        }
    }
}

} // namespace KE::sceneui

bool UISystem::computeScreenRect(const entt::registry& reg, entt::entity entity, float viewportWidth,
                                 float viewportHeight, float scaleX, float scaleY, glm::vec2& position,
                                 glm::vec2& size)
{
    // The element and the unbroken run of elements above it, innermost first.
    std::array<entt::entity, kMaxChain> chain;
    int count = 0;
    for (entt::entity at = entity; at != entt::null && reg.valid(at) && reg.all_of<UIElementComponent>(at);
         at = parentOf(reg, at)) {
        if (count == kMaxChain || !reg.get<UIElementComponent>(at).active)
            return false;
        chain[size_t(count++)] = at;
    }
    if (count == 0)
        return false;

    const glm::vec2 scale(scaleX, scaleY);
    glm::vec2 parentPos(0.0f, 0.0f);
    glm::vec2 parentSize(viewportWidth, viewportHeight);
    for (int i = count - 1; i >= 0; --i) {
        const UIElementComponent& el = reg.get<UIElementComponent>(chain[size_t(i)]);
        const glm::vec2 pos = anchorFraction(el.anchor) * parentSize + parentPos + scale * el.position -
                              scale * (el.pivot * el.size);
        parentPos = pos;
        parentSize = scale * el.size;
    }
    position = parentPos;
    size = parentSize;
    return true;
}

int UISystem::nestingDepth(const entt::registry& reg, entt::entity entity)
{
    int depth = 0;
    entt::entity at = reg.valid(entity) ? parentOf(reg, entity) : entt::null;
    while (depth < 255 && at != entt::null && reg.valid(at) && reg.all_of<UIElementComponent>(at)) {
        ++depth;
        at = parentOf(reg, at);
    }
    return depth;
}

void UISystem::extract(const KestrixWorld& world, float viewportWidth, float viewportHeight,
                       std::vector<UIRenderObject>& out)
{
    const entt::registry& reg = world.registry;
    KE::sceneui::forEachDrawnElement(
        reg, viewportWidth, viewportHeight, [&](entt::entity e, glm::vec2 scale) {
            glm::vec2 position, size;
            if (!computeScreenRect(reg, e, viewportWidth, viewportHeight, scale.x, scale.y, position, size))
                return;
            const int64_t key = int64_t(reg.get<UIElementComponent>(e).layer) * 256 + nestingDepth(reg, e);
            const auto* image = reg.try_get<UIImageComponent>(e);
            const auto* button = reg.try_get<UIButtonComponent>(e);
            if (image || button) {
                UIRenderObject& quad = out.emplace_back();
                quad.position = position;
                quad.size = size;
                quad.kind = UIRenderObject::kQuad;
                quad.layer = clampedKey(key);
                if (image) {
                    quad.color = button ? image->tint * buttonColor(*button) : image->tint;
                    quad.material = image->material;
                } else {
                    quad.color = buttonColor(*button);
                }
            }
            if (const auto* text = reg.try_get<UITextComponent>(e)) {
                KE::emitUITextGlyphs(text->text, position, size, text->fontSize * scale.y, text->color,
                                     clampedKey(button ? key + 1 : key), button != nullptr, out);
            }
        });
    std::stable_sort(out.begin(), out.end(),
                     [](const UIRenderObject& a, const UIRenderObject& b) { return a.layer < b.layer; });
}
