#pragma once
// Statics that live for the process (the balance, the income multiplier, advert switches...) register
// a reset here, so a test can start a "new process" in-process: tear the scene down, ResetAll, load again.
#include <functional>
#include <string>
#include <utility>

namespace engine {

class ProcessState {
public:
    static void Register(std::string name, std::function<void()> reset);
    static void ResetAll();
    static size_t Count();
};

// A process-lived value that returns to its initial value on ProcessState::ResetAll.
template <typename T>
class ProcessStatic {
public:
    explicit ProcessStatic(T initial, const char* name = "static") : _value(initial), _initial(initial) {
        ProcessState::Register(name, [this] { _value = _initial; });
    }
    ProcessStatic(const ProcessStatic&) = delete;
    ProcessStatic& operator=(const ProcessStatic&) = delete;

    T& operator*() { return _value; }
    const T& operator*() const { return _value; }
    T* operator->() { return &_value; }
    const T* operator->() const { return &_value; }
    ProcessStatic& operator=(T value) {
        _value = std::move(value);
        return *this;
    }
    T& Get() { return _value; }
    const T& Get() const { return _value; }

private:
    T _value;
    T _initial;
};

}  // namespace engine
