#pragma once
// Application and screen services the game sees. The runner (windowed or headless) drives pause and quit;
// the front-end reads the frame-rate and resolution settings.
#include <functional>
#include <string>

#include "engine/core/Event.h"

namespace engine {

// Opens a web address outside the game. The desktop implementation starts the system's opener directly;
// tests install a recorder.
class IUrlOpener {
public:
    virtual ~IUrlOpener() = default;
    virtual bool Open(const std::string& url) = 0;
};

class Application {
public:
    // -1: the platform's default (vsync, or 60 headless).
    static int targetFrameRate() { return _targetFrameRate; }
    static void SetTargetFrameRate(int fps) { _targetFrameRate = fps; }
    static bool isQuitting() { return _quitting; }
    static bool isPaused() { return _paused; }
    static bool isHeadless() { return _headless; }
    static void SetHeadless(bool headless) { _headless = headless; }
    // Nobody at the screen to close an advert or a dialog: headless, or a replay playing in a window.
    static bool isUnattended() { return _headless || _replaying; }
    static void SetReplaying(bool replaying) { _replaying = replaying; }
    static const std::string& persistentDataPath();

    // Asks the runner to end the loop in an orderly way (OnApplicationQuit, store flushed).
    static void Quit();
    static bool quitRequested() { return _quitRequested; }

    // Only http, https and mailto addresses; anything else is refused with a warning. Headless, with no
    // opener installed, the address is only logged.
    static bool OpenURL(const std::string& url);
    static void SetUrlOpener(IUrlOpener* opener);  // nullptr = the platform's opener
    static bool IsOpenableUrl(const std::string& url);

    // Raised once when quitting begins, before OnApplicationQuit reaches the components.
    static Event<>& quitting();
    static Event<bool>& focusChanged();

    // Runner-side.
    static void SetPaused(bool paused) { _paused = paused; }
    static void BeginQuitting() { _quitting = true; }
    static void ResetForNewProcess();

private:
    static inline int _targetFrameRate = -1;
    static inline bool _quitting = false;
    static inline bool _quitRequested = false;
    static inline bool _paused = false;
    static inline bool _headless = true;
    static inline bool _replaying = false;
};

enum class SleepTimeout { NeverSleep = -1, SystemSetting = -2 };

class Screen {
public:
    static int width() { return _width; }
    static int height() { return _height; }
    static float dpi() { return _dpi; }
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
    static void ResetForNewProcess();

private:
    static inline int _width = 1280;
    static inline int _height = 720;
    static inline int _renderWidth = 0;
    static inline int _renderHeight = 0;
    static inline float _dpi = 160.0f;
    static inline int _sleepTimeout = static_cast<int>(SleepTimeout::SystemSetting);
};

}  // namespace engine
