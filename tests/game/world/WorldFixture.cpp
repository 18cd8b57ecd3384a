/*
 * Gives world tests a repeatable game: a fixed local time, a fixed random seed, a silent audio
 * backend and the scene in World.json. SetUp prepares the surroundings but loads no scene, so a
 * test calls Start before it uses Run or the lookups. Start can be called again to play a restart
 * within one test. The lookups find objects by path in the current scene, so what they return is
 * good only until the next Start or TearDown.
 */
#include "WorldFixture.h"

#include "engine/assets/Resources.h"
#include "engine/assets/SceneLoader.h"
#include "engine/audio/AudioBackend.h"
#include "engine/audio/SilentAudioBackend.h"
#include "engine/core/ProcessState.h"
#include "engine/core/Random.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/PreferencesStore.h"
#include "game/GameModule.h"
#include "game/world/Base.h"
#include "game/world/BuyObject.h"
#include "game/world/Conveyor.h"
#include "game/world/IdleObject.h"

using namespace engine;

namespace worldtest {

void FixedTime::Set(const char* text, int micros) {
    // A failed assertion leaves only this function, so the test goes on after a bad text. The
    // microseconds are set after parsing, so that Parse cannot overwrite them.
    ASSERT_TRUE(LocalTime::Parse(text, now)) << text;
    now.microsecond = micros;
}

void WorldTest::SetUp() {
    testsupport::ResetEngineClock();
    game::RegisterGame();
    ASSERT_TRUE(DataFolder::Set(dir.path()));
    ASSERT_TRUE(Prefs::Open(dir.path()));
    previousRoot = Resources::ContentRoot();
    Resources::SetContentRoot(std::string(ZORB_FIXTURES_DIR) + "/world");
    LocalTime::SetSource(&clock);
    clock.Set("2026-05-01 10:00:00");
    // The same seed for each test makes the order of random offers repeat from run to run.
    Random::InitState(20260501);
    Audio::silent().Reset();
}

void WorldTest::TearDown() {
    // The scene goes first, while the clock, content root and preferences its objects may use are
    // still in place. The clock is a member of the fixture, so LocalTime must let go of it before
    // the fixture is destroyed.
    scene.reset();
    ProcessState::ResetAll();
    LocalTime::SetSource(nullptr);
    Resources::SetContentRoot(previousRoot);
    Prefs::Close();
}

// Drops the old scene and the per-process state before loading, as a new launch would, but does
// not set the clock back or reopen the preferences. The edit changes the parsed copy before any
// object is built from it, so the fixture file stays as it is.
void WorldTest::Start(const std::function<void(Json&)>& edit) {
    if (scene) scene->Teardown();
    scene.reset();
    ProcessState::ResetAll();
    std::string error;
    auto json = Resources::ReadJson("World.json", &error);
    ASSERT_TRUE(json) << error;
    if (edit) edit(*json);
    scene = SceneLoader::LoadJson(*json, "World.json", &error);
    ASSERT_TRUE(scene) << error;
    // A step of no length lets the objects start without game time passing.
    scene->Step(0.0);
}

void WorldTest::Run(double seconds, double dt) {
    // Adding 0.5 rounds to the nearest frame. 0.3 / 0.1 comes out just under 3 in floating point
    // and would otherwise be cut to 2 frames.
    int frames = static_cast<int>(seconds / dt + 0.5);
    for (int i = 0; i < frames; ++i) scene->Step(dt);
}

game::Base& WorldTest::OurBase() {
    return *scene->FindByPath("OurBase")->GetComponent<game::Base>();
}

game::Conveyor& WorldTest::Carriage() {
    return *scene->FindByPath("Conveyor")->GetComponent<game::Conveyor>();
}

Transform* WorldTest::Place(int i) {
    return scene->FindByPath("OurBase/Places")->transform()->GetChild(i);
}

// A unit being destroyed can still be listed as a child, so it is passed over and the first live
// one counts. An empty place gives null.
GameObject* WorldTest::UnitOn(int place) {
    Transform* p = Place(place);
    for (Transform* c : p->children())
        if (!c->gameObject()->IsDestroying()) return c->gameObject();
    return nullptr;
}

game::IdleObject* WorldTest::IdleOn(int place) {
    GameObject* unit = UnitOn(place);
    return unit ? unit->GetComponent<game::IdleObject>() : nullptr;
}

bool WorldTest::Shown(const char* path) {
    GameObject* go = scene->FindByPath(path);
    EXPECT_TRUE(go) << path;
    return go && go->activeInHierarchy();
}

game::BuyObject* WorldTest::Offered() {
    Transform* child = Carriage().child.Get();
    return child ? child->gameObject()->GetComponent<game::BuyObject>() : nullptr;
}

// Draws again until the wanted unit is on offer and standing still. The limit of 1000 draws turns
// a unit that never comes up into a test failure and a null result instead of an endless loop.
game::BuyObject* WorldTest::Offer(int unitNumber) {
    for (int i = 0; i < 1000; ++i) {
        game::BuyObject* offered = Offered();
        if (offered && offered->unitNumber == unitNumber && !offered->IsWalking()) {
            scene->Step(0.0);  // its start, the first time it is offered
            return offered;
        }
        Carriage().RandomUnit();
    }
    ADD_FAILURE() << "unit " << unitNumber << " is never offered";
    return nullptr;
}

void WorldTest::MovePlayerTo(const Vector3& p) {
    GameObject* player = scene->FindByPath("Player");
    player->transform()->SetPosition(p);
    // The body keeps its own position and speed, so moving the transform alone could let physics
    // carry the player away again.
    if (auto* body = player->GetComponent<Rigidbody>()) {
        body->SetPosition(p);
        body->SetVelocity(Vector3(0.0f));
    }
}

int WorldTest::Plays(const char* objectName) const {
    return Audio::silent().PlayCount(objectName);
}

// Follows the path one name at a time. For "OurBase/Places" it finds OurBase among the top
// objects, then searches its children for Places. If siblings share a name the last one wins, and
// a missing name throws. The result refers into the given document, so changes made through it
// reach the scene that Start loads.
Json& WorldTest::ObjectAt(Json& json, const std::string& path) {
    Json* list = &json["objects"];
    Json* found = nullptr;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        found = nullptr;
        for (Json& o : *list)
            if (o.value("name", "") == name) found = &o;
        if (!found) throw std::runtime_error("no object " + path + " in the fixture");
        if (slash == std::string::npos) break;
        list = &(*found)["children"];
        start = slash + 1;
    }
    return *found;
}

}  // namespace worldtest
