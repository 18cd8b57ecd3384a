#pragma once
// A label. Its string may carry colour tags (see RichText.h); the coloured runs are parsed when first
// asked for after a change, so setting the same string every frame costs a comparison.
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/EnumNames.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RichText.h"

namespace engine {

// clang-format off
enum class TextAnchor {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight
};
// clang-format on

template <>
struct EnumNames<TextAnchor> {
    static constexpr std::pair<const char*, TextAnchor> values[] = {
        {"UpperLeft", TextAnchor::UpperLeft},       {"UpperCenter", TextAnchor::UpperCenter},
        {"UpperRight", TextAnchor::UpperRight},     {"MiddleLeft", TextAnchor::MiddleLeft},
        {"MiddleCenter", TextAnchor::MiddleCenter}, {"MiddleRight", TextAnchor::MiddleRight},
        {"LowerLeft", TextAnchor::LowerLeft},       {"LowerCenter", TextAnchor::LowerCenter},
        {"LowerRight", TextAnchor::LowerRight}};
};

class Text : public Graphic {
public:
    // Labels let pointers through unless a scene asks otherwise.
    Text() { raycastTarget = false; }

    const std::string& text() const { return _text; }
    void SetText(std::string_view text);

    int fontSize = 14;  // canvas units
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool richText = true;  // off: tags are shown as written

    // The text as coloured runs, line by line; valid until the text or the colour changes.
    const std::vector<TextRun>& Runs() const;
    int lineCount() const;
    // The text without its tags, lines joined by line feeds.
    std::string PlainText() const;

    template <class R>
    static void Reflect(R& r) {
        Graphic::Reflect(r);
        r.Field("text", &Text::_text);
        r.Field("fontSize", &Text::fontSize);
        r.Field("alignment", &Text::alignment);
        r.Field("richText", &Text::richText);
    }

private:
    void Refresh() const;

    std::string _text;
    // What the runs were made from. Compared rather than flagged because loading and copying write _text
    // directly.
    mutable std::string _parsedText;
    mutable Color _parsedColor;
    mutable bool _parsedRich = true;
    mutable bool _parsed = false;
    mutable std::vector<TextRun> _runs;
    mutable int _lines = 1;
};

}  // namespace engine
