/*
 * Reads a recorded session from text with one JSON object a line, plays it back into a running
 * game, and writes such recordings from live play. ParseReplay and ToJsonLine are the two ends of
 * the format, joined by ReplayEvent, and a change to one needs the other. ReplayDriver::Apply is
 * called with a rising time and starts the events that have come due, mostly by feeding the
 * engine's input. Recorder goes the other way: Frame looks at what a frame's input did, button
 * presses arrive through their own callbacks, and all of it leaves through Write in order of time.
 */
#include "app/Replay.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Files.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/RectTransform.h"

namespace app {
using nlohmann::json;

namespace {

// Shared by the driver and the recorder, so that a recorded direction finds the same joystick
// again.
constexpr const char* kJoystickPath = "MainCanvas/Controls/Joystick";
// The replay's presses use their own touch id so they never collide with a real finger or the mouse.
constexpr int kReplayPointer = 4242;
// The pointer that "pointer" lines move: one of its own, so a replayed drag never meets a replayed click.
constexpr int kReplayDragPointer = 4243;
constexpr double kLongestReplaySeconds = 7 * 24 * 3600.0;

bool Number(const json& j, double& out) {
    if (!j.is_number()) return false;
    out = j.get<double>();
    return std::isfinite(out);
}

// Fills n floats in a row starting at out; callers pass the address of a vector's x and count on y
// and z following it. On failure some may already be written, which does no harm as the caller
// drops the event.
bool Vec(const json& j, float* out, size_t n) {
    if (!j.is_array() || j.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        double v;
        // Past a float's range the value would turn infinite, then into NaN on the way.
        if (!Number(j[i], v) || std::abs(v) > std::numeric_limits<float>::max()) return false;
        out[i] = static_cast<float>(v);
    }
    return true;
}

}  // namespace

// One bad line refuses the whole replay, with its place in the error, as in "run.jsonl:3: ...".
// Blank lines are skipped but counted, so the number matches what an editor shows.
std::optional<std::vector<ReplayEvent>> ParseReplay(const std::string& text, const std::string& label,
                                                    std::string& error) {
    std::vector<ReplayEvent> events;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    double last = 0;
    auto fail = [&](const std::string& what) {
        error = label + ":" + std::to_string(number) + ": " + what;
        return std::nullopt;
    };
    while (std::getline(in, line)) {
        ++number;
        // getline leaves the carriage return of a CRLF file in place. On a blank line it would get
        // past the test below and then fail to parse.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        // The false turns exceptions off: broken text comes back as a discarded value instead.
        json j = json::parse(line, nullptr, false);
        if (j.is_discarded() || !j.is_object()) return fail("expected a JSON object on the line");
        ReplayEvent e;
        // A week of game time is more than any run; a larger t would keep a run waiting for ever.
        if (!j.contains("t") || !Number(j["t"], e.t) || e.t < 0 || e.t > kLongestReplaySeconds)
            return fail("\"t\" must be a number of seconds from 0 to 604800 (a week)");
        // Equal times are allowed; such events start in the same call of Apply, in the order of
        // the file.
        if (e.t < last) return fail("\"t\" goes backwards");
        last = e.t;
        // Counts the kinds named on the line, since the chain below would quietly take the first
        // of two. Helpers such as "at" and "down" are not counted.
        int kinds = 0;
        for (const char* k :
             {"joystick", "click", "key", "drag", "pointer", "pause", "quit", "teleport", "attended"})
            kinds += j.contains(k);
        if (kinds != 1)
            return fail(
                "expected exactly one of joystick, click, key, drag, pointer, pause, quit, teleport, "
                "attended");
        if (j.contains("joystick")) {
            e.kind = ReplayEvent::Kind::Joystick;
            if (!Vec(j["joystick"], &e.vec2.x, 2)) return fail("\"joystick\" must be [x, y]");
            // A longer direction is shortened to length 1: [3, 4] becomes [0.6, 0.8].
            e.vec2 = engine::math::ClampMagnitude(e.vec2, 1.0f);
        } else if (j.contains("click")) {
            e.kind = ReplayEvent::Kind::Click;
            if (!j["click"].is_string() || j["click"].get<std::string>().empty())
                return fail("\"click\" must be an object path");
            e.text = j["click"].get<std::string>();
        } else if (j.contains("key")) {
            e.kind = ReplayEvent::Kind::Key;
            if (!j["key"].is_string()) return fail("\"key\" must be a key name");
            e.text = j["key"].get<std::string>();
            // Checked while reading, so Start can translate the name again without a test of its
            // own.
            if (engine::KeyCodeFromName(e.text) == engine::KeyCode::None)
                return fail("unknown key \"" + e.text + "\"");
            if (!j.contains("down") || !j["down"].is_boolean())
                return fail("\"key\" needs \"down\": true or false");
            e.flag = j["down"].get<bool>();
        } else if (j.contains("drag")) {
            e.kind = ReplayEvent::Kind::Drag;
            const json& d = j["drag"];
            // The contains tests come first because looking up a missing key in a const json
            // object is undefined.
            if (!d.is_object() || !d.contains("from") || !d.contains("to") || !d.contains("seconds") ||
                !Vec(d["from"], &e.from.x, 2) || !Vec(d["to"], &e.to.x, 2) ||
                !Number(d["seconds"], e.seconds) || e.seconds < 0)
                return fail("\"drag\" must be {\"from\": [x, y], \"to\": [x, y], \"seconds\": s}");
        } else if (j.contains("pointer")) {
            e.kind = ReplayEvent::Kind::Pointer;
            const json& step = j["pointer"];
            if (!step.is_string() || (step != "down" && step != "move" && step != "up") ||
                !j.contains("at") || !Vec(j["at"], &e.vec2.x, 2))
                return fail("\"pointer\" must be \"down\", \"move\" or \"up\", with \"at\": [x, y]");
            e.text = step.get<std::string>();
        } else if (j.contains("pause")) {
            e.kind = ReplayEvent::Kind::Pause;
            if (!j["pause"].is_boolean()) return fail("\"pause\" must be true or false");
            e.flag = j["pause"].get<bool>();
        } else if (j.contains("attended")) {
            e.kind = ReplayEvent::Kind::Attended;
            if (j["attended"] != true) return fail("\"attended\" must be true");
        } else if (j.contains("quit")) {
            e.kind = ReplayEvent::Kind::Quit;
            if (j["quit"] != true) return fail("\"quit\" must be true");
        } else {
            // The count above found exactly one kind, so teleport is the one left. A new kind
            // needs a branch before this one as well as its name in the list.
            e.kind = ReplayEvent::Kind::Teleport;
            if (!Vec(j["teleport"], &e.vec3.x, 3)) return fail("\"teleport\" must be [x, y, z]");
        }
        events.push_back(std::move(e));
    }
    return events;
}

std::optional<std::vector<ReplayEvent>> LoadReplay(const std::string& path, std::string& error) {
    std::string why;
    auto text = engine::Files::ReadRegular(path, &why);
    if (!text) {
        error = path + ": cannot read the replay: " + why;
        return std::nullopt;
    }
    return ParseReplay(*text, path, error);
}

std::string ToJsonLine(const ReplayEvent& e) {
    json j;
    // To the microsecond: well within the driver's slack, so a line lands in the frame it was written in.
    j["t"] = std::round(e.t * 1e6) / 1e6;
    switch (e.kind) {
        case ReplayEvent::Kind::Joystick:
            j["joystick"] = {e.vec2.x, e.vec2.y};
            break;
        case ReplayEvent::Kind::Click:
            j["click"] = e.text;
            break;
        case ReplayEvent::Kind::Key:
            j["key"] = e.text;
            j["down"] = e.flag;
            break;
        case ReplayEvent::Kind::Drag:
            // A list of pairs that begin with a string becomes a JSON object, and a list of plain
            // numbers an array.
            j["drag"] = {{"from", {e.from.x, e.from.y}}, {"to", {e.to.x, e.to.y}}, {"seconds", e.seconds}};
            break;
        case ReplayEvent::Kind::Pointer:
            j["pointer"] = e.text;
            j["at"] = {e.vec2.x, e.vec2.y};
            break;
        case ReplayEvent::Kind::Pause:
            j["pause"] = e.flag;
            break;
        case ReplayEvent::Kind::Quit:
            j["quit"] = true;
            break;
        case ReplayEvent::Kind::Teleport:
            j["teleport"] = {e.vec3.x, e.vec3.y, e.vec3.z};
            break;
        case ReplayEvent::Kind::Attended:
            j["attended"] = true;
            break;
    }
    return j.dump();
}

bool IsAttended(const std::vector<ReplayEvent>& events) {
    return std::any_of(events.begin(), events.end(),
                       [](const ReplayEvent& e) { return e.kind == ReplayEvent::Kind::Attended; });
}

// ------------------------------------------------------------------ driver

ReplayDriver::ReplayDriver(std::vector<ReplayEvent> events, engine::Runtime& runtime)
    : _events(std::move(events)), _runtime(runtime) {}

// The order matters. The release of an earlier click goes first and a running drag moves next; new
// events start last, so a press made in this call is let go in a later one and the interface sees
// the two apart.
void ReplayDriver::Apply(double gameTime) {
    using engine::InputFeed;
    if (_pendingRelease) {
        InputFeed::PointerUp(kReplayPointer, _releaseAt);
        _pendingRelease = false;
    }
    if (_drag) {
        // The share of the drag done so far, held at 1. For a drag of 2 seconds begun at 1.0, time
        // 1.5 gives 0.25, so from x = 100 to x = 300 the pointer is at 150. A drag of 0 seconds
        // goes straight to its end, in the call after the one that pressed.
        double f = _drag->seconds > 0 ? std::min(1.0, (gameTime - _dragStart) / _drag->seconds) : 1.0;
        engine::Vector2 p = _drag->from + (_drag->to - _drag->from) * static_cast<float>(f);
        if (f >= 1.0) {
            InputFeed::MouseMove(_drag->to);
            InputFeed::MouseUp(engine::PointerButton::Primary, _drag->to);
            _drag.reset();
        } else {
            InputFeed::MouseMove(p);
        }
    }
    // A small slack: event times are written rounded, frame times are sums of 1/60.
    while (_next < _events.size() && _events[_next].t <= gameTime + 1e-6) Start(_events[_next++]);
}

// Carries out one event. A target that is not in the scene costs a warning and the replay goes on;
// the scene is asked for anew each time and may be null.
void ReplayDriver::Start(const ReplayEvent& e) {
    using engine::InputFeed;
    engine::Scene* scene = _runtime.scene();
    switch (e.kind) {
        case ReplayEvent::Kind::Joystick: {
            engine::GameObject* go = scene ? scene->FindByPath(kJoystickPath) : nullptr;
            auto* stick = go ? go->GetComponent<engine::Joystick>() : nullptr;
            if (!stick) {
                engine::Log::Warning(std::string("Replay: no joystick at \"") + kJoystickPath + "\"");
                return;
            }
            stick->SetKeyboardDirection(e.vec2);
            return;
        }
        case ReplayEvent::Kind::Click: {
            engine::GameObject* go = scene ? scene->FindByPath(e.text) : nullptr;
            if (!go || !go->activeInHierarchy()) {
                engine::Log::Warning("Replay: no active object \"" + e.text + "\" to click");
                return;
            }
            // Through the event system, like a finger: press now, release next frame.
            engine::Vector2 at = engine::RectTransform::ScreenRectOf(*go).center();
            InputFeed::PointerDown(kReplayPointer, at);
            _pendingRelease = true;
            _releaseAt = at;
            return;
        }
        case ReplayEvent::Kind::Key: {
            engine::KeyCode key = engine::KeyCodeFromName(e.text);
            if (e.flag)
                InputFeed::KeyDown(key);
            else
                InputFeed::KeyUp(key);
            return;
        }
        case ReplayEvent::Kind::Drag:
            InputFeed::MouseMove(e.from);
            InputFeed::MouseDown(engine::PointerButton::Primary, e.from);
            // Kept as a copy for Apply to move along. The start is the event's own time and not
            // the frame's, so beginning a little late does not make the drag end late.
            _drag = e;
            _dragStart = e.t;
            return;
        case ReplayEvent::Kind::Pointer:
            // Nothing kept: a replay that ends with the pointer held (a recording cut short) ends all the
            // same.
            if (e.text == "down")
                InputFeed::PointerDown(kReplayDragPointer, e.vec2);
            else if (e.text == "move")
                InputFeed::PointerMove(kReplayDragPointer, e.vec2);
            else
                InputFeed::PointerUp(kReplayDragPointer, e.vec2);
            return;
        case ReplayEvent::Kind::Pause:
            // A handler, where one is set, takes over the job entirely: the runtime is then not
            // paused or resumed from here.
            if (pauseHandler)
                pauseHandler(e.flag);
            else
                _runtime.SetPaused(e.flag);
            return;
        case ReplayEvent::Kind::Quit:
            // Only noted, for the loop that runs the game to ask about. Other events due in the
            // same call still start.
            _quit = true;
            return;
        case ReplayEvent::Kind::Attended:  // read by the runner before the run
            return;
        case ReplayEvent::Kind::Teleport: {
            engine::GameObject* player = scene ? scene->FindWithTag("Player") : nullptr;
            if (!player) {
                engine::Log::Warning("Replay: no player to teleport");
                return;
            }
            // With a body the position is set on it rather than on the transform, and its speed is
            // cleared, or a fall begun before the jump would carry on at the new place.
            if (auto* body = player->GetComponent<engine::Rigidbody>()) {
                body->SetPosition(e.vec3);
                body->SetVelocity(engine::Vector3(0.0f));
            } else {
                player->transform()->SetPosition(e.vec3);
            }
            return;
        }
    }
}

// ------------------------------------------------------------------ recorder

namespace {
ReplayEvent At(ReplayEvent::Kind kind, double t) {
    ReplayEvent e;
    e.kind = kind;
    e.t = t;
    return e;
}
}  // namespace

Recorder::Recorder(const std::string& path) : _path(path) {
    // Not logged here: the runner refuses to start and says why, once.
    std::string why;
    _ok = _out.Open(path, &why);
    if (!_ok) _error = "cannot write the recording to " + path + ": " + why;
}

void Recorder::Write(const ReplayEvent& e) {
    // _ok works as a latch: a failed open or the first failed write clears it and later events are
    // dropped. The error is thus logged once, and the recording stops short instead of having a
    // hole in it.
    if (!_ok) return;
    // Each line goes out at once, so a killed game leaves its recording up to the last event.
    if (!_out.Write(ToJsonLine(e) + "\n")) {
        _ok = false;
        engine::Log::Error("Writing the recording to " + _path + " failed; the rest is not recorded");
    }
}

// Until this is called Frame does nothing. The scene is held by a bare pointer and must stay
// loaded while frames are recorded.
void Recorder::Attach(engine::Scene& scene) {
    _scene = &scene;
    SubscribeButtons();
}

void Recorder::SubscribeButtons() {
    // Inactive ones too, and again whenever objects join the scene: the shop's, the units' and the pause
    // menu's buttons are switched on or made long after the start, and their presses count like any.
    if (_scene->behavioursAdded() == _behavioursSeen) return;
    _behavioursSeen = _scene->behavioursAdded();
    auto subscribe = [this](engine::Button* button) {
        // insert reports false for an id already known. Without this, each new walk would
        // subscribe the old buttons again and one press would be written several times.
        if (!_subscribed.insert(button->GetInstanceID()).second) return;
        button->onClick.Subscribe([this, button] {
            // The path at the press: a unit's button moves with the unit.
            std::string path;
            // Climbs from the button to the root and puts each name in front: "Buy", "Shop/Buy",
            // "MainCanvas/Shop/Buy". This is the path the driver hands to FindByPath.
            for (engine::Transform* t = button->transform(); t; t = t->parent())
                path = t->gameObject()->name() + (path.empty() ? "" : "/" + path);
            ReplayEvent e = At(ReplayEvent::Kind::Click, engine::Time::timeAsDouble());
            e.text = path;
            Write(e);
        });
    };
    for (engine::GameObject* root : _scene->RootObjects())
        root->ForEachComponentInChildren<engine::Button>(subscribe, true);
}

// Belongs after the game has run its frame, since it reads that frame's input events and where the
// joystick ended up.
void Recorder::Frame(double gameTime) {
    if (!_scene) return;
    if (engine::GameObject* go = _scene->FindByPath(kJoystickPath)) {
        if (auto* stick = go->GetComponent<engine::Joystick>()) {
            engine::Vector2 d = stick->Direction();
            // Compared with the last direction written, not with the last frame, so a slow drift
            // adds up: at 0.01 a frame it is written by the third. A return to exact zero is
            // written however small the step; from (0.015, 0) to rest is under 0.02, and without
            // the second test the replay would keep pushing.
            if (engine::math::Magnitude(d - _stick) > 0.02f || (d == engine::Vector2(0.0f) && _stick != d)) {
                _stick = d;
                ReplayEvent e = At(ReplayEvent::Kind::Joystick, gameTime);
                e.vec2 = d;
                Write(e);
            }
        }
    }
    // From the frame's events rather than the key's state at its end: a tap shorter than a frame still
    // jumped, and replays as a press and a release in one frame, as it came.
    for (const engine::InputEvent& ev : engine::InputFeed::FrameEvents()) {
        if (ev.key != engine::KeyCode::Space) continue;
        bool down = ev.type == engine::InputEvent::Type::KeyDown;
        // Passes over events that are not key events and those that change nothing, such as a
        // repeated press of a held key, so presses and releases alternate in the recording.
        if ((!down && ev.type != engine::InputEvent::Type::KeyUp) || down == _space) continue;
        _space = down;
        ReplayEvent e = At(ReplayEvent::Kind::Key, gameTime);
        e.text = "Space";
        e.flag = down;
        Write(e);
    }
    SubscribeButtons();
    Pointers(gameTime);
}

void Recorder::WritePointer(double gameTime, const char* step, engine::Vector2 at) {
    ReplayEvent e = At(ReplayEvent::Kind::Pointer, gameTime);
    e.text = step;
    e.vec2 = at;
    Write(e);
}

// Records drags alone: taps on buttons are written by their callbacks and the joystick by Frame,
// and writing them here too would play them twice. A press on something draggable is therefore
// held back with its moves until it proves to be a drag, and dropped if it ends as a tap. One
// gesture is followed at a time; other pointers are ignored until it ends.
void Recorder::Pointers(double gameTime) {
    using engine::InputEvent;
    engine::EventSystem* events = engine::EventSystem::current();
    if (!events) return;
    // Compares squares, which saves the root: with a threshold of 10, a move of (6, 8) gives 36 +
    // 64 = 100 and just passes. It needs held to begin with the press, so it may be asked only
    // before flush empties the list.
    auto passedThreshold = [&](engine::Vector2 at) {
        engine::Vector2 moved = at - _gesture->held.front();
        return glm::dot(moved, moved) >= events->dragThreshold * events->dragThreshold;
    };
    // Writes what was held back, the press first and the rest as moves. They carry the time of
    // this frame and not their own, because lines with later times may already have been written.
    auto flush = [&] {
        for (size_t i = 0; i < _gesture->held.size(); ++i)
            WritePointer(gameTime, i == 0 ? "down" : "move", _gesture->held[i]);
        _gesture->held.clear();
        _gesture->written = true;
    };
    for (const InputEvent& e : engine::InputFeed::FrameEvents()) {
        if (e.type == InputEvent::Type::PointerDown) {
            if (_gesture || e.button != engine::PointerButton::Primary) continue;
            engine::GameObject* target = events->DragTargetAt(e.position);
            // Frame already writes the joystick as a direction.
            if (!target || target->GetComponent<engine::Joystick>()) continue;
            _gesture = Gesture{e.pointerId, false, {e.position}};
        } else if (_gesture && e.pointerId == _gesture->id) {
            if (e.type == InputEvent::Type::PointerMove) {
                if (_gesture->written)
                    WritePointer(gameTime, "move", e.position);
                else
                    _gesture->held.push_back(e.position);
            } else if (e.type == InputEvent::Type::PointerUp) {
                // A drag that began and ended since the last frame: the threshold says it was one.
                if (!_gesture->written) {
                    bool dragged = passedThreshold(e.position);
                    // The points on the way count as well: a drag from (100, 100) out to (160,
                    // 100) and back to (101, 100) would look like a tap by its last point.
                    for (engine::Vector2 p : _gesture->held) dragged = dragged || passedThreshold(p);
                    if (dragged) flush();
                }
                if (_gesture->written) WritePointer(gameTime, "up", e.position);
                _gesture.reset();
            }
        }
    }
    // Asked after the loop, once the frame's moves are in held. When the event system has taken
    // the gesture up as a drag, the held points go out together, and from the next frame on moves
    // are written as they come.
    if (_gesture && !_gesture->written && events->DragTarget(_gesture->id)) flush();
}

void Recorder::Pause(double gameTime, bool paused) {
    ReplayEvent e = At(ReplayEvent::Kind::Pause, gameTime);
    e.flag = paused;
    Write(e);
}

// Stamped with time 0, so it must be written before events with a later time.
void Recorder::Attended() {
    Write(At(ReplayEvent::Kind::Attended, 0.0));
}

// Marks the end of the session, so that a replay without a run length lasts until this moment even
// if the last input came long before.
void Recorder::Quit(double gameTime) {
    Write(At(ReplayEvent::Kind::Quit, gameTime));
}

}  // namespace app
