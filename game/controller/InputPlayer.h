#pragma once
// The player's on-screen controls (a joystick and the jump, run, crouch and skin buttons) and the keyboard
// "Jump" button, turned into plain events and flags. It owns no movement: whichever movement state is
// current listens to these events while it is current. The joystick's direction is read from Joystick()
// whenever a state needs it, never turned into an event.
//
// A plain object stored inside the player's state machine component; its references are scene data of
// that component ("Input": {"_joystick": ..., "_jumpButton": ...}).
#include "engine/core/Event.h"
#include "engine/scene/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/Joystick.h"

namespace game {

class ButtonHighlighter;

class InputPlayer {
public:
    engine::Event<> JumpPerformed;    // jump button clicked, or keyboard "Jump" went down this frame
    engine::Event<> RunPerformed;     // running switched on
    engine::Event<> RunCancelled;     // running switched off
    engine::Event<> CrouchPerformed;  // crouch button clicked (or IsCrouching went false -> true)
    engine::Event<> CrouchCancelled;  // IsCrouching went true -> false
    engine::Event<> SkinButtonClicked;

    engine::Joystick* Joystick() const { return _joystick.Get(); }
    engine::Button* CrouchButton() const { return _crouchButton.Get(); }
    engine::Button* RunButton() const { return _runButton.Get(); }

    bool IsRunning() const { return _isRunning; }
    // Raises RunPerformed or RunCancelled on a change, then shows or hides the run highlight.
    void SetIsRunning(bool value);
    bool IsCrouching() const { return _isCrouching; }
    // Raises CrouchPerformed or CrouchCancelled on a change. Nothing in the game writes it.
    void SetIsCrouching(bool value);

    // Once, at the end of the player's start: finds the run highlight and attaches the click listeners.
    void Start();
    // Every frame: the keyboard "Jump" button, only in the frame it goes down.
    void Update();
    // Detaches the click listeners (nothing calls it: the listeners live as long as the buttons).
    void Dispose();

    template <class R>
    static void Reflect(R& r) {
        r.Field("_joystick", &InputPlayer::_joystick, "the on-screen stick");
        r.Field("_jumpButton", &InputPlayer::_jumpButton);
        r.Field("_runButton", &InputPlayer::_runButton, "a toggle; carries a ButtonHighlighter");
        r.Field("_crouchButton", &InputPlayer::_crouchButton, "carries a ButtonHighlighter");
        r.Field("_skinButton", &InputPlayer::_skinButton);
    }

private:
    void OnJumpButtonClicked();
    void OnRunButtonClicked();
    void OnCrouchButtonClicked();
    void OnSkinButtonClicked();

    bool _isRunning = false;
    bool _isCrouching = false;
    engine::Ref<engine::Joystick> _joystick;
    engine::Ref<engine::Button> _jumpButton;
    engine::Ref<engine::Button> _runButton;
    engine::Ref<engine::Button> _crouchButton;
    engine::Ref<engine::Button> _skinButton;
    engine::Ref<ButtonHighlighter> _runButtonHighlighter;
};

}  // namespace game
