#pragma once
// How many pixels the scene is drawn with. The game asks for a resolution (Screen::SetResolution, else the
// drawable size); the quality budget caps it in pixels per window point and on the shorter side, and
// dynamic resolution shrinks it further while frames run long. The window shows the result scaled up.
#include "engine/core/QualitySettings.h"

namespace engine {

struct TargetSize {
    int width = 1, height = 1;
    bool operator==(const TargetSize&) const = default;
};

// requested: the game's render resolution in drawable pixels; drawableWidth: the window's drawable width;
// pixelsPerPoint: drawable pixels per window point; dynamicScale: DynamicResolution's factor.
TargetSize CappedTargetSize(int requestedWidth, int requestedHeight, int drawableWidth, float pixelsPerPoint,
                            const QualityBudget& budget, float dynamicScale);

// Lowers the scale step by step while the frame time stays above the budget, and raises it again after a
// while of frames within it. A raise that makes frames long again is dropped at once, and the next raise
// waits twice as long, so the scale settles instead of see-sawing.
class DynamicResolution {
public:
    static constexpr int kWarmupFrames = 30;   // start-up frames (loading, first uploads) say nothing
    static constexpr float kStep = 0.85f;      // each change multiplies or divides the scale by this
    static constexpr float kSlow = 1.25f;      // frames longer than budget * kSlow run long
    static constexpr float kFine = 1.1f;       // frames within budget * kFine leave room
    static constexpr float kFirstWait = 2.0f;  // seconds of fine frames before the first raise
    static constexpr float kLongestWait = 16.0f;

    // One frame's length (seconds); returns the scale for the next frame, in [minScale, 1]. Frames of zero
    // length (a clock that does not move) and a budget of zero change nothing.
    float Update(float frameSeconds, float budgetSeconds, float minScale);
    float scale() const { return _scale; }
    void Reset() { *this = DynamicResolution(); }

private:
    float _scale = 1.0f;
    float _average = 0.0f;  // smoothed frame time
    int _frames = 0;
    int _sinceChange = 0;
    float _fineFor = 0.0f;  // seconds of fine frames since the last change
    float _wait = kFirstWait;
    bool _lastWasRaise = false;
};

}  // namespace engine
