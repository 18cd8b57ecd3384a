#pragma once
// The actions of the interact and upgrade buttons: act on the target the interaction query chose.
#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/ui/Button.h"

namespace game {

class Interact : public engine::Component {
public:
    // Buttons whose clicks call Do and DoUpgrade; either may be left empty and wired otherwise.
    engine::Ref<engine::Button> interactButton;
    engine::Ref<engine::Button> upgradeButton;

    // Buys, sells or picks up the chosen interaction target, whatever kind of object it is.
    static void Do();
    static void DoUpgrade();

    void Start() override;
    void OnDestroy() override;

    template <class R>
    static void Reflect(R& r) {
        r.Field("interactButton", &Interact::interactButton);
        r.Field("upgradeButton", &Interact::upgradeButton);
    }

private:
    static void ActOn(engine::Transform* target, const char* kind);

    engine::EventToken interactToken = 0;
    engine::EventToken upgradeToken = 0;
};

}  // namespace game
