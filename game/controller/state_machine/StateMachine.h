#pragma once
// A component that owns a fixed list of pre-built states of type T, switches between them and forwards
// the engine's physics-step and late-frame calls to the current one.
//
// A switch requested by type (SetState<A>()) is not carried out at once: it is stored as pending and
// applied at the start of the next physics step, before that step's state update. So every transition
// happens at a physics-step boundary, whatever asked for it, and of several requests made before one step
// only the last is applied.
#include <concepts>
#include <memory>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Log.h"
#include "engine/scene/Component.h"
#include "game/controller/state_machine/State.h"
#include "game/controller/state_machine/StateMachineError.h"
#include "game/controller/state_machine/StateTypeName.h"

namespace game {

template <typename T>
requires std::derived_from<T, State>
class StateMachine : public engine::Component {
public:
    // Raised after every applied switch, with the new current state.
    engine::Event<T*> StateChanged;

    // The state that receives the ticks; null until the first switch is applied.
    T* CurrentState() const { return _currentState; }

    // Requests a switch to the first buffered state that is an A; applied at the next physics step.
    // Throws StateMachineError when none is buffered; then nothing changes (an earlier request survives).
    template <typename A>
    requires std::derived_from<A, T>
    void SetState() {
        T* found = nullptr;
        for (auto& s : StatesBuffer) {
            if (dynamic_cast<A*>(s.get())) {
                found = s.get();
                break;
            }
        }
        if (!found) throw StateMachineError(StateTypeName<A>());
        _switchingState = found;
        if (SendDebugInfo) engine::Log::Info(StateTypeName<A>());
    }

    // Switches to the given instance at once: exit the old, enter the new, raise StateChanged.
    // Switching to the current state exits and re-enters it.
    void SetState(T* state) {
        if (_currentState) _currentState->Exit();
        SetCurrentState(state);
        state->Enter();
        StateChanged.Raise(_currentState);
    }

    // The first buffered state that is a TState, in buffer order, or null. No side effects.
    template <typename TState>
    requires std::derived_from<TState, T> TState* GetState() const {
        for (auto& s : StatesBuffer)
            if (auto* t = dynamic_cast<TState*>(s.get())) return t;
        return nullptr;
    }

    // The pending request (null when nothing is pending): for diagnostics and tests.
    T* PendingState() const { return _switchingState; }

    template <class R>
    static void ReflectMachine(R& r) {
        r.Field("SendDebugInfo", &StateMachine::SendDebugInfo, "log the type name of every switch request");
    }

protected:
    void SetCurrentState(T* state) { _currentState = state; }

    // Called every frame.
    virtual void OnUpdate() {}
    // Called every physics step, after the current state's update.
    virtual void OnFixedUpdate() {}

    // Every state the machine can switch to, built by the concrete machine at start; owned here. The order
    // decides lookups (first match wins).
    std::vector<std::unique_ptr<T>> StatesBuffer;

private:
    void FixedUpdate() final {
        if (_switchingState) {
            // A request made while this one is applied (from an exit or entry hook or a listener) is
            // cleared with it: the pending slot is emptied after the switch, not before.
            SetState(_switchingState);
            _switchingState = nullptr;
        }
        // Left open by the design: a machine whose start requested no state. We skip the update rather
        // than dereference null.
        if (_currentState) _currentState->Update();
        OnFixedUpdate();
    }

    void Update() final { OnUpdate(); }

    void LateUpdate() final {
        if (_currentState) _currentState->LateUpdate();
    }

    // Set in the scene editor; when true every switch request by type logs the requested type's name.
    bool SendDebugInfo = false;
    T* _switchingState = nullptr;
    T* _currentState = nullptr;
};

}  // namespace game
