#pragma once
// The world fixture: a base of three places, a catalogue of three units, a carriage with ten units on
// offer, a player with the interaction query, and the canvases (tests/fixtures/world/World.json). Each
// Start() is a fresh process over the same data folder.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/assets/Reflection.h"
#include "engine/core/Clock.h"
#include "engine/scene/Scene.h"
#include "support/TestSupport.h"

namespace game {
class Base;
class BuyObject;
class Conveyor;
class IdleObject;
}  // namespace game

namespace worldtest {

class FixedTime : public engine::ILocalTimeSource {
public:
    engine::LocalDateTime now;
    engine::LocalDateTime Now() const override { return now; }
    void Set(const char* text, int micros = 0);
};

class WorldTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A fresh process: statics reset, the fixture scene loaded (optionally edited first), first frame run.
    void Start(const std::function<void(engine::Json&)>& edit = {});
    // Frames of dt real seconds until `seconds` have passed.
    void Run(double seconds, double dt = 1.0 / 60.0);
    engine::Scene& S() { return *scene; }

    game::Base& OurBase();
    game::Conveyor& Carriage();
    engine::Transform* Place(int i);
    // The unit standing on a place, or null.
    engine::GameObject* UnitOn(int place);
    game::IdleObject* IdleOn(int place);
    bool Shown(const char* path);
    // The unit the carriage offers now.
    game::BuyObject* Offered();
    // Re-draws the offer until it is a unit of this number.
    game::BuyObject* Offer(int unitNumber);
    // Teleports the player (its rigid body goes there at the next physics step).
    void MovePlayerTo(const engine::Vector3& p);
    int Plays(const char* objectName) const;

    // For edits: an object of the fixture's JSON by its path of names ("OurBase/Places").
    static engine::Json& ObjectAt(engine::Json& scene, const std::string& path);

    testsupport::TempDir dir;
    FixedTime clock;
    std::unique_ptr<engine::Scene> scene;

private:
    std::string previousRoot;
};

}  // namespace worldtest
