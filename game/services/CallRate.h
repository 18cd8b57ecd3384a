#pragma once
// The store's rating prompt. The registered component arms it rateDelay real seconds after its start; the
// first Rate after that requests the store's review flow and launches it, and disarms the prompt for good.
// Adverts call Rate in place of the first interstitial.
#include "engine/core/ProcessState.h"
#include "engine/scene/Component.h"

namespace game {

class CallRate : public engine::Component {
public:
    // Real seconds from the registered component's start until the prompt is armed.
    float rateDelay = 40.0f;

    void Start() override;
    // Starts the review flow once armed; otherwise does nothing and remembers nothing.
    static void Rate();

    template <class R>
    static void Reflect(R& r) {
        r.Field("rateDelay", &CallRate::rateDelay);
    }

private:
    engine::Routine WaitDelay();
    engine::Routine WaitAndroidRate();

    static engine::ProcessStatic<engine::Ref<CallRate>> script;
    static engine::ProcessStatic<bool> canRate;
};

}  // namespace game
