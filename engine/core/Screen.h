#pragma once
// The surface the scene is shown on, as the front-end reports it: a process-wide value like Time, so the
// layers that lay out or project (scene cameras, user interface, renderer) read it without the platform.
#include "engine/core/Event.h"

namespace engine {

enum class SleepTimeout { NeverSleep = -1, SystemSetting = -2 };

class Screen {
public:
    static int width() { return _width; }
    static int height() { return _height; }
    static float dpi() { return _dpi; }
    // Drawable pixels per window point (the browser's device pixel ratio; 1 on most desktops).
    static float pixelsPerPoint() { return _pixelsPerPoint; }
    // The render resolution the game asked for (the window keeps its size; the scene is scaled to it).
    static void SetResolution(int width, int height, bool fullscreen = true);
    static int renderWidth() { return _renderWidth > 0 ? _renderWidth : _width; }
    static int renderHeight() { return _renderHeight > 0 ? _renderHeight : _height; }
    static int sleepTimeout() { return _sleepTimeout; }
    static void SetSleepTimeout(int timeout) { _sleepTimeout = timeout; }
    static Event<>& resolutionChanged();

    // Front-end side: the drawable size.
    static void SetSize(int width, int height);
    static void SetDpi(float dpi) { _dpi = dpi; }
    static void SetPixelsPerPoint(float ratio) { _pixelsPerPoint = ratio > 0 ? ratio : 1.0f; }
    static void ResetForNewProcess();

private:
    static inline int _width = 1280;
    static inline int _height = 720;
    static inline int _renderWidth = 0;
    static inline int _renderHeight = 0;
    static inline float _dpi = 160.0f;
    static inline float _pixelsPerPoint = 1.0f;
    static inline int _sleepTimeout = static_cast<int>(SleepTimeout::SystemSetting);
};

}  // namespace engine
