#pragma once
// Glyphs of one TrueType font as signed distance fields in a single-channel atlas, rasterised on first use.
// A distance field stays sharp at every size the game draws (small labels to big counters) and gives
// outlines for free. CPU side only: the renderer uploads the pixels when they change.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

struct Glyph {
    // Atlas coordinates (0..1, v down the bitmap).
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    // The quad around the pen position on the baseline, in base pixels, y up.
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float advance = 0;  // base pixels
    bool visible = false;
};

class FontAtlas {
public:
    static constexpr int kBasePixelHeight = 40;  // ascent to descent at the rasterised size
    static constexpr int kPadding = 5;           // pixels of distance field around each glyph
    static constexpr int kAtlasSize = 1024;

    FontAtlas();
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    // From the bytes of a .ttf file; false with *error set when they are not a usable font.
    bool Load(std::string fontBytes, std::string* error);
    bool loaded() const { return _font != nullptr; }

    // A glyph missing from the font draws as the font's replacement box; a full atlas draws nothing.
    const Glyph& Get(uint32_t codepoint);
    float Kerning(uint32_t left, uint32_t right) const;  // base pixels
    float ascent() const { return _ascent; }             // base pixels above the baseline
    float descent() const { return _descent; }           // base pixels below (negative)
    float lineGap() const { return _lineGap; }
    // Distance-field units (0..1) per base pixel of distance.
    static constexpr float kFieldPerPixel = 128.0f / kPadding / 255.0f;

    const std::vector<uint8_t>& pixels() const { return _pixels; }
    // Set when glyphs were added since the last ClearDirty.
    bool dirty() const { return _dirty; }
    void ClearDirty() { _dirty = false; }
    size_t glyphCount() const { return _glyphs.size(); }

private:
    struct Font;
    Glyph Rasterise(uint32_t codepoint);

    std::string _bytes;
    std::unique_ptr<Font> _font;
    float _scale = 1, _ascent = 0, _descent = 0, _lineGap = 0;
    std::unordered_map<uint32_t, Glyph> _glyphs;
    std::vector<uint8_t> _pixels;
    int _shelfX = 1, _shelfY = 1, _shelfHeight = 0;
    bool _full = false;
    bool _dirty = false;
};

}  // namespace engine
