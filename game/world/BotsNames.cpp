/*
 * Picks one random line of a text asset as the label's text at start, and leaves the label as it
 * was when the list is empty.
 */
#include "game/world/BotsNames.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/ui/Text.h"

namespace game {

// For example "Ann\r\n\r\nBob\n" gives "Ann" and "Bob".
std::vector<std::string> BotsNames::Names(const std::string& text) {
    std::vector<std::string> names;
    size_t start = 0;
    // After a final line break start equals the text's size; that last pass finds an empty piece,
    // drops it and ends.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::string piece = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!piece.empty() && piece.back() == '\r') piece.pop_back();
        if (!piece.empty()) names.push_back(std::move(piece));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return names;
}

void BotsNames::Start() {
    auto* label = GetComponent<engine::Text>();
    if (!label) {
        engine::Log::Warning("BotsNames on \"" + name() + "\" has no text label");
        return;
    }
    auto names = Names(asset.text);
    if (names.empty()) {
        engine::Log::Warning("The bot name list \"" + asset.path + "\" has no names; \"" + name() +
                             "\" keeps its label");
        return;
    }
    // The upper bound is exclusive, and the empty list has already returned, so the index is in
    // range.
    label->SetText(names[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(names.size())))]);
}

}  // namespace game
