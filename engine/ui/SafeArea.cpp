/*
 * Works out the part of the window left inside the edge insets, which are shared by the whole
 * program and stay zero until they are set.
 */
#include "engine/ui/SafeArea.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Screen.h"

namespace engine {

namespace {
float Clean(float v) {
    return std::isfinite(v) && v > 0.0f ? v : 0.0f;
}
}  // namespace

void SafeArea::SetInsets(const Insets& insets) {
    _insets = {Clean(insets.left), Clean(insets.right), Clean(insets.top), Clean(insets.bottom)};
}

Rect SafeArea::PixelRect() {
    float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    // Insets wider than the window collapse the result: with w 100 and left 130, left becomes 100
    // and the width 0.
    float left = std::min(_insets.left, w), bottom = std::min(_insets.bottom, h);
    float width = std::max(0.0f, w - left - _insets.right);
    float height = std::max(0.0f, h - bottom - _insets.top);
    return {left, bottom, width, height};
}

float SafeArea::MinTouchPixels() {
    return kMinTouchPoints * Screen::pixelsPerPoint();
}

}  // namespace engine
