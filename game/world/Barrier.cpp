/*
 * Runs one lock cycle as a routine: show the grid, wait, hide it again. An own-base barrier locks
 * once at start and then again whenever the player steps in while it is open or the advert reward
 * fires. A cycling barrier starts its next cycle itself, and its trigger only records in stealing
 * whether the player is inside. Block reads that flag at the moment of locking, and isBlock tells
 * the trigger and LocksUnits whether the lock holds.
 */
#include "game/world/Barrier.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Scene.h"
#include "game/services/Ads.h"

namespace game {

namespace {
engine::AudioSource* ChildSound(engine::Transform* t, const char* child) {
    engine::Transform* c = t->Find(child);
    return c ? c->gameObject()->GetComponent<engine::AudioSource>() : nullptr;
}
}  // namespace

void Barrier::Start() {
    if (random) {
        if (engine::GameObject* p = scene()->FindWithTag("Player")) player = p->transform();
        // Heard only nearby: three bases cycle their locks all game long.
        sound = ChildSound(transform(), "Block");
    } else {
        sound = ChildSound(transform(), "Block");
        errorSound = ChildSound(transform(), "ErrorBlock");
        // The "lock base" advert's reward is this barrier's long lock.
        _rewardToken = Ads::rewardBlockEvent->Subscribe([this] { RewardBlock(); });
    }
    StartRoutine(Block());
}

void Barrier::OnDestroy() {
    // The subscribed lambda holds this, so it must be dropped before the barrier goes. A cycling
    // barrier keeps token 0 and skips this.
    if (_rewardToken) Ads::rewardBlockEvent->Unsubscribe(_rewardToken);
    _rewardToken = 0;
}

void Barrier::OnTriggerEnter(engine::Collider& other) {
    if (!other.CompareTag("Player")) return;
    if (random) {
        stealing = true;
        return;
    }
    // A step into a locked base starts no second routine, so it cannot prolong the lock.
    if (isBlock) {
        if (errorSound) errorSound->Play();
        return;
    }
    if (sound) sound->Play();
    StartRoutine(Block());
}

void Barrier::OnTriggerExit(engine::Collider& other) {
    if (random && other.CompareTag("Player")) stealing = false;
}

void Barrier::RewardBlock() {
    // Set before the routine starts, because Block reads duration when it reaches its wait.
    duration = kRewardSeconds;
    StartRoutine(Block());
}

void Barrier::Shimmer(const char* child) {
    if (engine::Transform* t = transform()->Find(child))
        if (auto* fx = t->gameObject()->GetComponent<engine::ParticleSystem>()) fx->Play();
}

void Barrier::SetCapsules(bool enabled) {
    // Visited rather than collected into a list: a random barrier does this every few seconds.
    gameObject()->ForEachComponentInChildren<engine::CapsuleCollider>(
        [enabled](engine::CapsuleCollider* capsule) { capsule->SetEnabled(enabled); });
}

engine::Routine Barrier::Block() {
    if (random && stealing && player) {
        engine::Transform* depart = transform()->Find("DepartPoint");
        if (!depart) {
            engine::Log::Error("Barrier \"" + name() + "\" has no \"DepartPoint\"; the player is not moved");
        } else if (auto* body = player->gameObject()->GetComponent<engine::Rigidbody>()) {
            body->SetPosition(depart->position());
        } else {
            player->SetPosition(depart->position());
        }
        // Only the first child of "DragPoint" is destroyed, and that happens even when
        // "DepartPoint" is missing.
        engine::Transform* drag = player->Find("DragPoint");
        if (drag && drag->childCount() > 0) scene()->Destroy(drag->GetChild(0)->gameObject());
    }
    isBlock = true;
    // Squares are compared, so the limit is 144: a player 9 m along and 8 m across gives 145 and
    // hears nothing.
    if (random && sound && player &&
        engine::math::SqrMagnitude(player->position() - transform()->position()) <
            kHearingDistance * kHearingDistance)
        sound->Play();
    for (auto& g : grid)
        if (g) g->SetActive(true);
    Shimmer("LockShimmer");
    if (random) SetCapsules(false);
    co_await engine::WaitForSecondsRealtime(duration);
    // A duration set in the scene or by the reward serves one lock; the following ones last 60 s.
    duration = kLockSeconds;
    if (random) SetCapsules(true);
    for (auto& g : grid)
        if (g) g->SetActive(false);
    Shimmer("UnlockShimmer");
    isBlock = false;
    if (random) {
        // The upper bound is exclusive, so the barrier stays open for 1 or 2 seconds.
        co_await engine::WaitForSecondsRealtime(static_cast<float>(engine::Random::Range(1, 3)));
        StartRoutine(Block());
    }
}

}  // namespace game
