#pragma once
// --contact-sheet FILE: every unit and skin model (content/prefabs/Unit*.json and Skin*.json) drawn by
// the game's renderer from the front and at three-quarters, in colour and again in flat black on a light
// ground so the shapes can be judged alone, laid out as captioned cards in one PNG.
#include "app/Options.h"

namespace app {

// A card per model, kContactSheetCardsAcross to a row, kContactSheetGap pixels apart and from the edges:
// four square views of kContactSheetCell pixels (front, three-quarter, then both in black).
constexpr int kContactSheetCell = 220;
constexpr int kContactSheetCardsAcross = 2;
constexpr int kContactSheetGap = 8;

// Needs a display (the game's own window draws each view). Returns the exit status.
int RunContactSheet(const Options& options);

}  // namespace app
