// The shipped scene holds what the game's components look up by name, tag, path and layer, wired to the
// components they need.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "GameSession.h"
#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/QualitySettings.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/LineRenderer.h"
#include "engine/ui/Text.h"
#include "game/controller/ButtonHighlighter.h"
#include "game/controller/CameraRotation.h"
#include "game/controller/FollowCamera.h"
#include "game/controller/InputCamera.h"
#include "game/controller/Ladder.h"
#include "game/controller/PlayerStateMachine.h"
#include "game/economy/CoinsManager.h"
#include "game/economy/Save.h"
#include "game/services/Ads.h"
#include "game/services/AnalyticsSDK.h"
#include "game/services/CallRate.h"
#include "game/services/ChangeResolution.h"
#include "game/services/FrameRateSetter.h"
#include "game/services/ProjectQualitySettings.h"
#include "game/services/Url.h"
#include "game/world/Barrier.h"
#include "game/world/Base.h"
#include "game/world/BlobShadow.h"
#include "game/world/Bots.h"
#include "game/world/BotsNames.h"
#include "game/world/BuyObject.h"
#include "game/world/CameraCutaway.h"
#include "game/world/Conveyor.h"
#include "game/world/HideTimer.h"
#include "game/world/IdleObject.h"
#include "game/world/IncomeChanger.h"
#include "game/world/Interact.h"
#include "game/world/LookAt.h"
#include "game/world/PlayerRaycast.h"
#include "game/world/SpawnStealObject.h"
#include "game/world/StealObject.h"
#include "game/world/TutorialLine.h"
#include "game/world/Zorblings.h"

using namespace engine;
using scenario::GameSession;

namespace {

// A null object gives false instead of a crash, so the result of a failed Find can be passed
// straight in.
template <typename T>
bool Has(GameObject* go) {
    return go && go->GetComponent<T>() != nullptr;
}

// One row of the path table. The test on the object is held as a std::function, which hides the
// component type, so rows about different components fit in one vector.
struct PathCheck {
    const char* path;
    // Completes the failure message after "lacks", so it reads as a noun, such as "the lock
    // sound".
    const char* what;
    std::function<bool(GameObject*)> check;
};

// The component type is fixed when the row is built: the lambda captures nothing and calls the
// Has<T> chosen here.
template <typename T>
PathCheck With(const char* path, const char* what) {
    return {path, what, [](GameObject* go) { return Has<T>(go); }};
}

// For an object that needs no particular component. The loop over the rows calls check only on
// objects it found, so a missing one is reported by the lookup, not by this predicate.
PathCheck Exists(const char* path) {
    return {path, "an object", [](GameObject* go) { return go != nullptr; }};
}

// Direct children only, in sibling order and whether active or not; the conveyor test relies on
// that order when it picks an offer by index. The object must not be null.
std::vector<GameObject*> Children(GameObject* go) {
    std::vector<GameObject*> out;
    for (Transform* c : go->transform()->children()) out.push_back(c->gameObject());
    return out;
}

// Every object in the tree below (and including) go.
void Walk(GameObject* go, const std::function<void(GameObject*)>& visit) {
    // The parent comes before its children, and siblings come in order, so two trees built alike
    // are visited alike; the model comparison depends on this. Active state is not looked at, so
    // hidden objects are visited too. A visitor that returns early ends only its own visit: the
    // walk still goes down into that object's children.
    visit(go);
    for (Transform* c : go->transform()->children()) Walk(c->gameObject(), visit);
}

// Googletest builds a new fixture for each test, so each one gets a GameSession of its own,
// already started when the test body runs.
class SceneContract : public ::testing::Test {
protected:
    void SetUp() override { game.Start(); }
    GameSession game;
};

TEST_F(SceneContract, EveryNamedPathHoldsItsComponent) {
    // An object that needs several components has a row for each: "Player" appears three times,
    // for its state machine, its body and its capsule.
    const std::vector<PathCheck> checks = {
        With<game::Save>("Save", "Save"),
        With<game::CoinsManager>("CoinsManager", "CoinsManager"),
        With<game::Zorblings>("Zorblings", "Zorblings"),
        With<game::Base>("OurBase", "Base"),
        With<BoxCollider>("OurBase", "the base's trigger volume"),
        Exists("OurBase/Places"),
        With<game::Barrier>("OurBase/Barrier", "the base's own Barrier"),
        With<AudioSource>("OurBase/Barrier/Block", "the lock sound"),
        With<AudioSource>("OurBase/Barrier/ErrorBlock", "the locked error sound"),
        With<game::Conveyor>("Conveyor", "Conveyor"),
        With<game::IncomeChanger>("IncomeChanger", "IncomeChanger"),
        With<game::Interact>("Interact", "Interact"),
        With<game::PlayerRaycast>("Player/Hands", "PlayerRaycast"),
        With<game::Ads>("Services/Ads", "Ads"),
        With<game::AnalyticsSDK>("Services/AnalyticsSDK", "AnalyticsSDK"),
        With<game::CallRate>("Services/CallRate", "CallRate"),
        With<game::Url>("Services/Url", "Url"),
        With<game::ProjectQualitySettings>("Services/ProjectQualitySettings", "ProjectQualitySettings"),
        With<game::FrameRateSetter>("Services/FrameRateSetter", "FrameRateSetter"),
        With<game::ChangeResolution>("Services/ChangeResolution", "ChangeResolution"),
        With<game::TutorialLine>("TutorialLine", "TutorialLine"),
        With<LineRenderer>("TutorialLine", "its line"),
        With<game::PlayerStateMachine>("Player", "PlayerStateMachine"),
        With<Rigidbody>("Player", "Rigidbody"),
        With<CapsuleCollider>("Player", "CapsuleCollider"),
        Exists("Player/DragPoint"),
        With<game::FollowCamera>("Main Camera", "the follow rig"),
        With<game::CameraRotation>("Main Camera", "CameraRotation"),
        With<Camera>("Main Camera/Lens", "Camera"),
        With<Canvas>("GameCanvas", "Canvas"),
        With<game::HideTimer>("GameCanvas/NotEnouthMoney", "HideTimer"),
        With<game::HideTimer>("GameCanvas/FullHangar", "HideTimer"),
        Exists("GameCanvas/InterstitialBanner"),
        With<Text>("GameCanvas/InterstitialBanner/Timer", "Text"),
        With<Canvas>("MainCanvas", "Canvas"),
        With<Text>("MainCanvas/System/Coins/Count", "Text"),
        With<Joystick>("MainCanvas/Controls/Joystick", "Joystick"),
        With<game::ButtonHighlighter>("MainCanvas/Controls/JumpButton", "ButtonHighlighter"),
        With<game::ButtonHighlighter>("MainCanvas/Controls/RunButton", "ButtonHighlighter"),
        With<game::ButtonHighlighter>("MainCanvas/Controls/CrouchButton", "ButtonHighlighter"),
        With<Button>("MainCanvas/Controls/SkinButton", "Button"),
        With<Button>("MainCanvas/Controls/InteractButton", "Button"),
        With<Button>("MainCanvas/Controls/TakeButton", "Button"),
        With<Button>("MainCanvas/Controls/UpgradeButton", "Button"),
        With<game::InputCamera>("MainCanvas/DragSurface", "InputCamera"),
        With<Button>("MainCanvas/Ads/DoubleIncomeButton", "Button"),
        With<Button>("MainCanvas/Ads/LockBaseButton", "Button"),
        With<Button>("MainCanvas/Ads/NoAdsButton", "Button"),
    };
    // Expectations here are not fatal, so one run lists every broken path instead of stopping at
    // the first.
    for (const PathCheck& c : checks) {
        GameObject* go = game.Find(c.path);
        EXPECT_TRUE(go) << "no object at \"" << c.path << "\"";
        // Skips the component check when the object is missing, so one mistake in the scene gives
        // one failure and not two.
        if (go) {
            EXPECT_TRUE(c.check(go)) << "\"" << c.path << "\" lacks " << c.what;
        }
    }
    // The table asks the first three of these for a ButtonHighlighter; they must carry a Button on
    // the same object as well.
    for (const char* button : {"JumpButton", "RunButton", "CrouchButton", "SkinButton"})
        EXPECT_TRUE(Has<Button>(game.Find(std::string("MainCanvas/Controls/") + button))) << button;

    GameObject& player = game.Player();
    EXPECT_EQ(player.layer(), LayerMask::NameToLayer("Player"));
    // The equality above would also hold if both sides were the same negative number; this rules
    // that out.
    EXPECT_GE(player.layer(), 0);
    // The tag belongs on the lens, not on its parent "Main Camera", which carries the follow rig.
    // Lookup by tag, lookup by path and Camera::main() must all lead to the same object.
    EXPECT_EQ(game.Find("Main Camera/Lens"), game.S().FindWithTag("MainCamera"));
    EXPECT_EQ(Camera::main(), game.Find("Main Camera/Lens")->GetComponent<Camera>());
    // The rig follows a child of the player, not the player's own transform, so moving that child
    // in the scene changes the framing.
    EXPECT_EQ(game.Find("Main Camera")->GetComponent<game::FollowCamera>()->follow.Get(),
              player.transform()->Find("CameraTarget"));
    EXPECT_TRUE(Light::main());
    // The state machine started with its skins, wired to the on-screen controls.
    auto* machine = player.GetComponent<game::PlayerStateMachine>();
    EXPECT_TRUE(machine->IsReady());
    EXPECT_EQ(machine->SkinInstances().size(), 3u);
    EXPECT_TRUE(machine->Animator());
    // Compares pointers: the input must read the very joystick that is on the canvas, not another
    // instance.
    EXPECT_EQ(machine->Input().Joystick(),
              game.Find("MainCanvas/Controls/Joystick")->GetComponent<Joystick>());

    // The drag surface lies beneath every control: a press on a control never reaches it.
    GameObject* canvas = game.Find("MainCanvas");
    // Sibling order decides what lies on top, so the surface has to stay the first child; a
    // control placed before it would end up beneath it.
    EXPECT_EQ(canvas->transform()->GetChild(0)->gameObject(), game.Find("MainCanvas/DragSurface"));
}

// The catalogue keeps its units and their incomes, buying costs and selling costs in parallel
// lists, where one index stands for one unit. The test checks that the lists agree, then that
// prices and incomes rise along them.
TEST_F(SceneContract, TheCatalogueMakesAnIdleCurveAndTheStarterIsAffordable) {
    auto* catalogue = game.S().FindObjectOfType<game::Zorblings>();
    ASSERT_TRUE(catalogue);
    const size_t n = catalogue->_zorblings.size();
    EXPECT_GE(n, 12u);
    // Fatal, because the loop below reads all the lists with one index and a shorter one would be
    // read past its end.
    ASSERT_EQ(catalogue->incomes.size(), n);
    ASSERT_EQ(catalogue->buyCost.size(), n);
    ASSERT_EQ(catalogue->sellCost.size(), n);
    std::set<std::string> names;
    // Stays at -1 if no template has the starter's name; the fatal check after the loop then stops
    // the test before this is used as an index.
    int starter = -1;
    for (size_t i = 0; i < n; ++i) {
        GameObject* tmpl = catalogue->_zorblings[i].Get();
        ASSERT_TRUE(tmpl) << i;
        names.insert(tmpl->name());
        if (tmpl->name() == "Tobini Melonini") starter = static_cast<int>(i);
        auto* idle = tmpl->GetComponent<game::IdleObject>();
        ASSERT_TRUE(idle) << tmpl->name();
        // A unit's number is its position in the catalogue, so inserting or reordering entries
        // means renumbering the templates as well.
        EXPECT_EQ(idle->unitNumber, static_cast<int>(i)) << tmpl->name();
        EXPECT_EQ(tmpl->layer(), game::PlayerRaycast::kUpgradeLayer) << tmpl->name();
        // A unit must sell for less than it costs, so buying and selling it again always loses
        // coins.
        EXPECT_LT(catalogue->sellCost[i], catalogue->buyCost[i]) << tmpl->name();
        EXPECT_GT(catalogue->sellCost[i], 0.0f) << tmpl->name();
        // The first entry has nothing before it to compare with. From the second on, both values
        // must rise strictly, so two units with equal prices fail.
        if (i > 0) {
            EXPECT_GT(catalogue->buyCost[i], catalogue->buyCost[i - 1]) << tmpl->name();
            EXPECT_GT(catalogue->incomes[i], catalogue->incomes[i - 1]) << tmpl->name();
        }
        for (const char* child :
             {"CollectSound", "CanvasIncome/Sum", "Canvas/Name", "Canvas/Info", "Canvas/Sell/SellPrice"})
            EXPECT_TRUE(tmpl->transform()->Find(child)) << tmpl->name() << " lacks " << child;
        // The selling panel starts hidden, while the path lookup still has to reach it: Find is
        // expected to return inactive children.
        EXPECT_FALSE(tmpl->transform()->Find("Canvas/Sell")->gameObject()->activeSelf()) << tmpl->name();
    }
    // The set drops duplicates: if two of 12 units shared a name, it would hold 11.
    EXPECT_EQ(names.size(), n) << "every unit has a name of its own";
    ASSERT_GE(starter, 0);
    float cheapest = *std::min_element(catalogue->buyCost.begin(), catalogue->buyCost.end());
    // Costs rise strictly along the list, so only the first entry can equal the minimum. Together
    // these checks keep the starter at index 0.
    EXPECT_EQ(catalogue->buyCost[starter], cheapest);
    // A new player has to be able to pay for the first unit out of the starting coins, so raising
    // its price or lowering that sum can break this.
    EXPECT_LE(catalogue->buyCost[starter], game::CoinsManager::kStartingCoins);
}

TEST_F(SceneContract, TheConveyorOffersEveryUnitWithTheStarterAtChildSeven) {
    GameObject* carriage = game.Find("Conveyor");
    auto* conveyor = carriage->GetComponent<game::Conveyor>();
    // Whole numbers of this size are exact in a float, so plain equality works without a
    // tolerance.
    EXPECT_EQ(conveyor->xStart, -20.0f);
    EXPECT_EQ(conveyor->xEnd, 20.0f);
    auto* catalogue = game.S().FindObjectOfType<game::Zorblings>();
    std::vector<GameObject*> offers = Children(carriage);
    // Fatal, since it also guarantees that index 7 exists for the line below.
    ASSERT_GE(offers.size(), 10u);
    EXPECT_EQ(offers[7]->name(), "Tobini Melonini");
    // Collects the distinct unit numbers. A unit may be offered more than once: 14 offers covering
    // 12 units leave 12 entries here.
    std::set<int> numbers;
    for (GameObject* unit : offers) {
        auto* buy = unit->GetComponent<game::BuyObject>();
        ASSERT_TRUE(buy) << unit->name();
        numbers.insert(buy->unitNumber);
        // Must come before the next line, which uses the number as an index into the catalogue.
        ASSERT_TRUE(catalogue->Has(buy->unitNumber)) << unit->name();
        EXPECT_EQ(unit->name(), catalogue->_zorblings[buy->unitNumber]->name());
        EXPECT_EQ(unit->layer(), game::PlayerRaycast::kInteractLayer) << unit->name();
        EXPECT_TRUE(Has<BoxCollider>(unit)) << unit->name();
        for (const char* child : {"Canvas/Name", "Canvas/Info", "BuySound"})
            EXPECT_TRUE(unit->transform()->Find(child)) << unit->name() << " lacks " << child;
    }
    // The numbers are distinct and each was accepted by the catalogue, so an equal count means
    // that no unit is left out.
    EXPECT_EQ(numbers.size(), catalogue->_zorblings.size()) << "every unit is on sale";
    // One carriage offer is shown at a time.
    int shown = 0;
    // Offers that are switched off still count as children, which is why the list can hold ten or
    // more while a single one is active.
    for (GameObject* unit : offers) shown += unit->activeSelf() ? 1 : 0;
    EXPECT_EQ(shown, 1);
}

TEST_F(SceneContract, OtherBasesHoldStealableUnitsBehindCyclingBarriers) {
    int bases = 0;
    for (const char* name : {"MintBase", "BerryBase", "SkyBase"}) {
        GameObject* base = game.Find(name);
        ASSERT_TRUE(base) << name;
        ++bases;
        GameObject* barrierObject = game.Find(std::string(name) + "/Barrier");
        // A missing barrier object ends up as a null component, so the check below reports both
        // cases with the base's name.
        auto* barrier = barrierObject ? barrierObject->GetComponent<game::Barrier>() : nullptr;
        ASSERT_TRUE(barrier) << name;
        EXPECT_TRUE(barrier->random) << name;
        EXPECT_TRUE(barrierObject->transform()->Find("DepartPoint")) << name;
        EXPECT_FALSE(barrier->grid.empty()) << name;
        int spots = 0;
        // Looks for the spots at any depth under the barrier. The checks inside are not fatal
        // ones: a fatal check in a lambda would leave only the lambda, not the test.
        Walk(barrierObject, [&](GameObject* go) {
            if (!Has<game::SpawnStealObject>(go)) return;
            ++spots;
            std::vector<GameObject*> units = Children(go);
            int stealable = 0;
            // A spot may have other children too; those without a StealObject are passed over and
            // not counted.
            for (GameObject* u : units)
                if (Has<game::StealObject>(u)) {
                    ++stealable;
                    // Locked barriers switch capsules off: these units can only be taken while it is open.
                    EXPECT_TRUE(Has<CapsuleCollider>(u)) << u->name();
                    EXPECT_EQ(u->layer(), game::PlayerRaycast::kInteractLayer) << u->name();
                    EXPECT_TRUE(u->transform()->Find("StealSound")) << u->name();
                    EXPECT_TRUE(u->transform()->Find("Canvas/Name")) << u->name();
                }
            EXPECT_EQ(stealable, 3) << go->name();
        });
        // Three spots with three units each make nine stealable units behind each of these
        // barriers.
        EXPECT_EQ(spots, 3) << name;
    }
    EXPECT_EQ(bases, 3);
}

TEST_F(SceneContract, BotsWanderOnTheGroundAndEveryWorldLabelFacesTheCamera) {
    std::vector<game::Bots*> bots = game.S().FindObjectsOfType<game::Bots>();
    EXPECT_GE(bots.size(), 6u);
    for (game::Bots* bot : bots) {
        EXPECT_FALSE(bot->points.empty()) << bot->name();
        // A single empty reference in the list stops the test, since its position is read next.
        // Each waypoint must lie within 0.01 of height zero.
        for (auto& p : bot->points) {
            ASSERT_TRUE(p) << bot->name();
            EXPECT_NEAR(p->transform()->position().y, 0.0f, 0.01f) << p->name();
        }
        EXPECT_TRUE(bot->GetComponent<Animator>()) << bot->name();
        // The label may sit at any depth below the bot, but the Text must be on the same object as
        // the BotsNames component. It has to show some text once the session has started.
        auto* names = bot->GetComponentInChildren<game::BotsNames>();
        ASSERT_TRUE(names) << bot->name();
        EXPECT_TRUE(names->GetComponent<Text>()) << bot->name();
        EXPECT_FALSE(names->GetComponent<Text>()->text().empty()) << bot->name();
    }
    int labels = 0;
    // Starts from the scene's roots, so labels are found in whichever tree they hang, including
    // those under hidden objects.
    for (GameObject* root : game.S().RootObjects())
        Walk(root, [&](GameObject* go) {
            auto* canvas = go->GetComponent<Canvas>();
            // Canvases drawn on the screen need not turn towards the camera, so they are left out
            // of the count as well.
            if (!canvas || canvas->renderMode != RenderMode::WorldSpace) return;
            ++labels;
            EXPECT_TRUE(Has<game::LookAt>(go))
                << go->name() << " under " << go->transform()->parent()->name();
        });
    // Keeps the test from passing for lack of anything to check: with no world canvas found, the
    // expectation in the walk would never run.
    EXPECT_GT(labels, 50);
}

TEST_F(SceneContract, TheInteractionLayersAreNamedAndUnitsUseThem) {
    for (int layer : {game::PlayerRaycast::kCraftSurfaceLayer, game::PlayerRaycast::kTakeLayer,
                      game::PlayerRaycast::kInteractLayer, game::PlayerRaycast::kUpgradeLayer})
        EXPECT_FALSE(LayerMask::LayerToName(layer).empty()) << layer;
    EXPECT_EQ(game.Find("World/Ground")->layer(), game::PlayerRaycast::kCraftSurfaceLayer);
    // 0x2c00 has bits 10, 11 and 13 set (0x400 + 0x800 + 0x2000). Comparing the whole mask catches
    // an extra layer as well as a missing one.
    EXPECT_EQ(game.Find("Player/Hands")->GetComponent<game::PlayerRaycast>()->layerMask, 0x2c00);
}

TEST_F(SceneContract, EveryUnitModelIsItsOwnAndAnimated) {
    // Every variant of a unit (placed, on sale, stealable) wears the same model; different units differ.
    auto* catalogue = game.S().FindObjectOfType<game::Zorblings>();
    // One text per unit that sums up how its model looks. Units with equal texts fall together in
    // the set, which the count at the end reveals.
    std::set<std::string> looks;
    for (auto& tmpl : catalogue->_zorblings) {
        Transform* model = tmpl->transform()->Find("Model");
        ASSERT_TRUE(model) << tmpl->name();
        auto* animator = model->gameObject()->GetComponent<Animator>();
        ASSERT_TRUE(animator) << tmpl->name();
        EXPECT_TRUE(animator->HasParameter("Idle")) << tmpl->name();
        // Each mesh renderer adds its object's name, mesh number, red and green, in walk order. A
        // "Body" with mesh 2, red 0.5 and green 0.25 adds "Body:2:0.5000000.250000;". Blue is not
        // included, so units that differ only in blue count as looking the same.
        std::string look;
        Walk(model->gameObject(), [&](GameObject* go) {
            if (auto* mr = go->GetComponent<MeshRenderer>())
                look += go->name() + ":" + std::to_string(static_cast<int>(mr->mesh)) + ":" +
                        std::to_string(mr->material.color.r) + std::to_string(mr->material.color.g) + ";";
        });
        // An empty text would mean that the model has no mesh renderer at all.
        EXPECT_FALSE(look.empty()) << tmpl->name();
        looks.insert(look);
        std::string conveyorModel;
        // Offers are matched to the template by name. If none matches, nothing is compared here;
        // the conveyor test is the one that makes sure each unit is on sale under its catalogue
        // name.
        for (Transform* offer : game.Find("Conveyor")->transform()->children())
            if (offer->name() == tmpl->name()) {
                // Built in the same way as the text above, piece by piece. A change to one must be
                // made to the other, or equal models will compare as different.
                std::string other;
                Walk(offer->Find("Model")->gameObject(), [&](GameObject* go) {
                    if (auto* mr = go->GetComponent<MeshRenderer>())
                        other += go->name() + ":" + std::to_string(static_cast<int>(mr->mesh)) + ":" +
                                 std::to_string(mr->material.color.r) + std::to_string(mr->material.color.g) +
                                 ";";
                });
                EXPECT_EQ(other, look) << tmpl->name() << " looks different on the conveyor";
            }
    }
    EXPECT_EQ(looks.size(), catalogue->_zorblings.size());
}

TEST_F(SceneContract, AtTheLowestQualityEveryCharacterStandsOnItsBlobShadow) {
    // The player, every bot and every unit in view carries one; without the shadow map each shows a
    // disc just under its feet, on the ground, a pad or the belt.
    QualitySettings::SetLevel(QualityLevel::Lowest);
    // Lets the game run on for a moment after the change of level before the shadows are read.
    game.Run(0.2);
    std::vector<game::BlobShadow*> shadows = game.S().FindObjectsOfType<game::BlobShadow>();
    std::set<std::string> owners;
    for (game::BlobShadow* b : shadows) {
        // The shadow hangs directly under the character it belongs to, so the parent's name
        // identifies the owner.
        Transform* owner = b->transform()->parent();
        ASSERT_TRUE(owner);
        owners.insert(owner->name());
        EXPECT_EQ(b->shownLevel(), 0) << owner->name();
        // Positive when the disc lies below its owner's origin. An owner at height 0.25 with its
        // disc at 0.2 gives 0.05 and passes; the lower bound also allows a disc up to 0.1 above
        // the origin.
        const float drop = owner->position().y - b->transform()->position().y;
        EXPECT_GT(drop, -0.1f) << owner->name();
        EXPECT_LT(drop, 0.1f) << owner->name();
    }
    EXPECT_TRUE(owners.count("Player"));
    // Bot0 to Bot5, the six bots the scene must at least hold.
    for (int k = 0; k < 6; ++k) EXPECT_TRUE(owners.count("Bot" + std::to_string(k))) << k;
    EXPECT_GT(shadows.size(), 10u);

    // The level is set through a static call and is not part of the fixture, so it is put back
    // here. This also tests the way back: the same shadows must now report -1 instead of 0.
    QualitySettings::SetLevel(QualitySettings::kDefault);
    game.Run(0.05);
    for (game::BlobShadow* b : shadows) EXPECT_EQ(b->shownLevel(), -1) << b->transform()->parent()->name();
}

TEST_F(SceneContract, DecorationsCollideWithNothing) {
    // The scattered props and the bases' awnings, boards and posts are only looks: a collider among them
    // would stop the player, the bots or a unit, or catch the interaction ray.
    int decorations = 0;
    for (const char* path :
         {"World/Props", "OurBase/Look", "MintBase/Look", "BerryBase/Look", "SkyBase/Look"}) {
        GameObject* root = game.Find(path);
        // Fatal, because the walk dereferences its root straight away.
        ASSERT_TRUE(root) << path;
        Walk(root, [&](GameObject* go) {
            ++decorations;
            EXPECT_FALSE(go->GetComponent<Collider>()) << go->name() << " under " << path;
        });
    }
    // Without this, five empty groups would pass. The five roots themselves are counted too.
    EXPECT_GT(decorations, 100);
    // The ground's look is a grid of its own; the box under it still collides on the ground layer.
    EXPECT_TRUE(game.Find("World/Ground")->GetComponent<BoxCollider>());
    // What collides and what is seen are two objects here: the box has no renderer, and the
    // visible ground is a separate object beside it. A renderer on the box would draw the ground a
    // second time.
    EXPECT_FALSE(game.Find("World/Ground")->GetComponent<MeshRenderer>());
    ASSERT_TRUE(game.Find("World/GroundLook"));
    EXPECT_EQ(game.Find("World/GroundLook")->GetComponent<MeshRenderer>()->shape, "Ground");
}

}  // namespace

// Pure geometry, so it uses no fixture and starts no game. The box is a cube from -1 to 1 on each
// axis.
TEST(CameraCutawayMath, SegmentAgainstBox) {
    const Vector3 lo(-1, -1, -1), hi(1, 1, 1);
    // The corner case needs more than a check of each axis alone. From (-3, 0) to (0, 3), x is
    // inside the box only in the last third of the segment and y only in the first third, so the
    // two never hold at once. The case that stops short ends at x = -1.5, half a unit before the
    // face.
    struct Case {
        Vector3 a, b;
        bool meets;
    } cases[] = {
        {{-3, 0, 0}, {3, 0, 0}, true},       // straight through
        {{0, 0, 0}, {0, 0, 0}, true},        // inside, no length
        {{-3, 2, 0}, {3, 2, 0}, false},      // passes above
        {{-3, 0, 0}, {-1.5f, 0, 0}, false},  // stops short
        {{-3, -3, 0}, {3, 3, 0}, true},      // diagonal through the middle
        {{-3, 0, 0}, {0, 3, 0}, false},      // past the corner
        {{0.5f, 5, 0.5f}, {0.5f, -5, 0.5f}, true},
    };
    // All the cases share one expectation, so the message prints the end points to tell which one
    // failed.
    for (const Case& c : cases)
        EXPECT_EQ(game::SegmentMeetsBox(c.a, c.b, lo, hi), c.meets)
            << c.a.x << "," << c.a.y << "," << c.a.z << " to " << c.b.x << "," << c.b.y << "," << c.b.z;
}

TEST_F(SceneContract, ABasesRoofStepsAsideWhileItHidesThePlayerFromTheCamera) {
    // At the base's back row the camera, behind the player, stands under the awning and looks through it.
    GameObject* roof = game.Find("OurBase/Look/Roof");
    ASSERT_TRUE(roof);
    auto* cutaway = roof->GetComponent<game::CameraCutaway>();
    ASSERT_TRUE(cutaway);
    // Counts the active direct children; each flag adds 0 or 1. The roof object itself is not
    // counted.
    auto shown = [&] {
        int on = 0;
        for (Transform* child : roof->transform()->children()) on += child->gameObject()->activeSelf();
        return on;
    };
    const int parts = roof->transform()->childCount();
    // With no parts, "all shown" and "none shown" would be the same number and the checks below
    // would prove nothing.
    ASSERT_GT(parts, 5);
    EXPECT_FALSE(cutaway->cutAway());
    EXPECT_EQ(shown(), parts);

    const Vector3 backRow = game.Find("OurBase/Places/Place_7")->transform()->position();
    // Fatal, because the checks that follow mean nothing unless the player really stands there.
    ASSERT_TRUE(game.WalkTo(backRow, 20, 0.4f)) << "could not reach the back row";
    // Gives the camera time to settle behind the player, and the roof time to react, before the
    // result is read.
    game.Run(1.0);
    EXPECT_TRUE(cutaway->cutAway());
    EXPECT_EQ(shown(), 0);

    // Walking away again shows that hiding the roof is not a one-way step: each part has to come
    // back once the view is clear.
    ASSERT_TRUE(game.WalkTo({0, 0, -6}, 20, 0.4f)) << "could not get back to the plaza";
    game.Run(1.0);
    EXPECT_FALSE(cutaway->cutAway());
    EXPECT_EQ(shown(), parts);
}
