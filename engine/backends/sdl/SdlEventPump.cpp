/*
 * Translates SDL events into engine input, pause and quit state, once per Pump. Handle decodes
 * each queued event: keys update both the input feed and a bitmask of held directions, while
 * presses go to the feed or, with the menu open, to a list for the menu. Once the queue is empty,
 * the separate pause flags are combined into one runtime state and the held directions are pushed
 * to the scene's sticks. Pointer conversion uses the sizes last given to SetViewport, so that call
 * has to follow every resize.
 */
#include "engine/backends/sdl/SdlEventPump.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <utility>

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

#include "engine/input/Input.h"
#include "engine/platform/Application.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Joystick.h"

namespace {
// Lives outside the class because the page's callback is a plain C function with no pump to reach.
bool graphicsRestored = false;
}  // namespace

#if defined(__EMSCRIPTEN__)
// Called by the page when the canvas's WebGL context is restored.
extern "C" EMSCRIPTEN_KEEPALIVE void zorb_graphics_restored() {
    graphicsRestored = true;
}
#endif

namespace engine {

// Reads and clears in one step, so several restores between two calls are reported as one.
bool SdlEventPump::TakeGraphicsRestored() {
    return std::exchange(graphicsRestored, false);
}

namespace {

// Scancodes, not key symbols: W/A/S/D stay where the fingers expect them on any keyboard layout.
KeyCode KeyFor(SDL_Scancode sc) {
    // The three range mappings need the KeyCode values to be consecutive, as SDL's scancodes are:
    // SDL_SCANCODE_C is A + 2, so it becomes KeyCode::A + 2.
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (sc - SDL_SCANCODE_A));
    // SDL places 0 after 9, so 0 can't join this range and is handled in the switch.
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha1) + (sc - SDL_SCANCODE_1));
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (sc - SDL_SCANCODE_F1));
    switch (sc) {
        case SDL_SCANCODE_0:
            return KeyCode::Alpha0;
        case SDL_SCANCODE_SPACE:
            return KeyCode::Space;
        case SDL_SCANCODE_RETURN:
            return KeyCode::Return;
        case SDL_SCANCODE_KP_ENTER:
            return KeyCode::Return;
        case SDL_SCANCODE_ESCAPE:
            return KeyCode::Escape;
        case SDL_SCANCODE_TAB:
            return KeyCode::Tab;
        case SDL_SCANCODE_BACKSPACE:
            return KeyCode::Backspace;
        case SDL_SCANCODE_LSHIFT:
            return KeyCode::LeftShift;
        case SDL_SCANCODE_RSHIFT:
            return KeyCode::RightShift;
        case SDL_SCANCODE_LCTRL:
            return KeyCode::LeftControl;
        case SDL_SCANCODE_RCTRL:
            return KeyCode::RightControl;
        case SDL_SCANCODE_LALT:
            return KeyCode::LeftAlt;
        case SDL_SCANCODE_RALT:
            return KeyCode::RightAlt;
        case SDL_SCANCODE_UP:
            return KeyCode::Up;
        case SDL_SCANCODE_DOWN:
            return KeyCode::Down;
        case SDL_SCANCODE_LEFT:
            return KeyCode::Left;
        case SDL_SCANCODE_RIGHT:
            return KeyCode::Right;
        // Android's back button arrives as AC Back; it means what Escape means.
        case SDL_SCANCODE_AC_BACK:
            return KeyCode::Escape;
        default:
            return KeyCode::None;
    }
}

constexpr uint8_t kUp = 1, kDown = 2, kLeft = 4, kRight = 8;

// Keys that don't steer give 0, which leaves the mask unchanged whether the caller sets or clears
// bits with it.
uint8_t ArrowFor(KeyCode key) {
    switch (key) {
        case KeyCode::W:
        case KeyCode::Up:
            return kUp;
        case KeyCode::S:
        case KeyCode::Down:
            return kDown;
        case KeyCode::A:
        case KeyCode::Left:
            return kLeft;
        case KeyCode::D:
        case KeyCode::Right:
            return kRight;
        default:
            return 0;
    }
}

// Writes out only when it returns true; the caller must drop the event otherwise.
bool ButtonFor(Uint8 sdlButton, PointerButton& out) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT:
            out = PointerButton::Primary;
            return true;
        case SDL_BUTTON_RIGHT:
            out = PointerButton::Secondary;
            return true;
        case SDL_BUTTON_MIDDLE:
            out = PointerButton::Middle;
            return true;
        default:
            return false;
    }
}

}  // namespace

// Sizes are held to at least 1 because MousePixel divides by the window's width and height.
void SdlEventPump::SetViewport(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight) {
    _windowWidth = std::max(1, windowWidth);
    _windowHeight = std::max(1, windowHeight);
    _drawableWidth = std::max(1, drawableWidth);
    _drawableHeight = std::max(1, drawableHeight);
}

// With a 640x360 window and a 1280x720 drawable both scales are 2: the top-left position (0, 0)
// becomes (1, 719), and the bottom row, y = 359, becomes 1.
Vector2 SdlEventPump::MousePixel(int x, int y) const {
    // SDL counts rows from the top in window units; the centre of the pixel under the cursor, y up.
    float sx = static_cast<float>(_drawableWidth) / static_cast<float>(_windowWidth);
    float sy = static_cast<float>(_drawableHeight) / static_cast<float>(_windowHeight);
    return {(static_cast<float>(x) + 0.5f) * sx, (static_cast<float>(_windowHeight - y) - 0.5f) * sy};
}

// SDL gives touches as fractions of the window, so no window size is needed: x = 0.25 on a
// 1280-pixel drawable is 320, and y = 0, the top, becomes the full height.
Vector2 SdlEventPump::TouchPixel(float x, float y) const {
    return {x * static_cast<float>(_drawableWidth), (1.0f - y) * static_cast<float>(_drawableHeight)};
}

// A finger is matched on device and finger id together. Without create, an unknown finger gives -1
// and nothing is stored. With ids 0, 1 and 2 in use, lifting 1 makes the next new finger 1 again.
int SdlEventPump::PointerIdFor(int64_t touch, int64_t finger, bool create) {
    for (auto& f : _fingers)
        if (f.touch == touch && f.finger == finger) return f.id;
    if (!create) return -1;
    // The lowest id no finger holds, so ids stay small and a lifted finger's id comes back.
    int id = 0;
    while (std::any_of(_fingers.begin(), _fingers.end(), [id](const Finger& f) { return f.id == id; })) ++id;
    _fingers.push_back({touch, finger, id});
    return id;
}

void SdlEventPump::ReleaseFinger(int64_t touch, int64_t finger) {
    std::erase_if(_fingers, [&](const Finger& f) { return f.touch == touch && f.finger == finger; });
}

// The swap empties the stored list, so each press is handed out once.
std::vector<Vector2> SdlEventPump::TakeMenuPresses() {
    std::vector<Vector2> out;
    out.swap(_menuPresses);
    return out;
}

void SdlEventPump::Pump() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) Handle(event);
    // Applied after the whole queue, so focus lost and regained within one batch doesn't pause the
    // game.
    ApplyPause();
    SteerSticks();
}

// Opposite keys cancel out, and a diagonal is no faster than a straight line: right and up give
// (1, 1), normalised to about (0.71, 0.71).
Vector2 SdlEventPump::keyboardDirection() const {
    Vector2 d(((_arrows & kRight) ? 1.0f : 0.0f) - ((_arrows & kLeft) ? 1.0f : 0.0f),
              ((_arrows & kUp) ? 1.0f : 0.0f) - ((_arrows & kDown) ? 1.0f : 0.0f));
    return math::Normalized(d);
}

void SdlEventPump::SteerSticks() {
    Scene* scene = _runtime.scene();
    if (!scene) return;
    Vector2 d = keyboardDirection();
    // Only changes are pushed, so a stick steered some other way (a replay) is left alone while no key is
    // held; a held direction is pushed every frame, so a stick that appears meanwhile gets it too.
    if (d == _steered && d == Vector2(0.0f)) return;
    // Remembering the last push gives a released key one final zero: d is zero but _steered is
    // not, so the sticks are centred once, and the next frame returns early.
    _steered = d;
    for (Joystick* stick : scene->FindObjectsOfType<Joystick>()) stick->SetKeyboardDirection(d);
}

void SdlEventPump::ApplyPause() {
    // Each reason has its own flag, so ending one can't resume the game while another still holds.
    _runtime.SetPaused(_minimized || !_focused || _background || _menuOpen || _heldPaused || _pageHidden);
}

void SdlEventPump::HandleWindowEvent(const SDL_Event& event) {
    switch (event.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            _minimized = true;
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_MAXIMIZED:
            _minimized = false;
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // A repeated loss or gain is ignored, so listeners hear only real changes.
            if (!_focused) break;
            _focused = false;
            // Whatever was held when focus went stays held otherwise: nothing hears its release.
            InputFeed::ReleaseAll();
            // Fingers still on the glass become unknown here, so their later moves and lifts are
            // ignored until they press again.
            _fingers.clear();
            _arrows = 0;
            Application::focusChanged().Raise(false);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            if (_focused) break;
            _focused = true;
            Application::focusChanged().Raise(true);
            break;
        case SDL_WINDOWEVENT_CLOSE:
            _quit = true;
            break;
        default:
            break;
    }
}

void SdlEventPump::Handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
        case SDL_APP_TERMINATING:
            _quit = true;
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            _background = true;
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            _background = false;
            break;
        case SDL_WINDOWEVENT:
            HandleWindowEvent(event);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Without this, holding Escape would flip the menu open and shut.
            if (event.key.repeat) break;
            KeyCode key = KeyFor(event.key.keysym.scancode);
            if (key == KeyCode::None) break;
            if (event.type == SDL_KEYDOWN) {
                _arrows |= ArrowFor(key);
                InputFeed::KeyDown(key);
                if (key == KeyCode::Escape) _menuOpen = !_menuOpen;
            } else {
                _arrows &= static_cast<uint8_t>(~ArrowFor(key));
                InputFeed::KeyUp(key);
            }
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (event.button.which == SDL_TOUCH_MOUSEID) break;
            PointerButton button;
            if (!ButtonFor(event.button.button, button)) break;
            Vector2 p = MousePixel(event.button.x, event.button.y);
            if (event.type == SDL_MOUSEBUTTONDOWN) {
                // Only presses are diverted. Releases below still reach the feed, so a button held
                // while the menu opened is let go properly.
                if (_menuOpen) {
                    if (button == PointerButton::Primary) _menuPresses.push_back(p);
                    break;
                }
                InputFeed::MouseDown(button, p);
            } else {
                InputFeed::MouseUp(button, p);
            }
            break;
        }
        case SDL_MOUSEMOTION:
            if (event.motion.which == SDL_TOUCH_MOUSEID) break;
            InputFeed::MouseMove(MousePixel(event.motion.x, event.motion.y));
            break;
        case SDL_FINGERDOWN: {
            if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
            Vector2 p = TouchPixel(event.tfinger.x, event.tfinger.y);
            // A menu touch gets no pointer id, so its later motion and lift find none and are
            // dropped.
            if (_menuOpen) {
                _menuPresses.push_back(p);
                break;
            }
            int id = PointerIdFor(event.tfinger.touchId, event.tfinger.fingerId, true);
            InputFeed::PointerDown(id, p);
            break;
        }
        case SDL_FINGERMOTION: {
            if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
            int id = PointerIdFor(event.tfinger.touchId, event.tfinger.fingerId, false);
            if (id >= 0) InputFeed::PointerMove(id, TouchPixel(event.tfinger.x, event.tfinger.y));
            break;
        }
        case SDL_FINGERUP: {
            if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
            int id = PointerIdFor(event.tfinger.touchId, event.tfinger.fingerId, false);
            if (id < 0) break;
            // The feed hears the lift before the id becomes free for another finger.
            InputFeed::PointerUp(id, TouchPixel(event.tfinger.x, event.tfinger.y));
            ReleaseFinger(event.tfinger.touchId, event.tfinger.fingerId);
            break;
        }
        default:
            break;
    }
}

}  // namespace engine
