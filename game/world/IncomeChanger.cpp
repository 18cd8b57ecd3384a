/*
 * Sets the multiplier all units share, then lets a routine on the started instance put it back to
 * 1 when the boost time is over.
 */
#include "game/world/IncomeChanger.h"

#include "engine/core/Log.h"
#include "game/world/IdleObject.h"

namespace game {

engine::ProcessStatic<engine::Ref<IncomeChanger>> IncomeChanger::instance({}, "IncomeChanger.instance");

void IncomeChanger::Start() {
    *instance = engine::Ref<IncomeChanger>(this);
}

// Boosts overlap: one started 40 seconds into another is cut at 60, after 20 seconds.
void IncomeChanger::ChangeIncome(float value) {
    IncomeChanger* changer = instance->Get();
    if (!changer) {
        // Without the routine that ends it the boost would last for ever.
        engine::Log::Warning("IncomeChanger: no income changer has started; the boost is not applied");
        return;
    }
    IdleObject::ChangeMultiplier(value);
    changer->StartRoutine(changer->Timer());
}

engine::Routine IncomeChanger::Timer() {
    co_await engine::WaitForSecondsRealtime(kBoostSeconds);
    IdleObject::ChangeMultiplier(1.0f);
}

}  // namespace game
