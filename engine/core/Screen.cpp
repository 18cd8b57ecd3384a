/*
 * Updates the process-wide screen values, ignoring sizes that are not positive.
 */
#include "engine/core/Screen.h"

namespace engine {

void Screen::SetResolution(int width, int height, bool) {
    if (width <= 0 || height <= 0) return;
    _renderWidth = width;
    _renderHeight = height;
    // Raised after both sizes are stored, so a listener reads the new pair; setting the same size
    // again raises it too.
    resolutionChanged().Raise();
}

void Screen::SetSize(int width, int height) {
    if (width > 0) _width = width;
    if (height > 0) _height = height;
}

Event<>& Screen::resolutionChanged() {
    static Event<> e;
    return e;
}

void Screen::ResetForNewProcess() {
    // Zero makes the render size follow the drawable size again.
    _renderWidth = 0;
    _renderHeight = 0;
    _sleepTimeout = static_cast<int>(SleepTimeout::SystemSetting);
}

}  // namespace engine
