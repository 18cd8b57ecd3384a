#pragma once
// Colour tags in labels: <color=yellow>, <color=#rrggbb> or <color=#rrggbbaa> (quotes around the value are
// allowed), closed by </color>; tags nest. A line feed starts a new line. Anything else in angle brackets,
// an unknown colour and a stray </color> stay in the text as written.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

struct TextRun {
    std::string text;
    Color color;
    int line = 0;         // 0 for the first line
    bool tagged = false;  // the colour came from a tag (else it is the label's own colour)
    bool operator==(const TextRun&) const = default;
};

// Replaces out with the runs of text (no empty runs); returns the number of lines (at least 1).
int ParseRichText(std::string_view text, const Color& baseColor, std::vector<TextRun>& out);
// The same without tags: the text split into lines, all in the base colour.
int SplitPlainText(std::string_view text, const Color& baseColor, std::vector<TextRun>& out);

// yellow, green, red, white, black, blue, cyan, magenta, grey/gray, orange, purple, lime, brown, clear...
// (the web's colour values); names are matched without regard to case.
bool ColorFromName(std::string_view name, Color& out);

}  // namespace engine
