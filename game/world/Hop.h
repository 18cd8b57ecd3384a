#pragma once
// A happy hop: the body crouches, springs up stretched, lands squashed and settles, keeping its volume
// (the two other axes thin as it stretches). Played when a unit lands on its place and when its coins
// are collected. It moves only its body, a visual child, never the unit's root or its colliders. A face
// on the same object squints with joy while it hops.
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace game {

class Hop : public engine::Component {
public:
    engine::Ref<engine::Transform> body;  // the part that hops, its pivot at the feet; empty: this object
    float height = 0.35f;                 // metres at the top of the hop
    float seconds = 0.6f;                 // the whole hop, crouch to settle
    float squash = 0.22f;                 // how far the body squashes and stretches, as a share of its height

    // Starts a hop (again from the crouch if one is playing).
    void Play();
    void Update() override;
    void OnDisable() override;

    bool Playing() const { return _age >= 0.0f; }
    int Plays() const { return _plays; }

    // The body's lift (metres) and height scale at a share of the hop; the other axes scale by
    // 1/sqrt(stretch), so volume is kept.
    struct Pose {
        float lift = 0.0f;
        float stretch = 1.0f;
    };
    Pose At(float share) const;

    template <class R>
    static void Reflect(R& r) {
        r.Field("body", &Hop::body);
        r.Field("height", &Hop::height);
        r.Field("seconds", &Hop::seconds);
        r.Field("squash", &Hop::squash);
    }

private:
    engine::Transform* Body() const;
    void Rest();

    bool _restKnown = false;
    engine::Vector3 _restPosition{0.0f};
    engine::Vector3 _restScale{1.0f};
    float _age = -1.0f;  // negative: standing
    int _plays = 0;
};

}  // namespace game
