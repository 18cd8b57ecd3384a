/*
 * Makes the game's component types known to the engine and adds the game's figures to the run
 * report. One call registers the engine, then each game component under a string key equal to its
 * class name, then three report contributors. The contributors capture nothing: they read the
 * scene passed to them and the game's static counters when they are called, so the report shows
 * the state at that moment and not at registration.
 */
#include "game/GameModule.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/audio/AudioSource.h"
#include "engine/runtime/EngineModule.h"
#include "engine/runtime/RunReport.h"
#include "engine/scene/Scene.h"
#include "game/controller/ButtonHighlighter.h"
#include "game/controller/CameraRotation.h"
#include "game/controller/FollowCamera.h"
#include "game/controller/InputCamera.h"
#include "game/controller/Ladder.h"
#include "game/controller/PlayerStateMachine.h"
#include "game/controller/state_machine/StateTypeName.h"
#include "game/economy/CoinsManager.h"
#include "game/economy/Save.h"
#include "game/services/Ads.h"
#include "game/services/AnalyticsSDK.h"
#include "game/services/CallRate.h"
#include "game/services/ChangeResolution.h"
#include "game/services/FrameRateSetter.h"
#include "game/services/ProjectQualitySettings.h"
#include "game/services/Url.h"
#include "game/ui/ActionCaption.h"
#include "game/ui/Feedback.h"
#include "game/ui/FirstHints.h"
#include "game/ui/HudLayout.h"
#include "game/ui/KeyboardControls.h"
#include "game/ui/LandPop.h"
#include "game/ui/NoticeSlide.h"
#include "game/ui/WorldLabel.h"
#include "game/world/Barrier.h"
#include "game/world/Base.h"
#include "game/world/BlobShadow.h"
#include "game/world/Bots.h"
#include "game/world/BotsNames.h"
#include "game/world/BuyObject.h"
#include "game/world/CameraCutaway.h"
#include "game/world/Conveyor.h"
#include "game/world/Face.h"
#include "game/world/HideTimer.h"
#include "game/world/HoldButton.h"
#include "game/world/Hop.h"
#include "game/world/IdleObject.h"
#include "game/world/IncomeChanger.h"
#include "game/world/Interact.h"
#include "game/world/LookAt.h"
#include "game/world/PlayerRaycast.h"
#include "game/world/SpawnStealObject.h"
#include "game/world/StealObject.h"
#include "game/world/TutorialLine.h"
#include "game/world/WorldNotices.h"
#include "game/world/Zorblings.h"

namespace game {

void RegisterGame() {
    // The flag lasts for the whole process, so a repeated call returns at once and neither the
    // components nor the contributors are added twice. It is set before the work begins, so a
    // nested call would return as well.
    static bool done = false;
    if (done) return;
    done = true;
    engine::RegisterEngine();
    using engine::ComponentRegistry;
    // controller
    ComponentRegistry::Register<KeyboardControls>("KeyboardControls");
    // The keys are written out and not derived from the types, so renaming a class leaves its key
    // as it was until the string is changed too.
    ComponentRegistry::Register<HudLayout>("HudLayout");
    ComponentRegistry::Register<Feedback>("Feedback");
    ComponentRegistry::Register<ActionCaption>("ActionCaption");
    ComponentRegistry::Register<FirstHints>("FirstHints");
    ComponentRegistry::Register<NoticeSlide>("NoticeSlide");
    ComponentRegistry::Register<WorldLabel>("WorldLabel");
    ComponentRegistry::Register<LandPop>("LandPop");
    ComponentRegistry::Register<PlayerStateMachine>("PlayerStateMachine");
    ComponentRegistry::Register<Ladder>("Ladder");
    ComponentRegistry::Register<ButtonHighlighter>("ButtonHighlighter");
    ComponentRegistry::Register<InputCamera>("InputCamera");
    ComponentRegistry::Register<CameraRotation>("CameraRotation");
    ComponentRegistry::Register<FollowCamera>("FollowCamera");
    // economy
    ComponentRegistry::Register<Save>("Save");
    ComponentRegistry::Register<CoinsManager>("CoinsManager");
    // world
    ComponentRegistry::Register<Zorblings>("Zorblings");
    ComponentRegistry::Register<Base>("Base");
    ComponentRegistry::Register<BlobShadow>("BlobShadow");
    ComponentRegistry::Register<CameraCutaway>("CameraCutaway");
    ComponentRegistry::Register<Conveyor>("Conveyor");
    ComponentRegistry::Register<BuyObject>("BuyObject");
    ComponentRegistry::Register<IdleObject>("IdleObject");
    ComponentRegistry::Register<IncomeChanger>("IncomeChanger");
    ComponentRegistry::Register<PlayerRaycast>("PlayerRaycast");
    ComponentRegistry::Register<Interact>("Interact");
    // stealing and barriers
    ComponentRegistry::Register<StealObject>("StealObject");
    ComponentRegistry::Register<SpawnStealObject>("SpawnStealObject");
    ComponentRegistry::Register<Barrier>("Barrier");
    // world helpers
    ComponentRegistry::Register<Bots>("Bots");
    ComponentRegistry::Register<BotsNames>("BotsNames");
    ComponentRegistry::Register<TutorialLine>("TutorialLine");
    ComponentRegistry::Register<LookAt>("LookAt");
    ComponentRegistry::Register<HideTimer>("HideTimer");
    ComponentRegistry::Register<HoldButton>("HoldButton");
    // the cast's faces and hops
    ComponentRegistry::Register<Face>("Face");
    ComponentRegistry::Register<Hop>("Hop");
    // services
    ComponentRegistry::Register<Ads>("Ads");
    ComponentRegistry::Register<AnalyticsSDK>("AnalyticsSDK");
    ComponentRegistry::Register<CallRate>("CallRate");
    ComponentRegistry::Register<Url>("Url");
    ComponentRegistry::Register<FrameRateSetter>("FrameRateSetter");
    ComponentRegistry::Register<ProjectQualitySettings>("ProjectQualitySettings");
    ComponentRegistry::Register<ChangeResolution>("ChangeResolution");
    // The scene may be null, so each lookup in it is guarded. Every key is still written in that
    // case: places and carried are empty arrays, playerPosition and cameraYaw are null and
    // playerState is an empty string, which gives readers of the report a fixed set of keys.
    engine::RunReport::AddContributor("world", [](nlohmann::json& report, engine::Scene* scene) {
        report["coins"] = CoinsManager::GetCoins();
        nlohmann::json places = nlohmann::json::array();
        nlohmann::json carried = nlohmann::json::array();
        // What stands on each place, read from the unit there (not from the store, so that a check of the
        // places against the stored keys compares two things).
        if (Base* base = scene ? scene->FindObjectOfType<Base>() : nullptr) {
            for (size_t i = 0; i < base->places.size(); ++i) {
                // Starts as null for each place and is pushed whatever is found, so an index in
                // the report is the index in base->places. Three places with only unit 7 on the
                // second give [null, 7, null]; skipping the empty ones would lose which place
                // holds it.
                nlohmann::json unit = nullptr;
                if (engine::Transform* spot = base->places[i].Get())
                    for (engine::Transform* c : spot->children())
                        if (auto* idle = c->gameObject()->GetComponent<IdleObject>();
                            idle && !c->gameObject()->IsDestroying())
                            unit = idle->unitNumber;
                places.push_back(unit);
            }
        }
        engine::GameObject* player = scene ? scene->FindWithTag("Player") : nullptr;
        if (player) {
            // Children of the drag point without a StealObject are passed over, so carried lists
            // only units, in child order.
            if (engine::Transform* drag = player->transform()->Find("DragPoint"))
                for (engine::Transform* c : drag->children())
                    if (auto* s = c->gameObject()->GetComponent<StealObject>())
                        carried.push_back(s->unitNumber);
            engine::Vector3 p = player->transform()->position();
            // Three bare numbers in braces become a JSON array, here x, y, z.
            report["playerPosition"] = {p.x, p.y, p.z};
            auto* machine = player->GetComponent<PlayerStateMachine>();
            auto* state = machine ? machine->CurrentState() : nullptr;
            // typeid is given the object and not the pointer, so a polymorphic state yields its
            // actual class. The null test must come first, because typeid on a dereferenced null
            // pointer throws. An empty name therefore means no machine or no current state, and
            // playerPosition tells that apart from having no player.
            report["playerState"] = state ? DemangledClassName(typeid(*state)) : "";
        } else {
            report["playerPosition"] = nullptr;
            report["playerState"] = "";
        }
        // Degrees about world up: where the player's drags have turned the view.
        auto* look = scene ? scene->FindObjectOfType<CameraRotation>() : nullptr;
        // Both branches must be JSON values for the conditional to compile. A default one is null,
        // which keeps "no camera rotation in the scene" distinct from a yaw of 0.
        report["cameraYaw"] = look ? nlohmann::json(look->CurrentYaw()) : nlohmann::json();
        report["places"] = places;
        report["carried"] = carried;
        report["noticesShown"] = NoticeCounts();
        report["sounds"] = engine::AudioSource::PlaysByName();
    });
    // The scene is left unnamed because the counts come from static state, so this entry is the
    // same with or without a scene.
    engine::RunReport::AddContributor("adverts", [](nlohmann::json& report, engine::Scene*) {
        const Ads::Counts& c = Ads::counts();
        // Each inner pair starts with a string, so the library builds an object with four named
        // counts here and not an array of pairs.
        report["adverts"] = {{"interstitialsShown", c.interstitialsShown},
                             {"rewardedShown", c.rewardedShown},
                             {"rewardsGranted", c.rewardsGranted},
                             {"closed", c.closed}};
    });
    engine::RunReport::AddContributor("analyticsEvents", [](nlohmann::json& report, engine::Scene*) {
        report["analyticsEvents"] = AnalyticsSDK::eventCount();
    });
}

}  // namespace game
