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
    // A bot without way points would index an empty list: it stands still instead.
    std::vector<engine::Transform*> alive;
    for (auto& p : points)
        if (p) alive.push_back(p->transform());
    if (alive.empty()) {
        if (!_warnedNoPoints) engine::Log::Warning("Bot \"" + name() + "\" has no way points; it stays where it is");
        _warnedNoPoints = true;
        goal.Reset();
        return;
    }
    goal = alive[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(alive.size())))];
}

void Bots::Update() {
    if (!goal) return;
    engine::Vector3 target = goal->position();
    myTransform->LookAt(target);
    myTransform->SetPosition(
        engine::math::MoveTowards(myTransform->position(), target, kSpeed * engine::Time::deltaTime()));
    if (engine::math::SqrMagnitude(target - myTransform->position()) < kArrivalSqr && !wait) StartRoutine(Wait());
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
