// Labels show names and numbers built at run time, so any text must parse.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/ui/RichText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    const engine::Color base(0.1f, 0.2f, 0.3f, 1.0f);
    std::vector<engine::TextRun> runs;
    int lines = engine::ParseRichText(text, base, runs);

    // Tags never swallow line feeds: one line per '\n' plus one, and runs in line order, none empty.
    int feeds = 0;
    for (char c : text) feeds += c == '\n';
    if (lines != feeds + 1) __builtin_trap();
    int line = 0;
    for (const auto& r : runs) {
        if (r.text.empty() || r.line < line || r.line >= lines) __builtin_trap();
        if (!r.tagged && !(r.color == base)) __builtin_trap();
        line = r.line;
    }

    // Without tags the runs are the text itself.
    std::vector<engine::TextRun> plain;
    if (engine::SplitPlainText(text, base, plain) != lines) __builtin_trap();
    std::string joined;
    int at = 0;
    for (const auto& r : plain) {
        for (; at < r.line; ++at) joined += '\n';
        joined += r.text;
    }
    for (; at < lines - 1; ++at) joined += '\n';
    if (joined != text) __builtin_trap();
    return 0;
}
