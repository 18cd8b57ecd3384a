/*
 * Gives each test derived from the fixture here the same start: clock and process-wide engine
 * state are reset before the engine is registered, then the screen size and content root are set.
 * The earlier root is kept across the test and put back afterwards.
 */
#pragma once
// Shared set-up for the component tests: a fresh process state, a known screen size, the fixture content.
#include <gtest/gtest.h>

#include <string>

#include "engine/assets/Resources.h"
#include "engine/core/ProcessState.h"
#include "engine/core/Screen.h"
#include "engine/platform/Application.h"
#include "engine/runtime/EngineModule.h"
#include "engine/scene/Scene.h"
#include "support/TestSupport.h"

namespace componenttest {

constexpr double kFrame = 1.0 / 60.0;

class ComponentsTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::ResetEngineClock();
        engine::ProcessState::ResetAll();
        engine::RegisterEngine();
        engine::Screen::SetSize(800, 600);
        _previousRoot = engine::Resources::ContentRoot();
        engine::Resources::SetContentRoot(std::string(ZORB_FIXTURES_DIR) + "/components");
    }
    void TearDown() override {
        engine::Resources::SetContentRoot(_previousRoot);
        engine::Screen::SetSize(1280, 720);
        // A derived fixture's Scene member is destroyed only after TearDown, so clearing the
        // pointer here keeps it from outliving that scene.
        engine::Scene::SetActive(nullptr);
    }

private:
    std::string _previousRoot;
};

}  // namespace componenttest
