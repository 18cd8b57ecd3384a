#pragma once
// A creature's eyes come alive: they blink at irregular intervals (now and then twice in a row), turn
// toward the player while the player is near and in front, and narrow into a happy squint on a hop. Only the
// eyes move, never a part the animator or the game logic reads. Sits on a model's root; the eyes are its
// children, each an eye white whose pupil is a child in front of it along +z, so turning the eye moves the
// pupil.
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace game {

class Face : public engine::Component {
public:
    std::vector<engine::Ref<engine::Transform>> eyes;
    engine::Ref<engine::Transform> target;  // whom the eyes follow; empty: the player (by tag)
    float lookRadius = 4.5f;                // metres from the face's root to the target
    float lookHeight = 1.3f;                // metres above the target's pivot: about its head
    float maxTurn = 32.0f;                  // degrees an eye turns at most from its rest
    float turnSpeed = 260.0f;               // degrees per second
    float blinkMin = 1.6f;                  // seconds between blinks, at least
    float blinkMax = 5.0f;                  // and at most
    float blinkSeconds = 0.16f;             // one blink, shut and open again
    float closed = 0.1f;                    // an eye's height when shut, as a share of its own
    float squint = 0.45f;                   // and when squinting with joy
    int seed = 0;                           // 0: from where the face first stands

    void Start() override;
    void Update() override;

    // Narrows the eyes happily for a while (easing in and out), over any blink.
    void Squint(float seconds);

    // 1 open, `closed` shut.
    float Openness() const { return _openness; }
    int Blinks() const { return _blinks; }
    bool Looking() const { return _looking; }

    template <class R>
    static void Reflect(R& r) {
        r.Field("eyes", &Face::eyes);
        r.Field("target", &Face::target);
        r.Field("lookRadius", &Face::lookRadius);
        r.Field("lookHeight", &Face::lookHeight);
        r.Field("maxTurn", &Face::maxTurn);
        r.Field("turnSpeed", &Face::turnSpeed);
        r.Field("blinkMin", &Face::blinkMin);
        r.Field("blinkMax", &Face::blinkMax);
        r.Field("blinkSeconds", &Face::blinkSeconds);
        r.Field("closed", &Face::closed);
        r.Field("squint", &Face::squint);
        r.Field("seed", &Face::seed);
    }

private:
    struct Eye {
        engine::Ref<engine::Transform> transform;
        engine::Quaternion rest{1, 0, 0, 0};
        engine::Vector3 restScale{1.0f};
        engine::Quaternion turn{1, 0, 0, 0};  // the look, on top of the rest
    };

    float Draw();  // in [0, 1)
    float NextInterval();
    bool TargetPoint(engine::Vector3* point) const;
    engine::Quaternion Aim(const Eye& eye, const engine::Vector3& point) const;

    std::vector<Eye> _eyes;
    uint32_t _state = 1;
    float _untilBlink = 0.0f;
    float _blinkAge = -1.0f;  // negative: open
    float _openness = 1.0f;
    float _squintAge = -1.0f;  // negative: not squinting
    float _squintSeconds = 0.0f;
    int _blinks = 0;
    bool _looking = false;
};

}  // namespace game
