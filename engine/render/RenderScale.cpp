/*
 * Works out the size of the scene target and the factor that shrinks it when frames run long.
 * CappedTargetSize applies the fixed quality caps and then the dynamic factor, while
 * DynamicResolution::Update derives that factor from a smoothed frame time.
 */
#include "engine/render/RenderScale.h"

#include <algorithm>
#include <cmath>

namespace engine {

// A 1920 x 1080 request on a 1920 wide drawable at 2 pixels per point, capped at 1.5, gets scale
// 0.75; a short side cap of 720 then turns 810 rows into 720, so the result is 1280 x 720.
TargetSize CappedTargetSize(int requestedWidth, int requestedHeight, int drawableWidth, float pixelsPerPoint,
                            const QualityBudget& budget, float dynamicScale) {
    const float w = static_cast<float>(std::max(1, requestedWidth));
    const float h = static_cast<float>(std::max(1, requestedHeight));
    float scale = 1.0f;
    if (budget.maxPixelsPerPoint > 0.0f && drawableWidth > 0 && pixelsPerPoint > 0.0f) {
        // A request smaller than the drawable already draws fewer pixels per point.
        const float perPoint = pixelsPerPoint * w / static_cast<float>(drawableWidth);
        if (perPoint > budget.maxPixelsPerPoint) scale = budget.maxPixelsPerPoint / perPoint;
    }
    const float shortSide = std::min(w, h) * scale;
    if (budget.maxShortSide > 0 && shortSide > static_cast<float>(budget.maxShortSide))
        scale *= static_cast<float>(budget.maxShortSide) / shortSide;
    const float least = std::clamp(budget.minDynamicScale, 0.05f, 1.0f);
    if (std::isfinite(dynamicScale)) scale *= std::clamp(dynamicScale, least, 1.0f);
    // Floor, so a cap of 720 lines gives 720 and not 721.
    return {std::max(1, static_cast<int>(std::floor(w * scale + 1e-3f))),
            std::max(1, static_cast<int>(std::floor(h * scale + 1e-3f)))};
}

float DynamicResolution::Update(float frameSeconds, float budgetSeconds, float minScale) {
    // A minimum that is not finite counts as 1, which switches scaling off.
    minScale = std::clamp(std::isfinite(minScale) ? minScale : 1.0f, 0.05f, 1.0f);
    if (minScale >= 1.0f) {
        _scale = 1.0f;
        return _scale;
    }
    _scale = std::clamp(_scale, minScale, 1.0f);
    if (!(frameSeconds > 0.0f) || !(budgetSeconds > 0.0f) || !std::isfinite(frameSeconds)) return _scale;
    if (++_frames <= kWarmupFrames) return _scale;
    _average = _average > 0.0f ? _average + (frameSeconds - _average) * 0.1f : frameSeconds;
    ++_sinceChange;
    if (_average > budgetSeconds * kSlow) {
        _fineFor = 0.0f;
        // A few frames between steps, so the average shows what the last one did.
        if (_scale > minScale && _sinceChange >= 10) {
            _scale = std::max(minScale, _scale * kStep);
            _sinceChange = 0;
            // Puts the average right on the slow limit, so the frames after the step decide at
            // once whether another is needed.
            _average = budgetSeconds * kSlow;
            // The wait goes 2, 4, 8, 16 seconds and does not shrink again before Reset.
            if (_lastWasRaise) _wait = std::min(kLongestWait, _wait * 2.0f);
            _lastWasRaise = false;
        }
    } else if (_average <= budgetSeconds * kFine) {
        _fineFor += frameSeconds;
        if (_scale < 1.0f && _fineFor >= _wait) {
            _scale = std::min(1.0f, _scale / kStep);
            _fineFor = 0.0f;
            _sinceChange = 0;
            _lastWasRaise = true;
        }
    }
    return _scale;
}

}  // namespace engine
