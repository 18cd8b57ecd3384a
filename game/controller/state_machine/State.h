#pragma once
// The abstract base of every state of a StateMachine<T>. A state is a plain object built once
// by its machine and reused for the machine's whole life: entering or leaving it never creates or destroys
// it, so it keeps its fields between visits and resets what it needs in its own OnEnter.
#include "engine/core/Event.h"

namespace game {

class State {
public:
    virtual ~State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // Raised each time the state has been entered, after its own OnEnter.
    engine::Event<> StateEntered;
    // Raised each time the state has been left, after its own OnExit.
    engine::Event<> StateExited;

    void Enter();
    void Update();
    void LateUpdate();
    void Exit();

protected:
    State() = default;
    // Hooks, in slot order; all empty by default.
    virtual void OnEnter() {}
    virtual void OnUpdate() {}
    virtual void OnLateUpdate() {}
    virtual void OnExit() {}
};

}  // namespace game
