/*
 * Keeps a label's runs in step with its string, colour and tag setting: each reader calls Refresh
 * first, which compares these with the values last used and parses, repaints or does nothing.
 */
#include "engine/ui/Text.h"

namespace engine {

void Text::SetText(std::string_view text) {
    if (text == _text) return;
    _text.assign(text.data(), text.size());
}

void Text::Refresh() const {
    if (!_parsed || _parsedRich != richText || _parsedText != _text) {
        _lines = richText ? ParseRichText(_text, _color, _runs) : SplitPlainText(_text, _color, _runs);
        _parsedText = _text;
        _parsedRich = richText;
        _parsedColor = _color;
        _parsed = true;
        return;
    }
    if (_parsedColor != _color) {
        // A colour flash only repaints the untagged runs; no re-parse.
        for (auto& run : _runs)
            if (!run.tagged) run.color = _color;
        _parsedColor = _color;
    }
}

const std::vector<TextRun>& Text::Runs() const {
    Refresh();
    return _runs;
}

int Text::lineCount() const {
    Refresh();
    return _lines;
}

std::string Text::PlainText() const {
    Refresh();
    std::string s;
    int line = 0;
    for (auto& run : _runs) {
        for (; line < run.line; ++line) s += '\n';
        s += run.text;
    }
    // Trailing feeds leave no run either; "a\n" counts 2 lines and gets its one feed here.
    for (; line < _lines - 1; ++line) s += '\n';
    return s;
}

}  // namespace engine
