#pragma once
// The income boost (the reward of the income advert): every placed unit's multiplier is set to the
// given value for 60 real seconds.
#include "engine/core/ProcessState.h"
#include "engine/scene/Component.h"

namespace game {

class IncomeChanger : public engine::Component {
public:
    static constexpr float kBoostSeconds = 60.0f;

    // A boost already running is not stopped: its end resets the multiplier to 1 whatever came since.
    static void ChangeIncome(float value);

    void Start() override;

    template <class R>
    static void Reflect(R&) {}

private:
    engine::Routine Timer();

    static engine::ProcessStatic<engine::Ref<IncomeChanger>> instance;
};

}  // namespace game
