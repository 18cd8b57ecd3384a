#include "game/ui/KeyboardControls.h"

#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "game/services/Ads.h"

namespace game {

namespace {
// A hidden or disabled control does nothing from the keyboard either.
bool Press(engine::Ref<engine::Button>& button) {
    if (!button || !button->gameObject()->activeInHierarchy() || !button->interactable) return false;
    button->Click();
    return true;
}
}  // namespace

void KeyboardControls::Update() {
    using engine::Input;
    using engine::KeyCode;
    if (Input::GetKeyDown(KeyCode::LeftShift) || Input::GetKeyDown(KeyCode::RightShift)) Press(runButton);
    if (Input::GetKeyDown(KeyCode::C)) Press(crouchButton);
    // One key, one action: the first contextual button on screen, as a thumb would pick the one it sees.
    if (Input::GetKeyDown(KeyCode::E) && !Press(interactButton) && !Press(takeButton)) Press(upgradeButton);
    if (Input::GetKeyDown(KeyCode::F1) && ads) ads->ShowAdsMediation();
}

}  // namespace game
