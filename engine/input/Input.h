#pragma once
// Keys, virtual buttons and pointers (mouse buttons and touches) as the game polls them.
//
// Feeding. The platform layer (SDL) or a replay calls InputFeed at any time; the events queue up and are
// applied together once per engine frame by InputFeed::Apply(), which the scene's InputModule (and its
// EventSystem) run at frame step 1, after the runner's platformEventPump. So events fed before a frame or
// inside its pump belong to that frame, and the "this frame" flags last exactly one frame. Apply is
// idempotent within a frame. Reads between frames see the last settled frame.
//
// Pointers. Positions are pixels with the origin at the bottom-left corner of the window and y up (the
// platform flips SDL's top-left origin). Every touch is its own pointer with the platform's finger id
// (>= 0). Each mouse button is a pointer of its own with a negative id (MousePointerId), so a right drag
// and a left click can overlap; the left button is the primary pointer.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

// clang-format off
enum class KeyCode : uint8_t {
    None,
    Space, Return, Escape, Tab, Backspace,
    LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
    Up, Down, Left, Right,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Count
};
// clang-format on

// "Space", "W", "F1"... for replay files; None for an unknown name.
const char* KeyCodeName(KeyCode key);
KeyCode KeyCodeFromName(std::string_view name);

enum class PointerButton : uint8_t { Primary, Secondary, Middle };

struct PointerState {
    int id = 0;
    Vector2 position{0.0f};       // pixels, origin bottom-left
    Vector2 pressPosition{0.0f};  // where the current (or last) press began
    PointerButton button = PointerButton::Primary;
    bool down = false;
    bool pressedThisFrame = false;
    bool releasedThisFrame = false;
    bool isTouch() const { return id >= 0; }
};

// One fed event, as queued and as applied. A replay journal is a list of these with their frame times.
struct InputEvent {
    enum class Type : uint8_t { KeyDown, KeyUp, PointerDown, PointerMove, PointerUp, MouseMove };
    Type type = Type::KeyDown;
    KeyCode key = KeyCode::None;
    int pointerId = 0;
    Vector2 position{0.0f};
    PointerButton button = PointerButton::Primary;
};

class Input {
public:
    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);

    // Virtual buttons: held while any bound key is held; down/up in the frame the first key goes down or the
    // last key goes up. "Jump" is bound to Space. An unknown name reads false and warns once.
    static bool GetButton(std::string_view name);
    static bool GetButtonDown(std::string_view name);
    static bool GetButtonUp(std::string_view name);
    // Binds (or rebinds) a virtual button.
    static void SetButtonKeys(std::string_view name, std::vector<KeyCode> keys);

    // Pointers pressed now, plus those released this frame (with down false). Order: order of press.
    static int pointerCount();
    static const PointerState& GetPointer(int index);
    static const PointerState* FindPointer(int id);
    // The touch pointers among them (ids >= 0).
    static int touchCount();
    static const PointerState& GetTouch(int index);
    // Last known mouse position, pressed or not.
    static Vector2 mousePosition();
    static bool GetMouseButton(PointerButton button);

    static constexpr int MousePointerId(PointerButton button) { return -1 - static_cast<int>(button); }

    // Off: while one touch is down, further touches are ignored until it is released. On by default.
    static inline bool multiTouchEnabled = true;
};

class InputFeed {
public:
    static void KeyDown(KeyCode key);
    static void KeyUp(KeyCode key);
    // Touches (id >= 0) or any pointer id the platform chooses.
    static void PointerDown(int id, Vector2 position, PointerButton button = PointerButton::Primary);
    static void PointerMove(int id, Vector2 position);
    static void PointerUp(int id, Vector2 position);
    // The mouse: each button becomes the pointer MousePointerId(button); a move moves every held button.
    static void MouseDown(PointerButton button, Vector2 position);
    static void MouseUp(PointerButton button, Vector2 position);
    static void MouseMove(Vector2 position);
    static void Push(const InputEvent& event);
    // Focus lost: every held key and pointer is released (queued like any other event).
    static void ReleaseAll();

    // Settles this frame's input: clears the "this frame" flags, drops pointers released last frame and
    // applies the queue in order. Runs once per engine frame; later calls in the same frame do nothing.
    static void Apply();
    // The events Apply accepted this frame, in order (ignored ones, like an extra touch with multi-touch
    // off, are left out). The event system dispatches these; a recorder can journal them.
    static const std::vector<InputEvent>& FrameEvents();
    static size_t PendingCount();

    // Back to a fresh process: nothing held, nothing queued, default bindings (also via ProcessState).
    static void Reset();
};

}  // namespace engine
