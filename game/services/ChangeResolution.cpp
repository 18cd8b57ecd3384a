/*
 * Shrinks both sides of the screen by one factor, keeping its proportions to within a pixel, then
 * disables the component.
 */
#include "game/services/ChangeResolution.h"

#include "engine/core/Screen.h"
#include "engine/platform/Application.h"

namespace game {

engine::ProcessStatic<bool> ChangeResolution::change{false, "ChangeResolution.change"};

void ChangeResolution::Update() {
    if (secondFrame == 1 && !*change) {
        *change = true;
        SetRes();
    }
    ++secondFrame;
}

void ChangeResolution::SetRes() {
    float factor = kFactor;
    float width = static_cast<float>(engine::Screen::width());
    // A 3840 by 2160 screen would stay 3072 wide at 0.8, so the factor drops to 0.5, giving 1920
    // by 1080.
    if (width * kFactor > kMaxWidth) factor = kMaxWidth / width;
    float height = static_cast<float>(engine::Screen::height());
    engine::Screen::SetResolution(static_cast<int>(factor * width), static_cast<int>(factor * height), true);
    SetEnabled(false);
}

}  // namespace game
