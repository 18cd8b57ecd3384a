/*
 * Slides the carriage forward by speed times frame time and, once it reaches the end, sends it
 * back and swaps the offered child. Start caches the transform and the return point before the
 * first offer, and Update and Ending rely on both.
 */
#include "game/world/Conveyor.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/scene/Transform.h"

namespace game {

void Conveyor::Start() {
    myTransform = engine::Ref<engine::Transform>(transform());
    engine::Vector3 p = myTransform->position();
    startPoint = {xStart, p.y, p.z};
    if (myTransform->childCount() <= kFavourite)
        engine::Log::Warning("Conveyor \"" + name() + "\" carries " +
                             std::to_string(myTransform->childCount()) +
                             " units; without an eighth one every unit is offered alike");
    RandomUnit();
}

void Conveyor::Update() {
    engine::Vector3 p = myTransform->position();
    p.x += kSpeed * engine::Time::deltaTime();
    myTransform->SetPosition(p);
    if (p.x >= xEnd) Ending();
}

void Conveyor::Ending() {
    // Overshoot past the end is dropped, so later passes start at the same point.
    myTransform->SetPosition(startPoint);
    RandomUnit();
}

void Conveyor::RandomUnit() {
    if (engine::Transform* offered = child.Get())
        if (offered->parent() == myTransform.Get()) offered->gameObject()->SetActive(false);

    int count = myTransform->childCount();
    // The even draw can land on the favourite too: with eight children it comes up 0.4 + 0.6 / 8 =
    // 47.5% of the time.
    int r = engine::Random::Range(0, 10);
    // Units walking to the base are not children meanwhile, so the favourite may be missing for a while.
    int index = (r < 4 && count > kFavourite) ? kFavourite : engine::Random::Range(0, count);
    if (count == 0) {
        child.Reset();
        return;
    }
    child = engine::Ref<engine::Transform>(myTransform->GetChild(index));
    child->gameObject()->SetActive(true);
}

}  // namespace game
