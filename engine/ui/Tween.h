#pragma once
// Eased motion for the screen: a handful of curves, their timing as content writes it, and a tween that
// carries a value from one end to the other. Tweens are plain values stepped by whoever owns them, with the
// frame's unscaled time, so nothing is allocated while they run.
#include <utility>

#include "engine/assets/EnumNames.h"
#include "engine/core/Math.h"

namespace engine {

enum class Ease { Linear, OutCubic, OutBack, InOutSine, OutElastic };

template <>
struct EnumNames<Ease> {
    static constexpr std::pair<const char*, Ease> values[] = {{"linear", Ease::Linear},
                                                              {"outCubic", Ease::OutCubic},
                                                              {"outBack", Ease::OutBack},
                                                              {"inOutSine", Ease::InOutSine},
                                                              {"outElastic", Ease::OutElastic}};
};

// The curve at t in [0, 1] (clamped): 0 at the start, 1 at the end. Out back passes 1 a little before
// settling; out elastic rings around 1 a few times.
float Evaluate(Ease ease, float t);

// How long a motion takes and how it runs, as content sets it: {"curve": "outBack", "seconds": 0.3}.
struct TweenTiming {
    Ease curve = Ease::OutCubic;
    float seconds = 0.2f;

    template <class R>
    static void Reflect(R& r) {
        r.Field("curve", &TweenTiming::curve);
        r.Field("seconds", &TweenTiming::seconds);
    }
};

// A float or a Vector2 going from one value to another over a timing.
template <class T>
class Tween {
public:
    Tween() = default;
    explicit Tween(T rest) : _from(rest), _to(rest) {}

    void Start(T from, T to, const TweenTiming& timing) {
        _from = from;
        _to = to;
        _timing = timing;
        _elapsed = 0.0f;
        _running = timing.seconds > 0.0f;
    }
    // Stops where it is told.
    void Snap(T value) {
        _from = _to = value;
        _running = false;
    }
    // Moves on by dt seconds and returns the new value.
    T Step(float dt) {
        if (_running) {
            _elapsed += dt;
            if (_elapsed >= _timing.seconds) _running = false;
        }
        return Value();
    }
    T Value() const {
        if (!_running) return _to;
        return _from + (_to - _from) * Evaluate(_timing.curve, _elapsed / _timing.seconds);
    }
    bool Running() const { return _running; }
    T Target() const { return _to; }

private:
    T _from{}, _to{};
    TweenTiming _timing;
    float _elapsed = 0.0f;
    bool _running = false;
};

}  // namespace engine
