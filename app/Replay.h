#pragma once
// Timed input as JSON lines, for --replay and --record. Each line has "t" (game seconds, never
// decreasing) and one of:
//   "joystick": [x, y] (held until changed; [0, 0] releases), "click": "Path/To/Button",
//   "key": "Space" with "down": true|false,
//   "drag": {"from": [x, y], "to": [x, y], "seconds": s} (primary pointer, screen pixels from bottom-left),
//   "pointer": "down"|"move"|"up" with "at": [x, y] (one step of a pointer, screen pixels; --record writes
//   drags so), "pause": true|false, "quit": true, "teleport": [x, y, z],
//   "attended": true (played by someone at the screen: adverts and dialogs then wait for the recorded
//   presses that closed them instead of closing themselves; --record writes it first).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/core/Math.h"
#include "engine/platform/Files.h"

namespace engine {
class Button;
class Runtime;
class Scene;
}  // namespace engine

namespace app {

struct ReplayEvent {
    enum class Kind { Joystick, Click, Key, Drag, Pointer, Pause, Quit, Teleport, Attended };
    double t = 0;
    Kind kind = Kind::Quit;
    engine::Vector2 vec2{0.0f};  // joystick, pointer position
    engine::Vector3 vec3{0.0f};  // teleport
    std::string text;            // click path, key name, pointer step
    bool flag = false;           // key down, pause
    engine::Vector2 from{0.0f}, to{0.0f};
    double seconds = 0;
};

// Parses a whole replay; on the first bad line returns nullopt with "file:line: what".
std::optional<std::vector<ReplayEvent>> ParseReplay(const std::string& text, const std::string& label,
                                                    std::string& error);
std::optional<std::vector<ReplayEvent>> LoadReplay(const std::string& path, std::string& error);
std::string ToJsonLine(const ReplayEvent& e);
// Whether the replay says it was played by someone at the screen.
bool IsAttended(const std::vector<ReplayEvent>& events);

// Feeds a replay into the running game at frame step 1 of every frame.
class ReplayDriver {
public:
    ReplayDriver(std::vector<ReplayEvent> events, engine::Runtime& runtime);
    // Applies every event whose time has come; called from the runtime's platform event pump.
    void Apply(double gameTime);
    bool Finished() const { return _next >= _events.size() && !_drag && !_pendingRelease; }
    bool QuitRequested() const { return _quit; }
    // Where "pause" lines go; by default straight to the runtime.
    std::function<void(bool)> pauseHandler;

private:
    void Start(const ReplayEvent& e);
    std::vector<ReplayEvent> _events;
    engine::Runtime& _runtime;
    size_t _next = 0;
    bool _quit = false;
    bool _pendingRelease = false;
    engine::Vector2 _releaseAt{0.0f};
    std::optional<ReplayEvent> _drag;
    double _dragStart = 0;
};

// Writes what the player does (joystick, buttons clicked, keys, drags, pause, quit) as replay lines.
class Recorder {
public:
    explicit Recorder(const std::string& path);
    bool ok() const { return _ok; }
    // Why the recording could not be opened.
    const std::string& error() const { return _error; }
    void Attach(engine::Scene& scene);  // subscribes to every button's click
    void Frame(double gameTime);        // samples the joystick, the keys and the frame's pointer steps
    void Pause(double gameTime, bool paused);
    void Attended();  // the first line of a session played at the screen
    void Quit(double gameTime);

private:
    void Write(const ReplayEvent& e);
    void SubscribeButtons();
    void Pointers(double gameTime);
    void WritePointer(double gameTime, const char* step, engine::Vector2 at);
    std::string _path;
    engine::OutputFile _out;
    std::string _error;
    bool _ok = false;
    engine::Vector2 _stick{0.0f};
    bool _space = false;
    engine::Scene* _scene = nullptr;
    uint64_t _behavioursSeen = ~uint64_t{0};
    std::unordered_set<uint64_t> _subscribed;  // instance ids
    // A primary press on something that drags (other than the joystick, whose direction is written on
    // its own). Its steps are held until it passes the drag threshold, then written from the press on; a
    // press released before that is dropped, as a click is written as one.
    struct Gesture {
        int id = 0;
        bool written = false;
        std::vector<engine::Vector2> held;  // the press, then the moves not written yet
    };
    std::optional<Gesture> _gesture;
};

}  // namespace app
