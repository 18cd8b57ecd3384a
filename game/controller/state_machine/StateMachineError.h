#pragma once
// The error a StateMachine<T> raises when a state type is requested that its buffer does not hold
// Only the message is fixed: "States does not contain state of type {0}".
#include <stdexcept>
#include <string>

namespace game {

class StateMachineError : public std::runtime_error {
public:
    explicit StateMachineError(const std::string& typeName)
        : std::runtime_error("States does not contain state of type " + typeName), _typeName(typeName) {}
    const std::string& typeName() const { return _typeName; }

private:
    std::string _typeName;
};

}  // namespace game
