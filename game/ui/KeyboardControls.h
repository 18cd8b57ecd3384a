#pragma once
// Desktop play: keys press the on-screen controls (Shift run, C crouch, E the contextual button that shows:
// buy or steal, take, else sell; F1 the advert debugger), so a keyboard player goes through exactly the
// paths a thumb does. Space is the "Jump" virtual button.
#include "engine/scene/Component.h"
#include "engine/ui/Button.h"

namespace game {

class Ads;

class KeyboardControls : public engine::Component {
public:
    engine::Ref<engine::Button> runButton;
    engine::Ref<engine::Button> crouchButton;
    engine::Ref<engine::Button> interactButton;
    engine::Ref<engine::Button> takeButton;
    engine::Ref<engine::Button> upgradeButton;  // Sell
    engine::Ref<Ads> ads;

    void Update() override;

    template <class R>
    static void Reflect(R& r) {
        r.Field("runButton", &KeyboardControls::runButton);
        r.Field("crouchButton", &KeyboardControls::crouchButton);
        r.Field("interactButton", &KeyboardControls::interactButton);
        r.Field("takeButton", &KeyboardControls::takeButton);
        r.Field("upgradeButton", &KeyboardControls::upgradeButton);
        r.Field("ads", &KeyboardControls::ads);
    }
};

}  // namespace game
