/*
 * Turns a label's string into coloured runs in one left-to-right scan that copies text only where
 * a run may end: at a line feed, at a colour tag and at the end of the string. Both entry points
 * drive the same builder, which holds the current line and a fixed stack of open colours and joins
 * a piece to the previous run when nothing visible changed between them. The scan keeps two
 * positions: i is where it looks, and start is where the text not yet handed over begins.
 */
#include "engine/ui/RichText.h"

#include <array>
#include <cctype>

#include "engine/assets/Resources.h"

namespace engine {
namespace {

struct NamedColor {
    const char* name;
    Color color;
};

// Names must be lower case here, because the comparison lowers only the text it is given.
constexpr NamedColor kNamed[] = {
    {"yellow", Color::FromBytes(255, 255, 0)},   {"green", Color::FromBytes(0, 128, 0)},
    {"red", Color::FromBytes(255, 0, 0)},        {"white", Color::FromBytes(255, 255, 255)},
    {"black", Color::FromBytes(0, 0, 0)},        {"blue", Color::FromBytes(0, 0, 255)},
    {"cyan", Color::FromBytes(0, 255, 255)},     {"aqua", Color::FromBytes(0, 255, 255)},
    {"magenta", Color::FromBytes(255, 0, 255)},  {"fuchsia", Color::FromBytes(255, 0, 255)},
    {"grey", Color::FromBytes(128, 128, 128)},   {"gray", Color::FromBytes(128, 128, 128)},
    {"orange", Color::FromBytes(255, 165, 0)},   {"purple", Color::FromBytes(128, 0, 128)},
    {"lime", Color::FromBytes(0, 255, 0)},       {"brown", Color::FromBytes(165, 42, 42)},
    {"navy", Color::FromBytes(0, 0, 128)},       {"teal", Color::FromBytes(0, 128, 128)},
    {"olive", Color::FromBytes(128, 128, 0)},    {"maroon", Color::FromBytes(128, 0, 0)},
    {"silver", Color::FromBytes(192, 192, 192)}, {"clear", Color::Clear()},
};

bool EqualsNoCase(std::string_view a, const char* b) {
    // The cast matters: tolower is undefined for a negative char, which UTF-8 bytes can be. Both
    // strings must end together, so "gre" against "grey" stops at 3 with 'y' left over and fails.
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    return i == a.size() && !b[i];
}

// Enough for any label we write; a deeper tag is shown as text rather than growing a heap stack.
constexpr size_t kMaxDepth = 16;

class RunBuilder {
public:
    RunBuilder(const Color& base, std::vector<TextRun>& out) : _base(base), _out(out) { _out.clear(); }

    void Flush(std::string_view text, size_t from, size_t to) {
        // Adjacent tags and blank lines give empty ranges; dropping them keeps every run
        // non-empty, while NewLine still counts the line.
        if (to <= from) return;
        // Text after a tag that changed nothing visible continues the same run.
        bool tagged = _depth > 0;
        // A tag that names the label's own colour still starts a separate run, since Text later
        // repaints only the untagged ones.
        if (!_out.empty() && _out.back().line == _line && _out.back().tagged == tagged &&
            _out.back().color == Top()) {
            _out.back().text.append(text.substr(from, to - from));
            return;
        }
        _out.push_back({std::string(text.substr(from, to - from)), Top(), _line, tagged});
    }
    void NewLine() { ++_line; }
    bool Push(const Color& c) {
        if (_depth == kMaxDepth) return false;
        _stack[_depth++] = c;
        return true;
    }
    bool Pop() {
        if (_depth == 0) return false;
        --_depth;
        return true;
    }
    int Lines() const { return _line + 1; }

private:
    const Color& Top() const { return _depth ? _stack[_depth - 1] : _base; }
    Color _base;
    std::vector<TextRun>& _out;
    std::array<Color, kMaxDepth> _stack;
    size_t _depth = 0;
    int _line = 0;
};

bool ParseColorValue(std::string_view v, Color& c) {
    // The length check stops a lone quote from serving as both its opening and its closing mark.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    if (!v.empty() && v.front() == '#') return ParseHexColor(std::string(v), c);
    return ColorFromName(v, c);
}

}  // namespace

bool ColorFromName(std::string_view name, Color& out) {
    for (auto& n : kNamed) {
        if (EqualsNoCase(name, n.name)) {
            out = n.color;
            return true;
        }
    }
    return false;
}

int ParseRichText(std::string_view text, const Color& baseColor, std::vector<TextRun>& out) {
    RunBuilder b(baseColor, out);
    size_t start = 0;  // start of the literal text not yet flushed
    size_t i = 0;
    while (i < text.size()) {
        char ch = text[i];
        if (ch == '\n') {
            b.Flush(text, start, i);
            b.NewLine();
            start = ++i;
            continue;
        }
        if (ch != '<') {
            ++i;
            continue;
        }
        size_t close = text.find('>', i + 1);
        size_t nextOpen = text.find_first_of("<\n", i + 1);
        // In "a<b<color=red>" the first '<' finds its '>' at 13 but another '<' at 3, so it is
        // text and the real tag is still found.
        if (close == std::string_view::npos || (nextOpen != std::string_view::npos && nextOpen < close)) {
            ++i;  // not a tag: the '<' is text
            continue;
        }
        std::string_view tag = text.substr(i + 1, close - i - 1);
        bool applied = false;
        if (tag == "/color") {
            // Flush first so the text before the tag keeps the colour it was written in.
            b.Flush(text, start, i);
            // start now rests on the '<', so a stray closing tag stays in the pending text and the
            // next flush joins it to the run just written.
            start = i;
            applied = b.Pop();
        } else if (tag.size() > 6 && tag.substr(0, 6) == "color=") {
            Color c;
            if (ParseColorValue(tag.substr(6), c)) {
                b.Flush(text, start, i);
                start = i;
                applied = b.Push(c);
            }
        }
        if (applied) {
            start = i = close + 1;
        } else {
            ++i;
        }
    }
    b.Flush(text, start, text.size());
    return b.Lines();
}

int SplitPlainText(std::string_view text, const Color& baseColor, std::vector<TextRun>& out) {
    RunBuilder b(baseColor, out);
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n') continue;
        b.Flush(text, start, i);
        b.NewLine();
        start = i + 1;
    }
    b.Flush(text, start, text.size());
    return b.Lines();
}

}  // namespace engine
