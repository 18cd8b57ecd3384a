#pragma once
// The part of the screen a control can be trusted to: the window minus what notches, rounded corners and
// the home bar take. The front-end reports the insets in drawable pixels (SDL where it knows them, the
// web page from env(safe-area-inset-*), a command-line setting otherwise); layouts read them here.
#include "engine/ui/Rect.h"

namespace engine {

struct Insets {
    float left = 0, right = 0, top = 0, bottom = 0;  // drawable pixels
    bool operator==(const Insets&) const = default;
};

class SafeArea {
public:
    // A comfortable thumb target, in points (CSS pixels): about 9 mm on a phone.
    static constexpr float kMinTouchPoints = 44.0f;

    static const Insets& insets() { return _insets; }
    // Negative or non-finite values count as none.
    static void SetInsets(const Insets& insets);
    // The screen minus the insets, in pixels (origin bottom-left); never smaller than nothing.
    static Rect PixelRect();
    // kMinTouchPoints at the screen's pixels per point.
    static float MinTouchPixels();

private:
    static inline Insets _insets{};
};

}  // namespace engine
