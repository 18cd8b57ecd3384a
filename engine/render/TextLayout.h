#pragma once
// Places the glyphs of a label's coloured runs inside its rectangle: lines split at line feeds and wrapped
// at spaces to the rectangle's width, each line aligned, the block aligned vertically. Units are whatever
// the rectangle is in (pixels for screen canvases, canvas units in the world); y up.
#include <string_view>
#include <vector>

#include "engine/render/FontAtlas.h"
#include "engine/ui/Rect.h"
#include "engine/ui/RichText.h"
#include "engine/ui/Text.h"

namespace engine {

struct GlyphQuad {
    Vector2 min, max;      // corners in layout units
    Vector2 uvMin, uvMax;  // atlas; uvMin at the quad's top-left
    Color color;
};

struct TextLayoutResult {
    std::vector<GlyphQuad> quads;
    int lines = 0;
    Rect bounds;  // the laid-out ink boxes of every line, before clipping to nothing
};

// Decodes UTF-8; malformed bytes become U+FFFD.
void DecodeUtf8(std::string_view text, std::vector<uint32_t>& out);

void LayoutText(FontAtlas& font, const std::vector<TextRun>& runs, float fontSize, TextAnchor alignment,
                const Rect& rect, TextLayoutResult& out);

}  // namespace engine
