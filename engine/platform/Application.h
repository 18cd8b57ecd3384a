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
    // Nobody at the screen to close an advert or a dialog: headless, or a replay playing in a window;
    // unless the replay was recorded with someone at the screen, whose own presses close them.
    static bool isUnattended() { return (_headless || _replaying) && !_attendedReplay; }
    static void SetReplaying(bool replaying) { _replaying = replaying; }
    static void SetAttendedReplay(bool attended) { _attendedReplay = attended; }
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
    static inline bool _attendedReplay = false;
};

}  // namespace engine
