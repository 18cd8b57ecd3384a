// The interaction query (nearest take, interaction and upgrade targets, buttons and panels), craft mode,
// and the buttons' actions.
#include <memory>
#include <vector>

#include "WorldFixture.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessState.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/SphereCollider.h"
#include "engine/ui/Button.h"
#include "game/economy/CoinsManager.h"
#include "game/economy/Save.h"
#include "game/world/Base.h"
#include "game/world/Interact.h"
#include "game/world/InteractObject.h"
#include "game/world/PlayerRaycast.h"
#include "support/TestSupport.h"

using namespace engine;
using game::Interact;
using game::PlayerRaycast;

namespace {

// Anything actionable: a stolen unit's pick-up goes through the same interface.
class Probe : public Component, public game::InteractObject {
public:
    // The object GetGUI() hands to the query, which switches it on while this probe is the chosen
    // target and off again once it is not.
    Ref<GameObject> panel;
    // Counts presses that got through. A test compares it before and after a press that must be
    // refused.
    int interactions = 0;
    GameObject* GetGUI() override { return panel.Get(); }
    void Interact() override { ++interactions; }
};

constexpr int kTake = PlayerRaycast::kTakeLayer;
constexpr int kInteract = PlayerRaycast::kInteractLayer;
constexpr int kUpgrade = PlayerRaycast::kUpgradeLayer;

// Builds a bare scene by hand instead of loading the world fixture: a player with the query, four
// hidden buttons, and whatever targets a test adds. Tests place targets, call Step() so that the
// query runs, then read the buttons, the panels and the static choices of PlayerRaycast.
class InteractionTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::ResetEngineClock();
        // The choices are static and outlive a scene, so they are cleared here too; otherwise a
        // case that expects no choice could see the one made before it.
        ProcessState::ResetAll();
        scene = std::make_unique<Scene>();
        Scene::SetActive(scene.get());
        GameObject* player = scene->CreateGameObject("Player");
        raycast = player->AddComponent<PlayerRaycast>();
        raycast->takeButton = Button("Take");
        raycast->interactButton = Button("Interact");
        raycast->upgradeButton = Button("Upgrade");
        raycast->putCraftButton = Button("PutCraft");
        scene->Step(0.0);
    }
    void TearDown() override {
        scene.reset();
        ProcessState::ResetAll();
    }
    Ref<GameObject> Button(const char* name) {
        GameObject* b = scene->CreateGameObject(name);
        // Starts hidden, so a button found shown after a step was switched on by the query.
        b->SetActive(false);
        return Ref<GameObject>(b);
    }
    // A small target whose pivot is `distance` away from the player, in a direction of its own.
    Probe* Target(int layer, float distance) {
        // Turns by 0.7 rad per target, so targets at the same distance do not overlap. In the tie
        // case both stand at 0.7 m but about 0.48 m from each other, well over their 0.05 m radii.
        float angle = 0.7f * static_cast<float>(targets.size());
        Vector3 at = distance * Vector3(std::cos(angle), 0.0f, std::sin(angle));
        GameObject* go = Inactive("Target" + std::to_string(targets.size()), layer, at);
        go->AddComponent<SphereCollider>()->radius = 0.05f;
        return Actionable(go);
    }
    // A big box that reaches into the sphere while its pivot is 5 m away.
    Probe* FarPivot(int layer) {
        GameObject* go = Inactive("Big", layer, Vector3(0, 0, -5));
        auto* box = go->AddComponent<BoxCollider>();
        box->size = Vector3(2, 2, 9.0f);
        // The centre lies at z = -5 + 4 = -1 and half the depth is 4.5, so the box spans z from
        // -5.5 to 3.5 and encloses the player at the origin.
        box->center = Vector3(0, 0, 4.0f);
        return Actionable(go);
    }
    // Built inactive so the collider joins the physics with its final shape.
    GameObject* Inactive(const std::string& name, int layer, const Vector3& at) {
        GameObject* go = scene->CreateGameObject(name);
        go->SetActive(false);
        go->SetLayer(layer);
        go->transform()->SetPosition(at);
        return go;
    }
    // Finishes a target: the probe, a hidden panel as its child, and an entry in targets, whose
    // order of creation is what the table's indices refer to. Activation comes last, when collider
    // and probe are both in place.
    Probe* Actionable(GameObject* go) {
        Probe* probe = go->AddComponent<Probe>();
        GameObject* panel = scene->CreateGameObject("Panel", go->transform());
        panel->SetActive(false);
        probe->panel = Ref<GameObject>(panel);
        targets.push_back(probe);
        go->SetActive(true);
        return probe;
    }
    bool Shown(const Ref<GameObject>& go) const { return go->activeSelf(); }
    bool PanelShown(Probe* p) const { return p->panel->activeSelf(); }
    // 0.02 s is long enough for a physics step to fall within the frame, which moved colliders and
    // the query depend on.
    void Step() { scene->Step(0.02); }

    std::unique_ptr<Scene> scene;
    PlayerRaycast* raycast = nullptr;
    // Plain pointers to components the scene owns. They dangle once the scene is rebuilt, so the
    // list has to be cleared along with it.
    std::vector<Probe*> targets;
};

}  // namespace

// Take and interaction compete, and the nearer one gets its button; upgrade is judged apart from
// them. Losing to a take hides the interaction's button and panel but not the choice itself: with
// take at 0.5 and interaction at 0.8, hitInterract still names the second spot.
TEST_F(InteractionTest, SelectionTable) {
    struct Spot {
        int layer;
        float distance;  // < 0: the big collider with its pivot 5 m away
    };
    struct Case {
        const char* what;
        std::vector<Spot> spots;  // in the order the query reports them
        bool take, interact, upgrade;
        int chosenInteraction;  // index into spots, -1 for none
        // Expected panel state per spot, by the same index as spots.
        std::vector<bool> panels;
    };
    // The two "first" cases use the same distances in reverse, so the result cannot hang on the
    // order of reporting. In the far pivot case the button shows while nothing is chosen:
    // overlapping the collider is enough for the button, but the choice goes by the distance to
    // the pivot.
    const Case cases[] = {
        {"nothing near", {{kInteract, 1.5f}, {kTake, 3.0f}}, false, false, false, -1, {false, false}},
        {"take nearer than interaction",
         {{kTake, 0.5f}, {kInteract, 0.8f}},
         true,
         false,
         false,
         1,
         {false, false}},
        {"interaction nearer than take",
         {{kInteract, 0.5f}, {kTake, 0.8f}},
         false,
         true,
         false,
         0,
         {true, false}},
        {"a tie goes to interaction",
         {{kTake, 0.7f}, {kInteract, 0.7f}},
         false,
         true,
         false,
         1,
         {false, true}},
        {"farther first", {{kInteract, 0.9f}, {kInteract, 0.4f}}, false, true, false, 1, {false, true}},
        {"nearer first", {{kInteract, 0.4f}, {kInteract, 0.9f}}, false, true, false, 0, {true, false}},
        {"upgrade", {{kUpgrade, 0.5f}}, false, false, true, -1, {true}},
        {"upgrade beside interaction",
         {{kUpgrade, 0.3f}, {kInteract, 0.6f}},
         false,
         true,
         true,
         1,
         {true, true}},
        {"big collider, far pivot", {{kInteract, -1.0f}}, false, true, false, -1, {false}},
        {"layers outside the mask", {{0, 0.2f}, {12, 0.3f}}, false, false, false, -1, {false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // gtest runs these two around the whole test, not around a loop pass, so they are called
        // by hand to give this case a new scene and empty choices.
        TearDown();
        SetUp();
        // The old probes died with their scene. Clearing also restarts the angles and names at
        // zero, so a case does not depend on its position in the table.
        targets.clear();
        for (const Spot& s : c.spots) s.distance < 0 ? FarPivot(s.layer) : Target(s.layer, s.distance);
        Step();
        EXPECT_EQ(Shown(raycast->takeButton), c.take);
        EXPECT_EQ(Shown(raycast->interactButton), c.interact);
        EXPECT_EQ(Shown(raycast->upgradeButton), c.upgrade);
        Transform* chosen = c.chosenInteraction < 0 ? nullptr : targets[c.chosenInteraction]->transform();
        EXPECT_EQ(PlayerRaycast::hitInterract->Get(), chosen);
        for (size_t i = 0; i < c.panels.size(); ++i) EXPECT_EQ(PanelShown(targets[i]), c.panels[i]) << i;
    }
}

TEST_F(InteractionTest, ChoicesAndPanelsFollowThePlayer) {
    // The names describe the second stage. At first the probe called far wins at 0.9 m, because
    // nearer starts at 2.0 m, out of reach.
    Probe* far = Target(kInteract, 0.9f);
    Probe* nearer = Target(kInteract, 2.0f);
    Probe* upgrade = Target(kUpgrade, 0.5f);
    Step();
    EXPECT_EQ(PlayerRaycast::hitInterract->Get(), far->transform());
    EXPECT_TRUE(PanelShown(far));
    EXPECT_TRUE(PanelShown(upgrade));

    // Another target comes nearer: the first one's panel goes at once.
    nearer->transform()->SetPosition(Vector3(0.4f, 0, 0));
    Step();
    EXPECT_EQ(PlayerRaycast::hitInterract->Get(), nearer->transform());
    EXPECT_FALSE(PanelShown(far));
    EXPECT_TRUE(PanelShown(nearer));

    // Only a big collider with a far pivot left: its button shows, the previous choice stays.
    far->transform()->SetPosition(Vector3(0, 0, 10));
    nearer->transform()->SetPosition(Vector3(0, 0, 10));
    upgrade->transform()->SetPosition(Vector3(0, 0, 10));
    FarPivot(kInteract);
    Step();
    EXPECT_TRUE(Shown(raycast->interactButton));
    EXPECT_EQ(PlayerRaycast::hitInterract->Get(), nearer->transform());
    EXPECT_EQ(PlayerRaycast::hitUpgrade->Get(), upgrade->transform());

    // Walking away hides every button and panel; the choices are kept but unusable.
    targets.back()->gameObject()->SetActive(false);
    // Switched on by hand, so that finding it off below proves that this step hides the panel of a
    // choice that is merely kept.
    nearer->panel->SetActive(true);
    Step();
    EXPECT_FALSE(Shown(raycast->takeButton) || Shown(raycast->interactButton) ||
                 Shown(raycast->upgradeButton));
    EXPECT_FALSE(PanelShown(nearer));
    EXPECT_FALSE(PanelShown(upgrade));
    EXPECT_EQ(PlayerRaycast::hitInterract->Get(), nearer->transform());
}

TEST_F(InteractionTest, ButtonsActOnTheChosenTargets) {
    Probe* target = Target(kInteract, 0.5f);
    Probe* upgrade = Target(kUpgrade, 0.6f);
    Step();
    Interact::Do();
    Interact::DoUpgrade();
    EXPECT_EQ(target->interactions, 1);
    EXPECT_EQ(upgrade->interactions, 1);

    // Put away, going at the end of this frame, or gone: the press does nothing.
    target->gameObject()->SetActive(false);
    Interact::Do();
    EXPECT_EQ(target->interactions, 1);
    // Active again before it is destroyed, so the next refusal can come from the pending
    // destruction and not from the object being inactive.
    target->gameObject()->SetActive(true);
    scene->Destroy(target->gameObject());
    Interact::Do();
    EXPECT_EQ(target->interactions, 1);
    // A frame of zero length carries out the destruction without advancing time, after which the
    // stored choice reads as empty. The press that follows must cope with that.
    scene->Step(0.0);
    EXPECT_FALSE(*PlayerRaycast::hitInterract);
    Interact::Do();

    // A layer-11 object with nothing to act on is reported, not dereferenced.
    GameObject* bare = Inactive("Bare", kInteract, Vector3(0.2f, 0, 0));
    bare->AddComponent<SphereCollider>()->radius = 0.1f;
    bare->SetActive(true);
    Step();
    // Opened after the step, so the count covers what the press itself logs.
    LogCapture log;
    Interact::Do();
    EXPECT_EQ(log.Count(LogLevel::Warning, "Bare"), 1);
}

TEST_F(InteractionTest, CraftModeFollowsTheForwardRayOnLayerThree) {
    GameObject* ground = Inactive("Ground", PlayerRaycast::kCraftSurfaceLayer, Vector3(0, 0, 6));
    ground->AddComponent<BoxCollider>()->size = Vector3(4, 4, 2);
    ground->SetActive(true);
    // Stands between player and ground, its front face at z = 2.75. The crate landing at 5, the
    // ground's face (6 minus half of 2), shows that the ray ignores this layer.
    GameObject* wall = Inactive("OtherLayer", 0, Vector3(0, 0, 3));
    wall->AddComponent<BoxCollider>()->size = Vector3(4, 4, 0.5f);
    wall->SetActive(true);
    GameObject* crate = scene->CreateGameObject("Crate");
    Target(kTake, 0.5f);
    Step();
    ASSERT_TRUE(Shown(raycast->takeButton));

    raycast->ActivateCraftMode(crate);
    EXPECT_TRUE(Shown(raycast->putCraftButton));
    // An ordinary step would now hide the take button. It stays on because selecting is suspended
    // in craft mode, and goes off in the first step after the crate is put down.
    targets.back()->gameObject()->SetActive(false);
    Step();
    EXPECT_NEAR(crate->transform()->position().z, 5.0f, 1e-3f);
    EXPECT_TRUE(Shown(raycast->takeButton));  // buttons are left as they were

    ground->transform()->SetPosition(Vector3(0, 0, 25));  // beyond 20 m: nothing hit, the crate stays
    Step();
    EXPECT_NEAR(crate->transform()->position().z, 5.0f, 1e-3f);

    raycast->PutObjectInWorld();
    EXPECT_FALSE(raycast->craftMode);
    EXPECT_FALSE(Shown(raycast->putCraftButton));
    ground->transform()->SetPosition(Vector3(0, 0, 6));
    Step();
    EXPECT_NEAR(crate->transform()->position().z, 5.0f, 1e-3f);
    EXPECT_FALSE(Shown(raycast->takeButton));  // back to selecting
}

namespace {
class SellTest : public worldtest::WorldTest {};
}  // namespace

TEST_F(SellTest, InteractButtonSellsAPlacedUnitThroughItsPanel) {
    game::Save::SaveInt("Place_2", 1);
    Start();
    GameObject* unit = UnitOn(2);
    GameObject* panel = unit->transform()->Find("Canvas/Sell")->gameObject();
    // Stands 0.8 m short of the place, near enough for the unit to be chosen and its button shown.
    MovePlayerTo(Place(2)->position() + Vector3(0, 0, -0.8f));
    scene->Step(0.02);
    EXPECT_TRUE(Shown("GameCanvas/InteractButton"));
    EXPECT_TRUE(panel->activeSelf());
    S().FindByPath("GameCanvas/InteractButton")->GetComponent<engine::Button>()->Click();
    EXPECT_EQ(game::CoinsManager::GetCoins(), 100.0f + 750.5f);
    // The key goes with the click itself, ahead of the object, so quitting right after a sale
    // cannot bring the unit back.
    EXPECT_FALSE(game::Save::IsExist("Place_2"));
    // Two frames: the sold unit goes in the first, and the second gives the query a physics step
    // without it, which takes the button down.
    scene->Step(0.02);
    scene->Step(0.02);
    EXPECT_EQ(UnitOn(2), nullptr);
    EXPECT_FALSE(Shown("GameCanvas/InteractButton"));
}
