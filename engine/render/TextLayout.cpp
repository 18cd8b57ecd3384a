/*
 * Turns coloured text runs into positioned glyph quads. The runs are first decoded into one flat
 * list of characters, with line feeds marking the breaks between their lines. A greedy pass cuts
 * that list into index ranges with measured widths, and a last pass uses the line count to place
 * the block and the widths to align each line. The last pass repeats the measuring pass's advance
 * and kerning sums, so the two must change together or aligned text drifts.
 */
#include "engine/render/TextLayout.h"

#include <algorithm>

namespace engine {
namespace {

struct Char {
    uint32_t code;
    Color color;
};

struct Line {
    size_t begin, end;  // characters, trailing spaces left out
    float width;
};

// Relies on TextAnchor being numbered row by row, three to a row: value 5 gives column 2 and row
// 1.
int Column(TextAnchor a) {
    return static_cast<int>(a) % 3;
}  // 0 left, 1 centre, 2 right
int Row(TextAnchor a) {
    return static_cast<int>(a) / 3;
}  // 0 upper, 1 middle, 2 lower

}  // namespace

// Appends to out without clearing it, so the caller empties it. Each continuation byte adds six
// bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
void DecodeUtf8(std::string_view s, std::vector<uint32_t>& out) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t extra;
        uint32_t code;
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            code = c & 0x07;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        bool ok = i + extra < s.size();
        for (size_t k = 1; ok && k <= extra; ++k) {
            unsigned char d = static_cast<unsigned char>(s[i + k]);
            ok = (d & 0xC0) == 0x80;
            code = (code << 6) | (d & 0x3F);
        }
        // Only the lead byte is replaced and decoding resumes at the next one, so C3 41 gives
        // U+FFFD and then 'A' instead of losing the letter.
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(code);
        i += extra + 1;
    }
}

void LayoutText(FontAtlas& font, const std::vector<TextRun>& runs, float fontSize, TextAnchor alignment,
                const Rect& rect, TextLayoutResult& out) {
    out.quads.clear();
    out.lines = 0;
    out.bounds = {};
    if (!font.loaded() || fontSize <= 0) return;
    const float scale = fontSize / static_cast<float>(FontAtlas::kBasePixelHeight);

    // Characters of every run, with an explicit break between the runs' lines.
    // Scratch kept between calls: labels are laid out every drawn frame.
    thread_local std::vector<Char> chars;
    thread_local std::vector<uint32_t> codes;
    chars.clear();
    codes.clear();
    int line = 0;
    for (const TextRun& run : runs) {
        while (line < run.line) {
            chars.push_back({'\n', run.color});
            ++line;
        }
        codes.clear();
        DecodeUtf8(run.text, codes);
        for (uint32_t c : codes) chars.push_back({c, run.color});
    }

    // Greedy wrapping at spaces; a word wider than the rectangle stays whole on its own line.
    thread_local std::vector<Line> lines;
    lines.clear();
    // A rectangle without width turns wrapping off.
    const float maxWidth = rect.width > 0 ? rect.width : 1e30f;
    const float space = font.Get(' ').advance * scale;
    size_t begin = 0;
    for (;;) {
        float pen = 0, widthAtBreak = 0;
        size_t breakAt = 0, i = begin;
        uint32_t previous = 0;
        bool wrapped = false;
        for (; i < chars.size() && chars[i].code != '\n'; ++i) {
            uint32_t c = chars[i].code;
            // Only the first space after a word is a break point, so the recorded width leaves out
            // the whole gap.
            if (c == ' ' && i > begin && chars[i - 1].code != ' ') {
                breakAt = i;
                widthAtBreak = pen;
            }
            float advance =
                font.Get(c).advance * scale + (previous ? font.Kerning(previous, c) * scale : 0.0f);
            // With a limit of 50 and every character 10 wide, "abc def" overflows at 'e' (60) and
            // is cut at the space with width 30. Spaces never trigger a wrap, and breakAt > begin
            // ensures that each wrap moves forward.
            if (c != ' ' && pen + advance > maxWidth && breakAt > begin) {
                lines.push_back({begin, breakAt, widthAtBreak});
                begin = breakAt;
                while (begin < chars.size() && chars[begin].code == ' ') ++begin;
                wrapped = true;
                break;
            }
            pen += advance;
            previous = c;
        }
        if (wrapped) continue;
        size_t end = i;
        // Trailing spaces do not count for alignment.
        while (end > begin && chars[end - 1].code == ' ') {
            --end;
            pen -= space;
        }
        // Reached for empty text too, so there is at least one line, and a final line feed adds an
        // empty one.
        lines.push_back({begin, end, std::max(0.0f, pen)});
        if (i >= chars.size()) break;
        begin = i + 1;
    }

    const float lineHeight = (font.ascent() - font.descent() + font.lineGap()) * scale;
    // The gap counts only between lines: three lines of height 11 with gap 1 make 32.
    const float blockHeight = lineHeight * static_cast<float>(lines.size()) - font.lineGap() * scale;
    float top;
    switch (Row(alignment)) {
        case 0:
            top = rect.y + rect.height;
            break;
        case 1:
            top = rect.y + (rect.height + blockHeight) * 0.5f;
            break;
        default:
            top = rect.y + blockHeight;
            break;
    }
    out.lines = static_cast<int>(lines.size());
    Vector2 lo(1e30f), hi(-1e30f);
    for (size_t n = 0; n < lines.size(); ++n) {
        const Line& l = lines[n];
        float baseline = top - font.ascent() * scale - lineHeight * static_cast<float>(n);
        float x;
        switch (Column(alignment)) {
            case 0:
                x = rect.x;
                break;
            case 1:
                x = rect.x + (rect.width - l.width) * 0.5f;
                break;
            default:
                x = rect.x + rect.width - l.width;
                break;
        }
        lo = glm::min(lo, Vector2(x, baseline + font.descent() * scale));
        hi = glm::max(hi, Vector2(x + l.width, baseline + font.ascent() * scale));
        uint32_t previous = 0;
        for (size_t i = l.begin; i < l.end; ++i) {
            uint32_t c = chars[i].code;
            if (previous) x += font.Kerning(previous, c) * scale;
            const Glyph& g = font.Get(c);
            if (g.visible) {
                GlyphQuad q;
                q.min = {x + g.x0 * scale, baseline + g.y0 * scale};
                q.max = {x + g.x1 * scale, baseline + g.y1 * scale};
                q.uvMin = {g.u0, g.v0};
                q.uvMax = {g.u1, g.v1};
                q.color = chars[i].color;
                out.quads.push_back(q);
            }
            // Invisible glyphs such as spaces get no quad but still move the pen.
            x += g.advance * scale;
            previous = c;
        }
    }
    if (!lines.empty()) out.bounds = Rect::MinMax(lo, hi);
}

}  // namespace engine
