/*
 * Turns button clicks and the keyboard jump into events, and keeps running as a flag that changes
 * only through SetIsRunning. Clicks have no effect until Start has subscribed to the buttons, and
 * the keyboard is read only in Update. Both kinds of jump raise the same event, so listeners
 * cannot tell them apart.
 */
#include "game/controller/InputPlayer.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "game/controller/ButtonHighlighter.h"

namespace game {

void InputPlayer::SetIsRunning(bool value) {
    if (value == _isRunning) return;
    // Stored before the event is raised, so a listener that reads IsRunning already sees the new
    // value.
    _isRunning = value;
    if (value) {
        RunPerformed.Raise();
        if (_runButtonHighlighter) _runButtonHighlighter->ShowHighlighter();
    } else {
        RunCancelled.Raise();
        if (_runButtonHighlighter) _runButtonHighlighter->HideHighlighter();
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

namespace {
// The buttons are scene data; a missing one is reported and that control simply does nothing.
bool Present(const engine::Ref<engine::Button>& button, const char* field) {
    if (button) return true;
    engine::Log::Error(std::string("InputPlayer: no button set for ") + field);
    return false;
}
}  // namespace

void InputPlayer::Start() {
    // The highlighter is optional: without one on the run button, running still toggles and only
    // the highlight is skipped.
    if (_runButton) _runButtonHighlighter = _runButton->GetComponent<ButtonHighlighter>();
    if (Present(_jumpButton, "_jumpButton"))
        _jumpButton->onClick.Subscribe(this, &InputPlayer::OnJumpButtonClicked);
    if (Present(_runButton, "_runButton"))
        _runButton->onClick.Subscribe(this, &InputPlayer::OnRunButtonClicked);
    if (Present(_crouchButton, "_crouchButton"))
        _crouchButton->onClick.Subscribe(this, &InputPlayer::OnCrouchButtonClicked);
    if (Present(_skinButton, "_skinButton"))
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

void InputPlayer::OnJumpButtonClicked() {
    JumpPerformed.Raise();
}

void InputPlayer::OnRunButtonClicked() {
    // The first click raises RunPerformed, the second RunCancelled.
    SetIsRunning(!_isRunning);
}

void InputPlayer::OnCrouchButtonClicked() {
    // Raised on every click without touching _isCrouching, so a listener has to work out itself
    // whether the click means crouching or standing up.
    CrouchPerformed.Raise();
}

void InputPlayer::OnSkinButtonClicked() {
    SkinButtonClicked.Raise();
}

}  // namespace game
