/*
 * Turns queued key, mouse and touch events into per-frame state that game code polls. Feed calls
 * append to a queue in one process-wide state; the first settle of a frame clears the previous
 * edge flags, replays the queue in order and records the accepted events, and later settles in
 * that frame do nothing. A read made inside a scene hook settles first; elsewhere it returns what
 * the last settle left. Virtual buttons keep no state and are worked out from their keys' flags at
 * each read.
 */
#include "engine/input/Input.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/ProcessState.h"
#include "engine/core/Time.h"
#include "engine/input/InputModule.h"

namespace engine {
namespace {

constexpr size_t kKeyCount = static_cast<size_t>(KeyCode::Count);
// Bits of one key's flag byte. A tap that goes down and up within one frame ends as kDown | kUp (1
// | 2 = 3, then (3 & ~1) | 4 = 6), so both edges show although the key no longer reads as held.
constexpr uint8_t kHeld = 1, kDown = 2, kUp = 4;

// Indexed by KeyCode, so the order must match the enum. A code added there without a name here
// leaves a null pointer, which the name lookup can't compare.
const char* const kKeyNames[kKeyCount] = {
    "None",      "Space",     "Return",     "Escape",      "Tab",
    "Backspace", "LeftShift", "RightShift", "LeftControl", "RightControl",
    "LeftAlt",   "RightAlt",  "Up",         "Down",        "Left",
    "Right",     "A",         "B",          "C",           "D",
    "E",         "F",         "G",          "H",           "I",
    "J",         "K",         "L",          "M",           "N",
    "O",         "P",         "Q",          "R",           "S",
    "T",         "U",         "V",          "W",           "X",
    "Y",         "Z",         "Alpha0",     "Alpha1",      "Alpha2",
    "Alpha3",    "Alpha4",    "Alpha5",     "Alpha6",      "Alpha7",
    "Alpha8",    "Alpha9",    "F1",         "F2",          "F3",
    "F4",        "F5",        "F6",         "F7",          "F8",
    "F9",        "F10",       "F11",        "F12"};

struct VirtualButton {
    std::string name;
    std::vector<KeyCode> keys;
};

struct InputState {
    std::array<uint8_t, kKeyCount> keys{};
    std::vector<PointerState> pointers;
    std::vector<InputEvent> queue, applied;
    std::vector<VirtualButton> buttons;
    std::vector<std::string> warnedButtons;
    Vector2 mouse{0.0f};
    // Frame of the last settle; -1 stands for none, so Apply after a Clear runs again even in the
    // same frame.
    int appliedFrame = -1;

    InputState() {
        // Enough for ten fingers and three mouse buttons; the queues keep their capacity between frames.
        pointers.reserve(16);
        queue.reserve(64);
        applied.reserve(64);
        SetDefaults();
        ProcessState::Register("Input", [this] { Clear(); });
    }

    void SetDefaults() {
        buttons.clear();
        buttons.push_back({"Jump", {KeyCode::Space}});
        buttons.push_back({"Submit", {KeyCode::Return}});
        buttons.push_back({"Cancel", {KeyCode::Escape}});
    }

    void Clear() {
        keys.fill(0);
        pointers.clear();
        queue.clear();
        applied.clear();
        warnedButtons.clear();
        mouse = Vector2(0.0f);
        appliedFrame = -1;
        Input::multiTouchEnabled = true;
        SetDefaults();
    }

    // The result points into the pointer list, so it must not be kept past a push or the next
    // Apply.
    PointerState* Find(int id) {
        for (auto& p : pointers)
            if (p.id == id) return &p;
        return nullptr;
    }

    bool AnyTouchDown() const {
        for (auto& p : pointers)
            if (p.isTouch() && p.down) return true;
        return false;
    }

    // An early return refuses the event: it changes nothing and is not recorded, while a break
    // goes on to the recording at the end. MouseMove is the exception, returning after it has
    // recorded its own moves.
    void ApplyEvent(const InputEvent& e) {
        switch (e.type) {
            case InputEvent::Type::KeyDown: {
                if (e.key == KeyCode::None || e.key >= KeyCode::Count) return;
                uint8_t& k = keys[static_cast<size_t>(e.key)];
                if (k & kHeld) return;  // key repeat
                k |= kHeld | kDown;
                break;
            }
            case InputEvent::Type::KeyUp: {
                if (e.key == KeyCode::None || e.key >= KeyCode::Count) return;
                uint8_t& k = keys[static_cast<size_t>(e.key)];
                if (!(k & kHeld)) return;
                k = static_cast<uint8_t>((k & ~kHeld) | kUp);
                break;
            }
            case InputEvent::Type::PointerDown: {
                PointerState* p = Find(e.pointerId);
                if (p && p->down) return;  // a second down without an up: keep the first press
                // Only touches are limited; mouse buttons have negative ids and may overlap a
                // touch. The refused finger is never marked down, so its later moves and up are
                // refused as well.
                if (e.pointerId >= 0 && !Input::multiTouchEnabled && AnyTouchDown()) return;
                // An entry released earlier in this frame is still listed, so a quick second press
                // reuses it and keeps its released flag.
                if (!p) {
                    pointers.push_back({});
                    p = &pointers.back();
                    p->id = e.pointerId;
                }
                p->position = p->pressPosition = e.position;
                p->button = e.button;
                p->down = true;
                p->pressedThisFrame = true;
                if (e.pointerId < 0) mouse = e.position;
                break;
            }
            case InputEvent::Type::PointerMove: {
                PointerState* p = Find(e.pointerId);
                if (!p || !p->down) return;
                p->position = e.position;
                if (e.pointerId < 0) mouse = e.position;
                break;
            }
            case InputEvent::Type::PointerUp: {
                PointerState* p = Find(e.pointerId);
                if (!p || !p->down) return;
                p->position = e.position;
                p->down = false;
                p->releasedThisFrame = true;
                if (e.pointerId < 0) mouse = e.position;
                break;
            }
            case InputEvent::Type::MouseMove: {
                mouse = e.position;
                // Becomes one move per held mouse button, which is what the event system dispatches.
                for (auto& p : pointers) {
                    if (p.isTouch() || !p.down) continue;
                    p.position = e.position;
                    InputEvent move;
                    move.type = InputEvent::Type::PointerMove;
                    move.pointerId = p.id;
                    move.position = e.position;
                    move.button = p.button;
                    applied.push_back(move);
                }
                return;
            }
        }
        InputEvent accepted = e;
        // PointerMove and PointerUp feed no button, so the one remembered from the press is filled
        // in: a right drag is recorded as Secondary, not the default Primary. Find can't return
        // null here, since the cases above refuse an unknown pointer and an up leaves its entry in
        // place.
        if (e.type == InputEvent::Type::PointerMove || e.type == InputEvent::Type::PointerUp)
            accepted.button = Find(e.pointerId)->button;
        applied.push_back(accepted);
    }

    void Apply() {
        int frame = Time::frameCount();
        if (frame == appliedFrame) return;
        appliedFrame = frame;
        // Held carries over into the new frame, the down and up edges do not. This must come
        // before the queue is applied, or the new edges would be wiped.
        for (auto& k : keys) k &= kHeld;
        // A released pointer stays listed with down false until the settle after its release, so
        // readers get one frame to see it.
        std::erase_if(pointers, [](const PointerState& p) { return !p.down; });
        for (auto& p : pointers) p.pressedThisFrame = p.releasedThisFrame = false;
        applied.clear();
        for (size_t i = 0; i < queue.size(); ++i) ApplyEvent(queue[i]);
        queue.clear();
    }

    const VirtualButton* FindButton(std::string_view name) {
        for (auto& b : buttons)
            if (b.name == name) return &b;
        if (std::find(warnedButtons.begin(), warnedButtons.end(), name) == warnedButtons.end()) {
            warnedButtons.emplace_back(name);
            Log::Warning("Input: no virtual button named \"" + std::string(name) + "\"");
        }
        return nullptr;
    }
};

InputState& State() {
    static InputState state;
    return state;
}

// A read from a hook settles the frame if nothing has yet (the scene had no InputModule at step 1) and
// makes sure it has one from now on. Reads between frames (tests, recorders) see the last settled frame.
InputState& Settled() {
    InputState& s = State();
    if (Scene::CurrentHook()) {
        if (Scene* scene = Scene::Active()) scene->GetModule<InputModule>();
        s.Apply();
    }
    return s;
}

// The range check guards the array index. None is in range but reads 0, since ApplyEvent never
// sets its flags.
uint8_t KeyFlags(KeyCode key) {
    if (key >= KeyCode::Count) return 0;
    return Settled().keys[static_cast<size_t>(key)];
}

template <typename Pred>
bool AnyKey(std::string_view button, Pred pred) {
    const VirtualButton* b = Settled().FindButton(button);
    if (!b) return false;
    for (KeyCode k : b->keys)
        if (pred(KeyFlags(k))) return true;
    return false;
}

// Returned for an index out of range. It has id 0 and down false, and isTouch() is true for it, so
// go by the count rather than the id.
const PointerState kNoPointer{};

}  // namespace

const char* KeyCodeName(KeyCode key) {
    size_t i = static_cast<size_t>(key);
    return i < kKeyCount ? kKeyNames[i] : "None";
}

KeyCode KeyCodeFromName(std::string_view name) {
    for (size_t i = 1; i < kKeyCount; ++i)
        if (name == kKeyNames[i]) return static_cast<KeyCode>(i);
    return KeyCode::None;
}

bool Input::GetKey(KeyCode key) {
    return KeyFlags(key) & kHeld;
}
bool Input::GetKeyDown(KeyCode key) {
    return KeyFlags(key) & kDown;
}
bool Input::GetKeyUp(KeyCode key) {
    return KeyFlags(key) & kUp;
}

bool Input::GetButton(std::string_view name) {
    return AnyKey(name, [](uint8_t f) { return (f & kHeld) != 0; });
}

bool Input::GetButtonDown(std::string_view name) {
    // Down when a key went down this frame and no other bound key was already held before it.
    const VirtualButton* b = Settled().FindButton(name);
    if (!b) return false;
    bool wentDown = false, heldBefore = false;
    // With two keys bound, one held since an earlier frame has flags 1 and one pressed now has 3:
    // wentDown and heldBefore are both set, so the button does not go down again. If both were
    // pressed this frame, both have 3 and it does.
    for (KeyCode k : b->keys) {
        uint8_t f = KeyFlags(k);
        if (f & kDown)
            wentDown = true;
        else if (f & kHeld)
            heldBefore = true;
    }
    return wentDown && !heldBefore;
}

bool Input::GetButtonUp(std::string_view name) {
    const VirtualButton* b = Settled().FindButton(name);
    if (!b) return false;
    bool wentUp = false, stillHeld = false;
    for (KeyCode k : b->keys) {
        uint8_t f = KeyFlags(k);
        if (f & kUp) wentUp = true;
        if (f & kHeld) stillHeld = true;
    }
    return wentUp && !stillHeld;
}

// Works on State() without settling, since bindings don't depend on the frame. The new keys count
// from the next read, with whatever flags they already have.
void Input::SetButtonKeys(std::string_view name, std::vector<KeyCode> keys) {
    auto& s = State();
    for (auto& b : s.buttons) {
        if (b.name == name) {
            b.keys = std::move(keys);
            return;
        }
    }
    s.buttons.push_back({std::string(name), std::move(keys)});
}

int Input::pointerCount() {
    return static_cast<int>(Settled().pointers.size());
}

// The reference is into the pointer list and is only good until the next settle.
const PointerState& Input::GetPointer(int index) {
    auto& p = Settled().pointers;
    if (index < 0 || index >= static_cast<int>(p.size())) return kNoPointer;
    return p[static_cast<size_t>(index)];
}

const PointerState* Input::FindPointer(int id) {
    return Settled().Find(id);
}

int Input::touchCount() {
    int n = 0;
    for (auto& p : Settled().pointers) n += p.isTouch();
    return n;
}

const PointerState& Input::GetTouch(int index) {
    // index counts down over touches alone, as && skips the decrement for mouse entries. With
    // pointers -1, 5 and 7, GetTouch(1) passes 5 (index becomes 0) and returns 7. A negative index
    // runs to the end and gets kNoPointer.
    for (auto& p : Settled().pointers)
        if (p.isTouch() && index-- == 0) return p;
    return kNoPointer;
}

Vector2 Input::mousePosition() {
    return Settled().mouse;
}

// The entry found may be one released this frame, so down has to be checked too.
bool Input::GetMouseButton(PointerButton button) {
    const PointerState* p = Settled().Find(MousePointerId(button));
    return p && p->down;
}

// Only queues; an event pushed after this frame has settled waits for the next frame's Apply.
void InputFeed::Push(const InputEvent& event) {
    State().queue.push_back(event);
}

void InputFeed::KeyDown(KeyCode key) {
    InputEvent e;
    e.type = InputEvent::Type::KeyDown;
    e.key = key;
    Push(e);
}

void InputFeed::KeyUp(KeyCode key) {
    InputEvent e;
    e.type = InputEvent::Type::KeyUp;
    e.key = key;
    Push(e);
}

void InputFeed::PointerDown(int id, Vector2 position, PointerButton button) {
    InputEvent e;
    e.type = InputEvent::Type::PointerDown;
    e.pointerId = id;
    e.position = position;
    e.button = button;
    Push(e);
}

void InputFeed::PointerMove(int id, Vector2 position) {
    InputEvent e;
    e.type = InputEvent::Type::PointerMove;
    e.pointerId = id;
    e.position = position;
    Push(e);
}

void InputFeed::PointerUp(int id, Vector2 position) {
    InputEvent e;
    e.type = InputEvent::Type::PointerUp;
    e.pointerId = id;
    e.position = position;
    Push(e);
}

void InputFeed::MouseDown(PointerButton button, Vector2 position) {
    PointerDown(Input::MousePointerId(button), position, button);
}

void InputFeed::MouseUp(PointerButton button, Vector2 position) {
    PointerUp(Input::MousePointerId(button), position);
}

void InputFeed::MouseMove(Vector2 position) {
    InputEvent e;
    e.type = InputEvent::Type::MouseMove;
    e.position = position;
    Push(e);
}

void InputFeed::ReleaseAll() {
    // Judged against the state once the queue so far is applied, which is what the release must undo.
    auto& s = State();
    std::array<bool, kKeyCount> held{};
    for (size_t i = 0; i < kKeyCount; ++i) held[i] = s.keys[i] & kHeld;
    std::vector<std::pair<int, Vector2>> down;
    for (auto& p : s.pointers)
        if (p.down) down.emplace_back(p.id, p.position);
    // Plays the queue forward on the copies, leaving the real state alone. A key held now with a
    // KeyUp waiting ends as not held, so no second release is queued; a pointer whose down is
    // still waiting does get one.
    for (auto& e : s.queue) {
        if (e.type == InputEvent::Type::KeyDown || e.type == InputEvent::Type::KeyUp)
            held[static_cast<size_t>(e.key)] = e.type == InputEvent::Type::KeyDown;
        auto it = std::find_if(down.begin(), down.end(), [&](auto& d) { return d.first == e.pointerId; });
        if (e.type == InputEvent::Type::PointerDown && it == down.end())
            down.emplace_back(e.pointerId, e.position);
        if (e.type == InputEvent::Type::PointerMove && it != down.end()) it->second = e.position;
        if (e.type == InputEvent::Type::PointerUp && it != down.end()) down.erase(it);
    }
    // Releases are pushed only after the walk above, since growing the queue during it could
    // invalidate the loop. They take effect at the next Apply.
    for (size_t i = 1; i < kKeyCount; ++i)
        if (held[i]) KeyUp(static_cast<KeyCode>(i));
    for (auto& [id, pos] : down) PointerUp(id, pos);
}

void InputFeed::Apply() {
    State().Apply();
}

const std::vector<InputEvent>& InputFeed::FrameEvents() {
    return Settled().applied;
}

// Reads State() rather than Settled(), so asking does not itself apply the queue.
size_t InputFeed::PendingCount() {
    return State().queue.size();
}

void InputFeed::Reset() {
    State().Clear();
}

}  // namespace engine
