/*
 * Keeps a process-wide list of named reset callbacks and runs them in the order they were
 * registered.
 */
#include "engine/core/ProcessState.h"

#include <vector>

namespace engine {
namespace {
// Built on the first call, so statics in other source files can register during start-up whatever
// their initialisation order.
std::vector<std::pair<std::string, std::function<void()>>>& Registry() {
    static std::vector<std::pair<std::string, std::function<void()>>> registry;
    return registry;
}
}  // namespace

void ProcessState::Register(std::string name, std::function<void()> reset) {
    Registry().emplace_back(std::move(name), std::move(reset));
}

void ProcessState::ResetAll() {
    for (auto& [name, reset] : Registry()) reset();
}

size_t ProcessState::Count() {
    return Registry().size();
}

}  // namespace engine
