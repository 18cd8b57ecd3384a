/*
 * Turns a quality level into a budget of rendering and effect limits and holds the one in force.
 * Of starts from the struct's defaults and applies the level's overrides, and SetLevel stores the
 * level and its budget together. A reset registered during static initialisation goes back to the
 * default level, which also discards a budget given through SetBudget.
 */
#include "engine/core/QualitySettings.h"

#include "engine/core/ProcessState.h"

namespace engine {

QualityBudget QualitySettings::_current = QualitySettings::Of(QualitySettings::kDefault);

namespace {
// Initialised for its side effect: the lambda registers the reset at start-up without a call from
// elsewhere.
const bool kRegistered = [] {
    ProcessState::Register("QualitySettings", [] { QualitySettings::SetLevel(QualitySettings::kDefault); });
    return true;
}();
}  // namespace

QualityBudget QualitySettings::Of(QualityLevel level) {
    // Each case writes only what differs from the member defaults, so High keeps 2 cloud octaves
    // and the full particle share. Changing a default therefore changes other levels too.
    QualityBudget b;  // Medium
    switch (level) {
        case QualityLevel::Lowest:
            b.shadows = false;
            b.shadowMapSize = 0;
            b.shadowFilterTaps = 0;
            b.maxPixelsPerPoint = 1.0f;
            b.maxShortSide = 720;
            b.detailPixels = 2.0f;
            b.particles = 0.0f;
            b.skyCloudOctaves = 0;
            break;
        case QualityLevel::Low:
            b.shadowDistance = 25.0f;
            b.shadowMapSize = 512;
            b.shadowFilterTaps = 1;
            b.minShadowCasterSize = 0.4f;
            b.maxPixelsPerPoint = 1.5f;
            b.maxShortSide = 720;
            b.detailPixels = 1.5f;
            b.particles = 0.5f;
            b.skyCloudOctaves = 1;
            break;
        case QualityLevel::High:
            b.shadowDistance = 70.0f;
            b.shadowMapSize = 2048;
            b.shadowFilterTaps = 9;
            b.pixelLighting = true;
            b.minShadowCasterSize = 0.08f;
            b.msaaSamples = 4;
            b.maxPixelsPerPoint = 3.0f;
            b.maxShortSide = 1440;
            b.minDynamicScale = 0.7f;
            b.detailPixels = 0.5f;
            break;
        case QualityLevel::Medium:
        case QualityLevel::Count:
            break;
    }
    return b;
}

const char* QualitySettings::Name(QualityLevel level) {
    switch (level) {
        case QualityLevel::Lowest:
            return "Lowest";
        case QualityLevel::Low:
            return "Low";
        case QualityLevel::Medium:
            return "Medium";
        case QualityLevel::High:
            return "High";
        case QualityLevel::Count:
            break;
    }
    return "?";
}

void QualitySettings::SetLevel(QualityLevel level) {
    // Count, or a larger number cast to the enum, falls back to the default, so _level stays a
    // real level.
    if (level >= QualityLevel::Count) level = kDefault;
    _level = level;
    _current = Of(level);
}

}  // namespace engine
