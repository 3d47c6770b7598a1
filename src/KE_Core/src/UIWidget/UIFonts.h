#pragma once
// The fonts of UI text: the UI faces stored in the engine library (Roboto
// Condensed Bold and Regular), the process-wide shared UI font baked from one
// of them, and the font cache that keeps further baked fonts (font assets at
// a pixel size, the bold face, the icon font) under 32-bit keys. Every glyph
// quad carries its font's key so the renderer binds the matching atlas; key 0
// is always the shared font.
//
// Threading: the shared font is built once under a one-time guard and may be
// read from any thread. The weight and script settings, the cache and the
// engine face keys are main-thread state without a lock. Baked fonts are kept
// until the process exits; pointers the cache hands out stay valid that long.

#include "UIWidget/UIFontBake.h"

#include <cstdint>
#include <span>

namespace KE {

// Which engine font a stretch of rich text uses.
enum class UIFontFace : uint8_t { Default = 0, Bold = 1, Icons = 2 };

// The stored UI faces, read in place.
std::span<const uint8_t> uiBoldFaceData();
std::span<const uint8_t> uiRegularFaceData();

// Choose the weight (bold by default) and the extra scripts (bit 0 Greek,
// bit 1 Cyrillic) of the shared font. Before it is baked: stored, true.
// Afterwards nothing changes and the answer is whether the request already
// holds — a change takes effect at the next start.
bool uiSetFontWeightBold(bool bold);
bool uiFontWeightBold();
bool uiSetFontScripts(uint32_t mask);
uint32_t uiFontScripts();

// The shared UI font: 1024 x 1024 atlas, 64 px, the chosen face and scripts.
// Built on first call (thread-safe); freezes the two settings.
const BakedUIFont& sharedUIFont();

// The bold face at a pixel size clamped to 6..256 into an atlas whose sides
// are clamped to 64..4096, with the current scripts (the splash screen).
BakedUIFont bakeDefaultUIFont(float pixelSize, int32_t width, int32_t height);

class UIFontCache {
public:
    // The key of a font file at a pixel size (rounded, clamped to 8..120),
    // baking it on first request. `faceId` is the caller's identity of the
    // bytes. 0 when the file is empty or is refused as a font (logged once per
    // key, and not tried again); text then keeps the font it was given.
    static uint32_t keyFor(uint64_t faceId, std::span<const uint8_t> fontFile, float pixelSize);
    // Key 0: the shared font (built if needed). Otherwise the cached font, or
    // null for a key not in the cache.
    static const BakedUIFont* find(uint32_t key);
};

// The cache key of an engine face: 0 for Default (and any unknown value);
// for Bold, 0 while the shared font is bold, else the bold face at 64 px; for
// Icons, the icon font baked once at 40 px over the Private Use Area (0 when
// that bake failed; it is not retried).
uint32_t uiEngineFaceKey(UIFontFace face);

} // namespace KE
