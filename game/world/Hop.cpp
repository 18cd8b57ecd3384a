#include "game/world/Hop.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/scene/Transform.h"
#include "game/world/Face.h"

namespace game {

namespace {
// Shares of the hop: crouching until kTakeOff, in the air until kLand, then settling.
constexpr float kTakeOff = 0.2f;
constexpr float kLand = 0.78f;
}  // namespace

engine::Transform* Hop::Body() const {
    return body ? body.Get() : transform();
}

Hop::Pose Hop::At(float share) const {
    using engine::math::kPi;
    float s = std::clamp(share, 0.0f, 1.0f);
    Pose p;
    if (s < kTakeOff) {
        p.stretch = 1.0f - squash * std::sin(kPi * s / kTakeOff);
    } else if (s < kLand) {
        float u = (s - kTakeOff) / (kLand - kTakeOff);
        p.lift = height * 4.0f * u * (1.0f - u);
        // Stretched by its speed: most at take-off and touch-down, round at the top; eased in and out
        // so the shape does not snap as the feet leave and meet the ground.
        float ease = std::min({1.0f, u * 6.0f, (1.0f - u) * 6.0f});
        p.stretch = 1.0f + squash * 0.8f * std::abs(1.0f - 2.0f * u) * ease;
    } else {
        float u = (s - kLand) / (1.0f - kLand);
        p.stretch = 1.0f - squash * std::sin(kPi * u) * (1.0f - 0.4f * u);
    }
    return p;
}

void Hop::Play() {
    engine::Transform* t = Body();
    if (!t) return;
    if (!_restKnown) {
        _restPosition = t->localPosition();
        _restScale = t->localScale();
        _restKnown = true;
    }
    _age = 0.0f;
    ++_plays;
    if (Face* face = GetComponent<Face>()) face->Squint(seconds);
}

void Hop::Rest() {
    engine::Transform* t = Body();
    if (t && _restKnown) t->SetLocalPose(_restPosition, t->localRotation(), _restScale);
    _age = -1.0f;
}

void Hop::Update() {
    if (_age < 0.0f) return;
    _age += engine::Time::deltaTime();
    float share = _age / std::max(seconds, 1e-3f);
    if (share >= 1.0f) {
        Rest();
        return;
    }
    engine::Transform* t = Body();
    if (!t) return;
    Pose p = At(share);
    float thin = 1.0f / std::sqrt(std::max(p.stretch, 0.05f));
    t->SetLocalPose(_restPosition + engine::Vector3(0.0f, p.lift, 0.0f), t->localRotation(),
                    _restScale * engine::Vector3(thin, p.stretch, thin));
}

void Hop::OnDisable() {
    // Picked up or put away mid-hop: it stands as it was made.
    if (_age >= 0.0f) Rest();
}

}  // namespace game
