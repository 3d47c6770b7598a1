#include "UIWidget/UIFonts.h"

#include "Diagnostics/Log.h"
#include "UIWidget/IconFontData.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

// The UI faces, embedded at build time (cmake/KestrixEmbedFont.cmake).
extern "C" {
__attribute__((visibility("hidden"))) extern const unsigned char ke_ui_font_bold[];
__attribute__((visibility("hidden"))) extern const unsigned char ke_ui_font_bold_end[];
__attribute__((visibility("hidden"))) extern const unsigned char ke_ui_font_regular[];
__attribute__((visibility("hidden"))) extern const unsigned char ke_ui_font_regular_end[];
}

namespace KE {

namespace {

constexpr uint64_t kBoldFaceId = 0x8B01D0FACEull;
constexpr uint32_t kIconFontKey = 0x1C0F0117u;

std::atomic<bool> g_bold{true};
std::atomic<uint32_t> g_scripts{0};
std::atomic<bool> g_sharedBaked{false};

// Created on first use, never pruned; node-based, so pointers to the fonts
// survive later insertions.
struct FontCacheState {
    std::unordered_map<uint32_t, BakedUIFont> fonts;
    std::unordered_set<uint32_t> refused;
    FontCacheState() { fonts.max_load_factor(1.0f); }
};

FontCacheState& cacheState()
{
    static FontCacheState state;
    return state;
}

int pixelsOf(float pixelSize)
{
    const float v = pixelSize + 0.5f;
    if (!(v >= 8.0f))
        return 8; // also NaN
    if (v >= 121.0f)
        return 120;
    return int(v);
}

uint32_t foldKey(uint64_t faceId, uint32_t scripts, int px)
{
    const uint64_t mixed =
        (faceId * 0x100000001B3ull) ^ (uint64_t(scripts) * 0x9E3779B97F4A7C15ull) ^ uint64_t(px);
    const uint32_t key = uint32_t(mixed) ^ uint32_t(mixed >> 32);
    return key <= 1 ? 1 : key; // 0 is the shared font's
}

} // namespace

std::span<const uint8_t> uiBoldFaceData()
{
    return {ke_ui_font_bold, size_t(ke_ui_font_bold_end - ke_ui_font_bold)};
}

std::span<const uint8_t> uiRegularFaceData()
{
    return {ke_ui_font_regular, size_t(ke_ui_font_regular_end - ke_ui_font_regular)};
}

bool uiSetFontWeightBold(bool bold)
{
    if (g_sharedBaked.load())
        return bold == g_bold.load();
    g_bold.store(bold);
    return true;
}

bool uiFontWeightBold()
{
    return g_bold.load();
}

bool uiSetFontScripts(uint32_t mask)
{
    if (g_sharedBaked.load())
        return mask == g_scripts.load();
    g_scripts.store(mask);
    return true;
}

uint32_t uiFontScripts()
{
    return g_scripts.load();
}

const BakedUIFont& sharedUIFont()
{
    static const BakedUIFont font = [] {
        BakedUIFont baked = bakeUIFont(g_bold.load() ? uiBoldFaceData() : uiRegularFaceData(), 64.0f, 1024,
                                       1024, g_scripts.load());
        g_sharedBaked.store(true);
        if (!baked.valid)
            KE_LOG(UI, Error, "The built-in UI font could not be baked — UI text is not drawn");
        return baked;
    }();
    return font;
}

BakedUIFont bakeDefaultUIFont(float pixelSize, int32_t width, int32_t height)
{
    const float size = std::isnan(pixelSize) ? 6.0f : std::clamp(pixelSize, 6.0f, 256.0f);
    return bakeUIFont(uiBoldFaceData(), size, std::clamp(width, 64, 4096), std::clamp(height, 64, 4096),
                      g_scripts.load());
}

uint32_t UIFontCache::keyFor(uint64_t faceId, std::span<const uint8_t> fontFile, float pixelSize)
{
    if (fontFile.empty())
        return 0;
    const int px = pixelsOf(pixelSize);
    const uint32_t key = foldKey(faceId, g_scripts.load(), px);
    FontCacheState& state = cacheState();
    if (state.fonts.count(key))
        return key;
    if (state.refused.count(key))
        return 0;
    if (const std::string problem = checkUIFontFile(fontFile); !problem.empty()) {
        state.refused.insert(key);
        KE_LOG(UI, Warning, "UI font %016llx refused: %s — its text is drawn with the font it was given",
               static_cast<unsigned long long>(faceId), problem.c_str());
        return 0;
    }
    BakedUIFont font = bakeUIFont(fontFile, float(px), 1024, 1024, g_scripts.load());
    if (!font.valid) {
        state.refused.insert(key);
        KE_LOG(UI, Warning,
               "UI font %016llx could not be baked at %d px — its text is drawn with the font it was "
               "given",
               static_cast<unsigned long long>(faceId), px);
        return 0;
    }
    state.fonts.emplace(key, std::move(font));
    return key;
}

const BakedUIFont* UIFontCache::find(uint32_t key)
{
    if (key == 0)
        return &sharedUIFont();
    FontCacheState& state = cacheState();
    const auto it = state.fonts.find(key);
    return it == state.fonts.end() ? nullptr : &it->second;
}

uint32_t uiEngineFaceKey(UIFontFace face)
{
    if (face == UIFontFace::Bold) {
        if (g_bold.load())
            return 0; // the shared font already is the bold face
        return UIFontCache::keyFor(kBoldFaceId, uiBoldFaceData(), 64.0f);
    }
    if (face != UIFontFace::Icons)
        return 0;
    static const uint32_t iconKey = [] {
        BakedUIFont icons;
        icons.atlasWidth = 2048;
        icons.atlasHeight = 2048;
        icons.pixelSize = 40.0f;
        const std::span<const uint8_t> file(IconFontData::fontBegin(), IconFontData::fontSize());
        icons.valid = bakeUIFontRanges(file, icons, {{0xE000, 6400}});
        if (!icons.valid) {
            KE_LOG(UI, Error, "The icon font could not be baked — icons in UI text are not drawn");
            return 0u;
        }
        cacheState().fonts.insert_or_assign(kIconFontKey, std::move(icons));
        return kIconFontKey;
    }();
    return iconKey;
}

} // namespace KE
