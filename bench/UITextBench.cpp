// Throughput of UI text layout and glyph emission over a page of mixed text:
// rich markup (bold, colours, sizes, links, icons) in Latin, Greek and
// Cyrillic wrapped in a column, and the same page as plain text. Counted in
// emitted glyph quads per second; the markup is parsed once, outside the
// timed loop, as a text element keeps its parsed form.

#include "UIWidget/UIFonts.h"
#include "UIWidget/UIRichText.h"
#include "UIWidget/UIText.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

const std::string& pageMarkup()
{
    static const std::string page = [] {
        const char* paragraphs[] = {
            "<b>Inventory</b> \xE2\x80\x94 you carry <color=#ffcc00>42 gold</> and <size=1.3>three</> keys. "
            "<icon=lock> The <link=door>north door</> stays locked until the bell rings twice.",
            "Gr\xC3\xBC\xC3\x9F"
            "e aus K\xC3\xB6ln! <color=#66ccff80>Die Stra\xC3\x9F"
            "e ist lang</>, und der <b>Weg</b> f\xC3\xBChrt \xC3\xBC"
            "ber den Fluss. <icon=home>",
            "\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1 "
            "<b>\xCE\xBA\xCF\x8C\xCF\x83\xCE\xBC\xCE"
            "\xB5</b>, \xCE\xB7 <link=map>\xCF\x80\xCF\x8C\xCE\xBB\xCE\xB7</> "
            "\xCE\xB5\xCE\xAF\xCE\xBD\xCE\xB1\xCE\xB9 "
            "\xCE\xB1\xCE\xBD\xCE\xBF\xCE\xB9\xCF\x87\xCF\x84\xCE\xAE. <icon=settings>",
            "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, <color=#ff5050>\xD0\xBC\xD0\xB8\xD1\x80</>! "
            "<size=0.8>\xD0\x94\xD0\xBE\xD1\x80\xD0\xBE\xD0\xB3\xD0\xB0 "
            "\xD0\xB4\xD0\xBB\xD0\xB8\xD0\xBD\xD0\xBD\xD0"
            "\xB0\xD1\x8F</> \xE2\x80\xA6 10 \xE2\x82\xAC <b>\xD0\xB7\xD0\xB0 "
            "\xD0\xB1\xD0\xB8\xD0\xBB\xD0\xB5\xD1"
            "\x82</b>.",
        };
        std::string text;
        for (int i = 0; i < 10; ++i) {
            for (const char* p : paragraphs) {
                text += p;
                text += '\n';
            }
        }
        return text;
    }();
    return page;
}

void prepareFont()
{
    KE::uiSetFontScripts(3); // Greek and Cyrillic; refused (harmlessly) once baked
    benchmark::DoNotOptimize(KE::sharedUIFont());
    KE::uiEngineFaceKey(KE::UIFontFace::Icons);
}

void BM_RichTextLayoutAndEmit(benchmark::State& state)
{
    prepareFont();
    const KE::BakedUIFont& font = KE::sharedUIFont();
    const KE::UIRichText rich = KE::uiParseRichText(pageMarkup());
    KE::UITextLayout layout;
    layout.wrap = true;
    layout.alignH = 0;
    layout.alignV = 0;
    std::vector<UIRenderObject> out;
    size_t glyphs = 0;
    for (auto _ : state) {
        out.clear();
        const KE::UIRichLayout laid = KE::uiLayoutRichText(font, rich, {20, 20}, {640, 4000}, 18, layout, 0);
        KE::uiEmitRichText(font, 0, rich, laid, {1, 1, 1, 1}, 0, out);
        glyphs += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["glyphs/s"] = benchmark::Counter(double(glyphs), benchmark::Counter::kIsRate);
    state.counters["glyphs/page"] = double(out.size());
}
BENCHMARK(BM_RichTextLayoutAndEmit);

void BM_PlainTextLayoutAndEmit(benchmark::State& state)
{
    prepareFont();
    const KE::BakedUIFont& font = KE::sharedUIFont();
    const std::string plain = KE::uiParseRichText(pageMarkup()).text;
    KE::UITextLayout layout;
    layout.wrap = true;
    layout.alignV = 0;
    std::vector<UIRenderObject> out;
    size_t glyphs = 0;
    for (auto _ : state) {
        out.clear();
        KE::emitUITextGlyphs(font, 0, plain, {20, 20}, {640, 4000}, 18, {1, 1, 1, 1}, 0, layout, out);
        glyphs += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["glyphs/s"] = benchmark::Counter(double(glyphs), benchmark::Counter::kIsRate);
    state.counters["glyphs/page"] = double(out.size());
}
BENCHMARK(BM_PlainTextLayoutAndEmit);

} // namespace
