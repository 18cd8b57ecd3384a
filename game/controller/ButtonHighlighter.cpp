#include "game/controller/ButtonHighlighter.h"

namespace game {

void ButtonHighlighter::ShowHighlighter() { _highlighter->SetActive(true); }

void ButtonHighlighter::HideHighlighter() { _highlighter->SetActive(false); }

}  // namespace game
