#include "game/controller/InputPlayer.h"

#include "engine/input/Input.h"
#include "game/controller/ButtonHighlighter.h"

namespace game {

void InputPlayer::SetIsRunning(bool value) {
    if (value == _isRunning) return;
    _isRunning = value;
    if (value) {
        RunPerformed.Raise();
        _runButtonHighlighter->ShowHighlighter();
    } else {
        RunCancelled.Raise();
        _runButtonHighlighter->HideHighlighter();
    }
}

void InputPlayer::SetIsCrouching(bool value) {
    if (value == _isCrouching) return;
    _isCrouching = value;
    if (value)
        CrouchPerformed.Raise();
    else
        CrouchCancelled.Raise();
}

void InputPlayer::Start() {
    _runButtonHighlighter = _runButton->GetComponent<ButtonHighlighter>();
    _jumpButton->onClick.Subscribe(this, &InputPlayer::OnJumpButtonClicked);
    _runButton->onClick.Subscribe(this, &InputPlayer::OnRunButtonClicked);
    _crouchButton->onClick.Subscribe(this, &InputPlayer::OnCrouchButtonClicked);
    _skinButton->onClick.Subscribe(this, &InputPlayer::OnSkinButtonClicked);
}

void InputPlayer::Update() {
    if (engine::Input::GetButtonDown("Jump")) JumpPerformed.Raise();
}

void InputPlayer::Dispose() {
    if (_jumpButton) _jumpButton->onClick.Unsubscribe(this, &InputPlayer::OnJumpButtonClicked);
    if (_runButton) _runButton->onClick.Unsubscribe(this, &InputPlayer::OnRunButtonClicked);
    if (_crouchButton) _crouchButton->onClick.Unsubscribe(this, &InputPlayer::OnCrouchButtonClicked);
    if (_skinButton) _skinButton->onClick.Unsubscribe(this, &InputPlayer::OnSkinButtonClicked);
}

void InputPlayer::OnJumpButtonClicked() { JumpPerformed.Raise(); }

void InputPlayer::OnRunButtonClicked() { SetIsRunning(!_isRunning); }

void InputPlayer::OnCrouchButtonClicked() { CrouchPerformed.Raise(); }

void InputPlayer::OnSkinButtonClicked() { SkinButtonClicked.Raise(); }

}  // namespace game
