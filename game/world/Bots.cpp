#include "game/world/Bots.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace game {

void Bots::Start() {
    _animator = GetComponent<engine::Animator>();
    myTransform = transform();
    SetVelocity(1.0f);
    ChoosePoint();
}

void Bots::SetVelocity(float v) {
    if (_animator) _animator->SetFloat("Velocity", v);
}

void Bots::ChoosePoint() {
    // A bot without way points would index an empty list: it stands still instead. Counted in place:
    // bots choose every few seconds, and a list built for it would be a heap allocation each time.
    int alive = 0;
    for (auto& p : points)
        if (p) ++alive;
    if (alive == 0) {
        if (!_warnedNoPoints)
            engine::Log::Warning("Bot \"" + name() + "\" has no way points; it stays where it is");
        _warnedNoPoints = true;
        goal.Reset();
        return;
    }
    int pick = engine::Random::Range(0, alive);
    for (auto& p : points)
        if (p && pick-- == 0) {
            goal = p->transform();
            return;
        }
}

void Bots::Update() {
    if (!goal) return;
    engine::Vector3 target = goal->position();
    // Facing and moving in one write.
    engine::Vector3 from = myTransform->position();
    engine::Vector3 to = engine::math::MoveTowards(from, target, kSpeed * engine::Time::deltaTime());
    if (engine::math::SqrMagnitude(target - from) < 1e-12f)
        myTransform->SetPosition(to);
    else
        myTransform->SetPositionAndRotation(
            to, engine::math::LookRotation(target - from, engine::Vector3(0, 1, 0)));
    if (engine::math::SqrMagnitude(target - myTransform->position()) < kArrivalSqr && !wait)
        StartRoutine(Wait());
}

engine::Routine Bots::Wait() {
    wait = true;
    SetVelocity(0.0f);
    co_await engine::WaitForSecondsRealtime(static_cast<float>(engine::Random::Range(1, 5)));
    SetVelocity(1.0f);
    ChoosePoint();
    wait = false;
}

}  // namespace game
