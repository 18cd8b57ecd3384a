/*
 * Switches the highlight object on or off, and does nothing when none is set.
 */
#include "game/controller/ButtonHighlighter.h"

namespace game {

void ButtonHighlighter::ShowHighlighter() {
    if (_highlighter) _highlighter->SetActive(true);
}

void ButtonHighlighter::HideHighlighter() {
    if (_highlighter) _highlighter->SetActive(false);
}

}  // namespace game
