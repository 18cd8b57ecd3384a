#pragma once
// Where an outside service lives: the implementation a platform build installs, or else the stand-in we
// ship, made on first use. A new process (ProcessState::ResetAll) runs the slot's reset on its stand-in;
// an installed service stays until it is replaced.
#include <functional>
#include <memory>
#include <utility>

#include "engine/core/ProcessState.h"

namespace engine {

template <class Interface, class StandIn>
class ServiceSlot {
public:
    using Reset = std::function<void(std::unique_ptr<StandIn>&)>;

    // By default a new process starts with a fresh stand-in: nothing initialised, loaded or queued.
    explicit ServiceSlot(
        const char* name, Reset reset = [](std::unique_ptr<StandIn>& s) { s.reset(); })
        : _reset(std::move(reset)) {
        ProcessState::Register(name, [this] { _reset(_standIn); });
    }
    ServiceSlot(const ServiceSlot&) = delete;
    ServiceSlot& operator=(const ServiceSlot&) = delete;

    Interface& Get() {
        if (_installed) return *_installed;
        if (!_standIn) _standIn = std::make_unique<StandIn>();
        return *_standIn;
    }
    void Install(Interface* service) { _installed = service; }

private:
    std::unique_ptr<StandIn> _standIn;
    Interface* _installed = nullptr;
    Reset _reset;
};

}  // namespace engine
