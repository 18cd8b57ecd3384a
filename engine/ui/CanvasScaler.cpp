/*
 * Turns the window size into pixels per canvas unit. scaleFactor() picks the mode and passes the
 * current Screen size to one of two static functions that depend on their arguments alone. Zero or
 * negative sizes give 1, so callers can divide by the result.
 */
#include "engine/ui/CanvasScaler.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Screen.h"

namespace engine {

float CanvasScaler::ScaleFor(Vector2 screen, Vector2 reference, float match) {
    if (screen.x <= 0 || screen.y <= 0 || reference.x <= 0 || reference.y <= 0) return 1.0f;
    // Blending in log space keeps the result between the two ratios and symmetric: 2x wide and 0.5x high
    // at match 0.5 gives 1, not 1.25.
    float logWidth = std::log2(screen.x / reference.x);
    float logHeight = std::log2(screen.y / reference.y);
    float t = math::Clamp01(match);
    // A 1600x600 screen against 800x600 at match 0.5 has logs 1 and 0, blend 0.5 and scale about
    // 1.41.
    return std::exp2(logWidth + (logHeight - logWidth) * t);
}

float CanvasScaler::ShorterSideScale(Vector2 screen, Vector2 reference) {
    float s = std::min(screen.x, screen.y), r = std::min(reference.x, reference.y);
    if (s <= 0 || r <= 0) return 1.0f;
    // A 1080x1920 screen against 800x600 gives 1080 / 600 = 1.8, as does 1920x1080.
    return s / r;
}

float CanvasScaler::scaleFactor() const {
    if (uiScaleMode == ScaleMode::ConstantPixelSize)
        return constantScaleFactor > 0 ? constantScaleFactor : 1.0f;
    if (matchShorterSide)
        return ShorterSideScale(
            Vector2(static_cast<float>(Screen::width()), static_cast<float>(Screen::height())),
            referenceResolution);
    return ScaleFor(Vector2(static_cast<float>(Screen::width()), static_cast<float>(Screen::height())),
                    referenceResolution, matchWidthOrHeight);
}

}  // namespace engine
