/*
 * Appends a JSON line to the output on each fixed step once Open has succeeded; after the output
 * fails, steps return early and the game runs on.
 */
#include "app/Trace.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Rigidbody.h"
#include "game/controller/PlayerStateMachine.h"
#include "game/controller/SurfaceTracker.h"
#include "game/controller/state_machine/StateTypeName.h"

namespace app {

// Keeps the path before opening, because a write that fails in a later step names it in its error.
bool TraceModule::Open(const std::string& path) {
    std::string why;
    _path = path;
    if (_out.Open(path, &why)) return true;
    engine::Log::Error("Cannot write the trace to " + path + ": " + why);
    return false;
}

void TraceModule::OnFixedStep(float) {
    if (!_out.IsOpen() || _out.Failed() || !_scene) return;
    // A scene without a player still gets its line per step, so step counts line up with the trace.
    engine::GameObject* player = _scene->FindWithTag("Player");
    auto* machine = player ? player->GetComponent<game::PlayerStateMachine>() : nullptr;
    auto* body = player ? player->GetComponent<engine::Rigidbody>() : nullptr;
    engine::Vector3 p = player ? player->transform()->position() : engine::Vector3(0.0f);
    engine::Vector3 v = body ? body->velocity() : engine::Vector3(0.0f);
    nlohmann::json line;
    line["t"] = engine::Time::fixedTime();
    auto* state = machine ? machine->CurrentState() : nullptr;
    // Dereferenced so that typeid looks at the state object, not the pointer; empty without a
    // player, machine or current state.
    line["state"] = state ? game::DemangledClassName(typeid(*state)) : "";
    line["pos"] = {p.x, p.y, p.z};
    line["vel"] = {v.x, v.y, v.z};
    // False also covers a missing or not yet started machine, so it alone does not mean airborne.
    line["grounded"] = machine && machine->HasStarted() ? machine->SurfaceTracker().IsGrounded() : false;
    std::string text = line.dump();
    text += '\n';
    // Write comes first in the condition, so _reported silences only repeated messages, never a
    // write.
    if (!_out.Write(text) && !_reported) {
        _reported = true;
        engine::Log::Error("Writing the trace to " + _path + " failed; it ends here");
    }
}

}  // namespace app
