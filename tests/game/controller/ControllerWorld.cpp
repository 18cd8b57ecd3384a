/*
 * Builds a controller scene, drives it by hand and records what the player does. Both constructors
 * end in Build(), which resets the process-wide state, loads the scene text, makes it active and
 * appends the rig that holds the player. Tests then set input through Stick() and Click(), and
 * Step() advances the scene and logs the state name. The destructor reports logged errors and puts
 * the shared settings back, so worlds should live one at a time.
 */
#include "ControllerWorld.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/assets/Resources.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/ProcessState.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Application.h"
#include "game/GameModule.h"
#include "game/controller/CameraRotation.h"
#include "game/controller/FollowCamera.h"
#include "game/controller/state_machine/StateTypeName.h"
#include "support/TestSupport.h"

namespace controllertest {

namespace {
// A file that can't be opened records a test failure but doesn't stop here: the caller gets an
// empty string.
std::string ReadFixture(const std::string& name) {
    std::string path = std::string(ZORB_FIXTURES_DIR) + "/controller/scenes/" + name + ".json";
    std::ifstream in(path);
    EXPECT_TRUE(in) << "missing fixture " << path;
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
}  // namespace

ControllerWorld::ControllerWorld(const std::string& sceneName, const std::string& variant) {
    Build(ReadFixture(sceneName), sceneName, variant);
}

ControllerWorld::ControllerWorld(const SceneText& scene, const std::string& variant) {
    Build(scene.json, scene.name, variant);
}

void ControllerWorld::Build(const std::string& sceneText, const std::string& sceneName,
                            const std::string& variant) {
    testsupport::ResetEngineClock();
    engine::ProcessState::ResetAll();
    engine::InputFeed::Reset();
    engine::Physics::gravity = engine::Vector3(0, -9.81f, 0);
    engine::Physics::queriesHitTriggers = true;
    engine::Screen::SetSize(1280, 720);
    game::RegisterGame();
    // The content root is shared by the whole process, so the old one is kept before the variant's
    // folder replaces it, and the destructor restores it.
    _previousRoot = engine::Resources::ContentRoot();
    engine::Resources::SetContentRoot(std::string(ZORB_FIXTURES_DIR) + "/controller/" + variant);

    std::string error;
    _scene = engine::SceneLoader::LoadText(sceneText, sceneName + ".json", &error);
    // A failed load is recorded, and an empty scene takes its place so that the lines below and
    // the destructor still have one to work on.
    if (!_scene) {
        ADD_FAILURE() << error;
        _scene = std::make_unique<engine::Scene>("empty");
    }
    engine::Scene::SetActive(_scene.get());
    if (!engine::SceneLoader::Append(*_scene, nlohmann::json::parse(ReadFixture("Rig")), "Rig.json", &error))
        ADD_FAILURE() << error;
    // The rig just appended supplies this object, so the lookup has to come after Append().
    // State(), Place() and the accessors rely on the pointer found here.
    if (engine::GameObject* go = _scene->Find("Player"))
        _player = go->GetComponent<game::PlayerStateMachine>();
    if (!_player) ADD_FAILURE() << "no player in the rig";
}

ControllerWorld::~ControllerWorld() {
    // A hook that threw is logged and skipped by the engine: in these worlds that is always a fault.
    for (const auto& m : _log.Messages())
        if (m.level == engine::LogLevel::Error) ADD_FAILURE() << "error logged: " << m.text;
    // Teardown runs while this scene is still the active one, and only then is the active pointer
    // cleared.
    _scene->Teardown();
    engine::Scene::SetActive(nullptr);
    engine::Resources::SetContentRoot(_previousRoot);
    engine::InputFeed::Reset();
}

std::string ControllerWorld::State() const {
    game::PlayerState* s = _player->CurrentState();
    // Dereferencing inside typeid gives the class of the actual state object, not the PlayerState
    // base.
    return s ? game::DemangledClassName(typeid(*s)) : "";
}

void ControllerWorld::Place(const engine::Vector3& position, float yawDegrees) {
    _player->transform()->SetPositionAndRotation(position, engine::math::Euler(0, yawDegrees, 0));
}

void ControllerWorld::SetCamera(float yawDegrees, float pitchDegrees) {
    engine::GameObject& rig = Find("CameraRig");
    // Both components go off before the rotation is set, so that neither can turn the rig away
    // from it in later steps.
    rig.GetComponent<game::FollowCamera>()->SetEnabled(false);
    rig.GetComponent<game::CameraRotation>()->SetEnabled(false);
    rig.transform()->SetRotation(engine::math::Euler(pitchDegrees, yawDegrees, 0));
}

void ControllerWorld::Stick(engine::Vector2 direction) {
    Find("GameCanvas/Joystick").GetComponent<engine::Joystick>()->SetKeyboardDirection(direction);
}

engine::Button& ControllerWorld::ButtonNamed(const std::string& name) {
    return *Find("GameCanvas/" + name).GetComponent<engine::Button>();
}

void ControllerWorld::Click(const std::string& buttonName) {
    // The button's handlers run at once, between steps, so a test can read their effect before it
    // calls Step().
    ButtonNamed(buttonName).Click();
}

engine::GameObject& ControllerWorld::Find(const std::string& path) {
    engine::GameObject* go = _scene->FindByPath(path);
    // Throwing lets callers use the reference without a null check, and the message names the path
    // that was not found.
    if (!go) throw std::runtime_error("no object " + path);
    return *go;
}

void ControllerWorld::Step(int frames) {
    for (int i = 0; i < frames; ++i) {
        _scene->Step(0.02);
        // Logged after the step, so entry k of a new world's log is the state that step k + 1
        // ended in.
        _stateLog.push_back(State());
    }
}

}  // namespace controllertest
