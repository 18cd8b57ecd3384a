#pragma once
// Sizes a screen-overlay canvas for the window: layouts are authored at a reference resolution and scaled
// so that they fill the same fraction of any screen.
#include "engine/assets/EnumNames.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {

enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };

template <>
struct EnumNames<ScaleMode> {
    static constexpr std::pair<const char*, ScaleMode> values[] = {
        {"ConstantPixelSize", ScaleMode::ConstantPixelSize},
        {"ScaleWithScreenSize", ScaleMode::ScaleWithScreenSize}};
};

class CanvasScaler : public Component {
public:
    ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
    // The resolution the layout was authored for, in canvas units.
    Vector2 referenceResolution{800.0f, 600.0f};
    // 0: follow the screen width; 1: follow the height; between: a geometric blend of the two.
    float matchWidthOrHeight = 0.0f;
    // Pixels per unit in ConstantPixelSize mode.
    float constantScaleFactor = 1.0f;
    // On: the reference turns with the screen and its shorter side is matched to the screen's shorter
    // side (matchWidthOrHeight is then unused), so a phone held upright gets a canvas as wide as a
    // landscape one is high, and the controls keep their size in either orientation.
    bool matchShorterSide = false;

    // Pixels per canvas unit for the current Screen size.
    float scaleFactor() const;
    static float ScaleFor(Vector2 screen, Vector2 reference, float matchWidthOrHeight);
    static float ShorterSideScale(Vector2 screen, Vector2 reference);

    template <class R>
    static void Reflect(R& r) {
        r.Field("uiScaleMode", &CanvasScaler::uiScaleMode);
        r.Field("referenceResolution", &CanvasScaler::referenceResolution);
        r.Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight);
        r.Field("constantScaleFactor", &CanvasScaler::constantScaleFactor);
        r.Field("matchShorterSide", &CanvasScaler::matchShorterSide);
    }
};

}  // namespace engine
