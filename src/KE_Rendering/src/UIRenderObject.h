#pragma once
// UIRenderObject — one screen-space user-interface draw item, the record every
// UI producer (scene UI, widget runtime, text emitters) writes and every UI
// consumer (software rasteriser, GPU UI passes) draws. Coordinates are pixels
// of the target with the origin at the top-left corner and y growing down;
// colours are RGBA floats from 0 to 1.
//
// Consumers draw a list in order; producers that sort do so by `layer`,
// keeping production order among equal layers. A default-constructed record
// is the starting state of every producer: all zero except `borderColor`
// alpha 1 and `gradientColor` (1, 1, 1, 1).

#include "Platform/UUID.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <cstdint>

struct UIRenderObject {
    // Values of `kind`; any other value is drawn as an untextured quad.
    static constexpr uint8_t kQuad = 0;
    static constexpr uint8_t kGlyph = 2; // samples the atlas of `fontId`, alpha from its red channel

    glm::vec2 position{0.0f, 0.0f}; // top-left corner of the unrotated quad
    glm::vec2 size{0.0f, 0.0f};     // width or height of 0 or less: not drawn
    glm::vec4 color{0.0f, 0.0f, 0.0f, 0.0f};
    KE::UUID material; // non-zero with kind 0: a material quad
    KE::UUID texture;  // non-zero (material zero, kind 0): an image quad
    uint8_t kind = kQuad;
    int32_t layer = 0;
    glm::vec4 uvRect{0.0f, 0.0f, 0.0f, 0.0f};      // left u, top v, right u, bottom v
    glm::vec4 cornerRadii{0.0f, 0.0f, 0.0f, 0.0f}; // TL, TR, BR, BL; each at most half the smaller side
    float borderWidth = 0.0f;                      // drawn inside the quad
    glm::vec4 borderColor{0.0f, 0.0f, 0.0f, 1.0f};
    bool gradient = false;
    glm::vec4 gradientColor{1.0f, 1.0f, 1.0f, 1.0f};
    float gradientAngle = 0.0f; // degrees clockwise from straight down
    uint32_t gradientShape = 0; // 0 linear, 1 radial
    float dropBlur = 0.0f;      // > 0: a soft drop shadow
    float innerBlur = 0.0f;     // > 0: the rim darkens inwards with innerColor
    glm::vec4 innerColor{0.0f, 0.0f, 0.0f, 0.0f};
    uint32_t fontId = 0;                        // font cache key of a glyph; 0 = the shared UI font
    glm::vec4 clipRect{0.0f, 0.0f, 0.0f, 0.0f}; // x, y, w, h; used only when w > 0 and h > 0
    float rotation = 0.0f;                      // radians about rotationPivot
    glm::vec2 rotationPivot{0.0f, 0.0f};
    glm::vec4 materialParams{0.0f, 0.0f, 0.0f, 0.0f}; // handed unchanged to a material quad's shader
};
