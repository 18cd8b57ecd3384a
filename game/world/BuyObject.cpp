/*
 * Sells a unit and walks it to the base. Buy makes its checks first, then reserves a place, takes
 * the coins and sets basePoint, which is what makes Update move the unit each frame. On arrival
 * the base gets its own copy on the reserved place, while this object returns to its carriage to
 * be offered again. Between purchase and arrival the link to the base is reservedBase with
 * reservedPlace.
 */
#include "game/world/BuyObject.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/effects/ParticleWorld.h"
#include "engine/physics/Collider.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Text.h"
#include "game/economy/BigNum.h"
#include "game/economy/CoinsManager.h"
#include "game/world/AdvertBreak.h"
#include "game/world/Base.h"
#include "game/world/WorldNotices.h"
#include "game/world/Zorblings.h"

namespace game {

// Must run while the unit still hangs under its carriage: the parent and local rotation read here
// are what ReturnToConveyor restores.
void BuyObject::Start() {
    myTransform = engine::Ref<engine::Transform>(transform());
    playerBase = engine::Ref<Base>(scene()->FindObjectOfType<Base>());
    conveyor = engine::Ref<engine::Transform>(transform()->parent());
    startQuaternion = transform()->localRotation();

    Zorblings* catalogue = scene()->FindObjectOfType<Zorblings>();
    bool listed = catalogue && catalogue->Has(unitNumber);
    if (listed) {
        // An unlisted unit keeps its default cost, but Buy refuses it by the same catalogue check.
        cost = catalogue->buyCost[unitNumber];
    } else {
        engine::Log::Error("BuyObject on \"" + name() + "\": unit " + std::to_string(unitNumber) +
                           " is not in the catalogue; it cannot be bought");
    }

    engine::Transform* canvas = transform()->Find("Canvas");
    GUI = engine::Ref<engine::GameObject>(canvas ? canvas->gameObject() : nullptr);
    engine::Transform* nameLabel = canvas ? canvas->Find("Name") : nullptr;
    engine::Transform* infoLabel = canvas ? canvas->Find("Info") : nullptr;
    if (engine::Text* label = nameLabel ? nameLabel->GetComponent<engine::Text>() : nullptr)
        label->SetText(gameObject()->name());
    else
        engine::Log::Error("BuyObject on \"" + name() + "\": no text label \"Canvas/Name\"");
    engine::Text* info = infoLabel ? infoLabel->GetComponent<engine::Text>() : nullptr;
    if (info && listed)
        info->SetText("<color=yellow>$" + BigNum::Present(catalogue->incomes[unitNumber]) +
                      "/s\n<color=green>" + BigNum::Present(cost));
    else if (!info)
        engine::Log::Error("BuyObject on \"" + name() + "\": no text label \"Canvas/Info\"");
}

void BuyObject::Buy() {
    // Pressed again before the next selection step noticed the unit has gone: one purchase only.
    if (IsWalking()) return;
    Zorblings* catalogue = scene()->FindObjectOfType<Zorblings>();
    if (!catalogue || !catalogue->Has(unitNumber)) {
        engine::Log::Error("BuyObject on \"" + name() + "\": unit " + std::to_string(unitNumber) +
                           " is not in the catalogue; not sold");
        return;
    }
    Base* base = playerBase.Get();
    if (!(cost <= CoinsManager::GetCoins() && base && base->IsFree())) {
        // Too few coins is reported first, even if the base is full as well. With a cost of 100,
        // 50 coins give the money notice; 200 coins and no free place, or no base at all, give
        // "FullHangar".
        ShowNotice(*scene(), CoinsManager::GetCoins() < cost ? "NotEnouthMoney" : "FullHangar");
        return;
    }
    // Looked up before the reservation, because giving up after it would leave a place taken by a
    // unit that was not sold.
    engine::GameObject* home = scene()->Find("OurBase");
    if (!home) {
        engine::Log::Error("BuyObject: no \"OurBase\" to walk to; not sold");
        return;
    }
    // The place is stored before the price: a kill between the two writes gives a unit away rather
    // than take the coins for nothing.
    int place = base->ReservePlace(unitNumber);
    if (place < 0) {
        ShowNotice(*scene(), "FullHangar");
        return;
    }
    reservedPlace = place;
    reservedBase = engine::Ref<Base>(base);

    if (engine::GameObject* tutorial = scene()->Find("TutorialLine")) tutorial->SetActive(false);
    CoinsManager::SpendCoins(cost);
    engine::ParticleWorld::Of(*scene()).Burst("BuySparkles",
                                              myTransform->position() + engine::Vector3(0, 0.9f, 0));
    SetColliderEnabled(false);
    // From here IsWalking is true, so a further Buy returns at once and Update starts to move the
    // unit.
    basePoint = engine::Ref<engine::Transform>(home->transform());
    // Detached with its world pose kept, so the carriage no longer carries it along during the
    // walk.
    myTransform->SetParent(nullptr, true);
    myTransform->LookAt(basePoint->position());
    if (GUI) GUI->SetActive(false);
    engine::Transform* sound = transform()->Find("BuySound");
    if (engine::AudioSource* source = sound ? sound->GetComponent<engine::AudioSource>() : nullptr)
        source->Play();
}

void BuyObject::Update() {
    engine::Transform* target = basePoint.Get();
    if (!target) return;
    engine::Vector3 goal = target->position();
    // The step is speed times frame time, 0.05 m at 60 frames a second, and MoveTowards does not
    // go past the goal.
    engine::Vector3 p =
        engine::math::MoveTowards(myTransform->position(), goal, kWalkSpeed * engine::Time::deltaTime());
    myTransform->SetPosition(p);
    // The limit is a squared distance: 0.1 means about 0.32 m from the goal.
    if (engine::math::SqrMagnitude(goal - p) < kArrivalSqrDistance) Arrive();
}

// Called from Update while basePoint is still set. ReturnToConveyor has to come last, since it
// clears the reservation used here.
void BuyObject::Arrive() {
    if (Base* base = reservedBase.Get()) {
        base->FillReservedPlace(reservedPlace, unitNumber);
        OfferAdvertAtBreak(*scene());
    } else {
        // The base went away while the unit walked: the purchase is undone rather than lost.
        engine::Log::Error("BuyObject: the base \"" + basePoint->name() +
                           "\" is gone; the price is refunded");
        CoinsManager::AddCoins(cost);
    }
    ReturnToConveyor();
}

// Hidden first, so the jump back to the carriage is not seen. Parenting comes before the local
// position and rotation, which are relative to the carriage. Clearing basePoint ends the walk and
// lets Buy work again.
void BuyObject::ReturnToConveyor() {
    gameObject()->SetActive(false);
    if (GUI) GUI->SetActive(true);
    myTransform->SetParent(conveyor.Get(), false);
    myTransform->SetLocalPosition(engine::Vector3(0.0f));
    myTransform->SetLocalRotation(startQuaternion);
    basePoint.Reset();
    reservedBase.Reset();
    reservedPlace = -1;
    SetColliderEnabled(true);
}

void BuyObject::SetColliderEnabled(bool enabled) {
    if (engine::Collider* collider = GetComponent<engine::Collider>()) collider->SetEnabled(enabled);
}

}  // namespace game
