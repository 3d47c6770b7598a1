#pragma once
// A user interface built from scene entities: a canvas, the rectangles of its
// elements and what they show or do. Sizes and positions are in UI units, the
// canvas's own coordinates; colours are RGBA.

#include "Platform/UUID.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <string>

struct UICanvasComponent {
    float width = 1920.0f;
    float height = 1080.0f;
    uint8_t renderMode = 0; // 0 screen space, 1 world space (drawn in screen space for now)
    bool active = true;
};

struct UIElementComponent {
    glm::vec2 position{0.0f, 0.0f}; // from the anchor
    glm::vec2 size{100.0f, 30.0f};
    glm::vec2 pivot{0.5f, 0.5f}; // 0, 0 top-left corner
    float rotation = 0.0f;       // degrees about the pivot
    uint8_t anchor = 0;          // 0..8: top left, top centre, ... bottom right
    int32_t layer = 0;           // draw order, higher on top
    bool active = true;          // off hides the element and everything inside it
};

struct UITextComponent {
    std::string text = "Text";
    float fontSize = 14.0f;
    glm::vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
};

struct UIImageComponent {
    KE::UUID material;
    glm::vec4 tint{1.0f, 1.0f, 1.0f, 1.0f};
};

struct UIButtonComponent {
    glm::vec4 normalColor{0.2f, 0.2f, 0.2f, 1.0f};
    glm::vec4 hoveredColor{0.3f, 0.3f, 0.3f, 1.0f};
    glm::vec4 pressedColor{0.1f, 0.1f, 0.1f, 1.0f};
    std::string onClickFunction; // graph event or script function run by a click
    uint8_t state = 0;           // run time: 0 normal, 1 hovered, 2 pressed
};
