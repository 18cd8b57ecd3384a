#include "game/services/CallRate.h"

#include "engine/services/review/InAppReview.h"

namespace game {

engine::ProcessStatic<engine::Ref<CallRate>> CallRate::script{engine::Ref<CallRate>{}, "CallRate.script"};
engine::ProcessStatic<bool> CallRate::canRate{false, "CallRate.canRate"};

void CallRate::Start() {
    // A second prompt in the scene stays inert; one of a newly loaded scene finds the old one gone.
    if (script->Get()) return;
    *script = this;
    StartRoutine(WaitDelay());
}

engine::Routine CallRate::WaitDelay() {
    co_await engine::WaitForSecondsRealtime(rateDelay);
    *canRate = true;
}

void CallRate::Rate() {
    if (!*canRate) return;
    // Armed by a scene that has gone and no prompt of the new one yet: stay armed for it.
    CallRate* registered = script->Get();
    if (!registered) return;
    *canRate = false;
    registered->StartRoutine(registered->WaitAndroidRate());
}

engine::Routine CallRate::WaitAndroidRate() {
    std::unique_ptr<engine::IReviewManager> manager = engine::InAppReview::CreateManager();
    auto request = manager->RequestReviewFlow();
    co_await engine::WaitFor(request);
    if (request->Error() != engine::ReviewErrorCode::NoError) co_return;
    auto launch = manager->LaunchReviewFlow(request->GetResult());
    co_await engine::WaitFor(launch);
}

}  // namespace game
