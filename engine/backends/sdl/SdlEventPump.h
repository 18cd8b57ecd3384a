#pragma once
// Turns SDL's events into the engine's: touches, mouse buttons and keys into InputFeed; minimise, focus and
// the phone's background/foreground into Runtime pause; window close and quit into an orderly quit.
//
// Pointer positions are drawable pixels with the origin at the bottom-left. Every finger is its own pointer
// (small ids from 0, reused once lifted). SDL's synthetic mouse-from-touch and touch-from-mouse events are
// dropped so that no press counts twice. On a desktop W/A/S/D and the arrow keys steer every on-screen
// stick (the stick itself prefers a thumb that holds it).
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

union SDL_Event;

namespace engine {

class Runtime;

class SdlEventPump {
public:
    explicit SdlEventPump(Runtime& runtime) : _runtime(runtime) {}

    // The window's size in screen units and its drawable size in pixels (mouse events come in the former).
    void SetViewport(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight);

    // Drains SDL's queue, then applies the pause state that results.
    void Pump();
    // One event (Pump calls it for each; the pause state is applied by Pump or by ApplyPause).
    void Handle(const SDL_Event& event);
    void ApplyPause();

    bool quitRequested() const { return _quit; }
    // The direction the held W/A/S/D and arrow keys point (x right, y up), length 0 or 1.
    Vector2 keyboardDirection() const;
    // Minimised or hidden: nothing needs drawing.
    bool minimized() const { return _minimized; }
    bool focused() const { return _focused; }

    // The in-game pause menu (Escape): while it is open the game is paused and presses go to the menu.
    bool menuOpen() const { return _menuOpen; }
    void SetMenuOpen(bool open) { _menuOpen = open; }
    // Presses made while the menu was open, in pixels (origin bottom-left), oldest first.
    std::vector<Vector2> TakeMenuPresses();
    // A pause held from elsewhere (a replay's pause lines), kept alongside the window's own reasons.
    void SetHeldPaused(bool held) { _heldPaused = held; }
    // The page is hidden (another tab, the phone's home screen): the browser says so outside SDL's events.
    void SetPageHidden(bool hidden) { _pageHidden = hidden; }
    // True once after the page's graphics context came back from being lost (a browser drops it under
    // memory pressure or after a GPU reset): everything on the GPU must be made again.
    static bool TakeGraphicsRestored();

private:
    Vector2 MousePixel(int x, int y) const;
    Vector2 TouchPixel(float x, float y) const;
    int PointerIdFor(int64_t touch, int64_t finger, bool create);
    void ReleaseFinger(int64_t touch, int64_t finger);
    void HandleWindowEvent(const SDL_Event& event);
    void SteerSticks();

    struct Finger {
        int64_t touch, finger;
        int id;
    };

    Runtime& _runtime;
    int _windowWidth = 1, _windowHeight = 1, _drawableWidth = 1, _drawableHeight = 1;
    std::vector<Finger> _fingers;
    std::vector<Vector2> _menuPresses;
    uint8_t _arrows = 0;  // bits: up, down, left, right
    Vector2 _steered{0.0f};
    bool _quit = false;
    bool _minimized = false;
    bool _focused = true;
    bool _background = false;
    bool _menuOpen = false;
    bool _heldPaused = false;
    bool _pageHidden = false;
};

}  // namespace engine
