#pragma once
// A figure that wanders between way points, pausing at each, so the world looks inhabited.
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/scene/Component.h"

namespace game {

class Bots : public engine::Component {
public:
    std::vector<engine::Ref<engine::GameObject>> points;
    engine::Ref<engine::Transform> goal;
    engine::Ref<engine::Transform> myTransform;
    engine::Ref<engine::Animator> _animator;
    bool wait = false;

    static constexpr float kSpeed = 3.0f;
    static constexpr float kArrivalSqr = 0.1f;

    void Start() override;
    void Update() override;
    void ChoosePoint();

    template <class R>
    static void Reflect(R& r) {
        r.Field("points", &Bots::points);
    }

private:
    engine::Routine Wait();
    void SetVelocity(float v);
    bool _warnedNoPoints = false;
};

}  // namespace game
