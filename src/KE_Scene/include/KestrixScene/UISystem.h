#pragma once
// UISystem turns a scene's component-based user interface into UIRenderObject
// draw records: an entity with a UICanvasComponent is a canvas; entities below
// it with a UIElementComponent are rectangles that may show an image, act as
// a button and carry text. Canvas units scale to the target by the canvas's
// size against the viewport. It also owns the screen-rectangle and nesting
// helpers the scene's UI input shares, and bakes the small built-in font
// atlas. Static functions; main thread.

#include "UIRenderObject.h"

#include <entt/entt.hpp>

#include <glm/vec2.hpp>

#include <cstdint>
#include <vector>

class KestrixWorld;

class UISystem {
public:
    // Appends the world's scene UI for a viewportWidth x viewportHeight
    // target, then stably sorts the whole list by layer. Canvases and elements
    // of inactive subtrees, and canvases without a positive size, draw nothing.
    static void extract(const KestrixWorld& world, float viewportWidth, float viewportHeight,
                        std::vector<UIRenderObject>& out);

    // The element's rectangle on the target: anchored in its parent element's
    // rectangle (the viewport for a top element), scaled by (scaleX, scaleY);
    // rotation is not applied. False without a UIElementComponent, when it or
    // an element above it is not active, or for a chain of elements deeper
    // than 256 (a damaged, cyclic hierarchy).
    static bool computeScreenRect(const entt::registry& registry, entt::entity entity, float viewportWidth,
                                  float viewportHeight, float scaleX, float scaleY, glm::vec2& position,
                                  glm::vec2& size);

    // How many consecutive ancestors carry a UIElementComponent, at most 255.
    static int nestingDepth(const entt::registry& registry, entt::entity entity);

    // Rasterises printable ASCII (32..127) of the built-in pixel font at
    // pixelHeight into width x height coverage bytes (rows from the top), in
    // rows from (1, 1) with a pixel between glyphs. False, with `out` empty,
    // for a size below 1; false, keeping the glyphs placed so far, when they
    // do not all fit.
    static bool buildFontAtlas(int width, int height, float pixelHeight, std::vector<uint8_t>& out);
};
