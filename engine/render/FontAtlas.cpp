/*
 * Turns characters of one font into distance-field bitmaps, packed into a shared pixel buffer the
 * first time they are asked for. Load comes first and resets the font, the glyph cache and the
 * packing position together. Get then answers from the cache or has Rasterise draw the glyph, and
 * new pixels raise the dirty flag for whoever uploads them.
 */
#include "engine/render/FontAtlas.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

#include "engine/core/Log.h"

namespace engine {

struct FontAtlas::Font {
    stbtt_fontinfo info;
};

FontAtlas::FontAtlas() : _pixels(static_cast<size_t>(kAtlasSize) * kAtlasSize, 0) {}
// Defaulted here because unique_ptr can only destroy Font where its type is complete.
FontAtlas::~FontAtlas() = default;

bool FontAtlas::Load(std::string fontBytes, std::string* error) {
    // stb's font info points into _bytes, so the old font goes before its bytes are replaced, and
    // _bytes must stay untouched while a font is loaded.
    _font.reset();
    _glyphs.clear();
    std::fill(_pixels.begin(), _pixels.end(), 0);
    _shelfX = _shelfY = 1;
    _shelfHeight = 0;
    _full = false;
    _bytes = std::move(fontBytes);
    auto data = reinterpret_cast<const unsigned char*>(_bytes.data());
    // A font file header takes 12 bytes; anything shorter is refused before stb reads it.
    int offset = _bytes.size() >= 12 ? stbtt_GetFontOffsetForIndex(data, 0) : -1;
    auto font = std::make_unique<Font>();
    if (offset < 0 || !stbtt_InitFont(&font->info, data, offset)) {
        if (error) *error = "not a TrueType font";
        return false;
    }
    _font = std::move(font);
    _scale = stbtt_ScaleForPixelHeight(&_font->info, static_cast<float>(kBasePixelHeight));
    int ascent, descent, gap;
    stbtt_GetFontVMetrics(&_font->info, &ascent, &descent, &gap);
    _ascent = static_cast<float>(ascent) * _scale;
    _descent = static_cast<float>(descent) * _scale;
    _lineGap = static_cast<float>(gap) * _scale;
    _dirty = true;
    return true;
}

Glyph FontAtlas::Rasterise(uint32_t codepoint) {
    Glyph g;
    if (!_font) return g;
    int index = stbtt_FindGlyphIndex(&_font->info, static_cast<int>(codepoint));
    int advance, bearing;
    stbtt_GetGlyphHMetrics(&_font->info, index, &advance, &bearing);
    g.advance = static_cast<float>(advance) * _scale;
    // A space has an advance but no bitmap, so it returns invisible yet still moves the pen.
    if (_full || stbtt_IsGlyphEmpty(&_font->info, index)) return g;
    int w = 0, h = 0, xoff = 0, yoff = 0;
    // The outline is at 128 and the field changes by 128 / 5 = 25.6 per pixel, reaching 0 five
    // pixels outside; kFieldPerPixel states the same slope, so change them together.
    unsigned char* sdf = stbtt_GetGlyphSDF(&_font->info, _scale, index, kPadding, 128,
                                           128.0f / static_cast<float>(kPadding), &w, &h, &xoff, &yoff);
    if (!sdf) return g;
    // Shelf packing: glyphs are all about the same height, so rows waste little.
    if (_shelfX + w + 1 > kAtlasSize) {
        // With 1024 pixels across, a glyph 30 wide at x = 1000 needs 1031 and starts a new row.
        _shelfX = 1;
        _shelfY += _shelfHeight + 1;
        _shelfHeight = 0;
    }
    if (_shelfY + h + 1 > kAtlasSize) {
        // Stays set until the next Load, so the warning comes once and later glyphs keep only
        // their advance.
        _full = true;
        Log::Warning("Font atlas is full; further characters are not drawn");
        stbtt_FreeSDF(sdf, nullptr);
        return g;
    }
    for (int row = 0; row < h; ++row)
        std::copy(sdf + row * w, sdf + row * w + w,
                  _pixels.begin() + static_cast<ptrdiff_t>((_shelfY + row) * kAtlasSize + _shelfX));
    stbtt_FreeSDF(sdf, nullptr);
    const float inv = 1.0f / static_cast<float>(kAtlasSize);
    g.u0 = static_cast<float>(_shelfX) * inv;
    g.v0 = static_cast<float>(_shelfY) * inv;
    g.u1 = static_cast<float>(_shelfX + w) * inv;
    g.v1 = static_cast<float>(_shelfY + h) * inv;
    // stb gives the bitmap's top-left relative to the pen with y down; the layout works y up.
    g.x0 = static_cast<float>(xoff);
    g.x1 = static_cast<float>(xoff + w);
    // For example, yoff = -30 and h = 40 give y1 = 30 and y0 = -10, ten pixels below the baseline.
    g.y1 = static_cast<float>(-yoff);
    g.y0 = static_cast<float>(-yoff - h);
    g.visible = true;
    _shelfX += w + 1;
    _shelfHeight = std::max(_shelfHeight, h);
    _dirty = true;
    return g;
}

// Invisible results are cached too. The reference survives later insertions, but not a Load, which
// clears the map.
const Glyph& FontAtlas::Get(uint32_t codepoint) {
    auto it = _glyphs.find(codepoint);
    if (it != _glyphs.end()) return it->second;
    return _glyphs.emplace(codepoint, Rasterise(codepoint)).first->second;
}

float FontAtlas::Kerning(uint32_t left, uint32_t right) const {
    if (!_font) return 0.0f;
    return static_cast<float>(
               stbtt_GetCodepointKernAdvance(&_font->info, static_cast<int>(left), static_cast<int>(right))) *
           _scale;
}

}  // namespace engine
