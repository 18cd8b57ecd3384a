#pragma once
// A unit on offer on the conveyor. Its panel shows name, income and price; bought, it walks to the
// player's base at 3 m/s, becomes a placed unit there and goes back onto its carriage, inactive.
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "game/world/InteractObject.h"

namespace game {

class Base;

class BuyObject : public engine::Component, public InteractObject {
public:
    static constexpr float kWalkSpeed = 3.0f;  // m/s
    static constexpr float kArrivalSqrDistance = 0.1f;

    float cost = 100.0f;  // replaced at start by the catalogue's price
    int unitNumber = 0;
    engine::Ref<engine::GameObject> GUI;       // the price panel, child "Canvas"
    engine::Ref<engine::Transform> basePoint;  // set while walking to the base
    engine::Ref<engine::Transform> myTransform;
    engine::Quaternion startQuaternion{1, 0, 0, 0};
    engine::Ref<Base> playerBase;
    engine::Ref<engine::Transform> conveyor;
    // The place taken for this unit at the purchase, in the base it walks to; -1 while not walking.
    int reservedPlace = -1;
    engine::Ref<Base> reservedBase;

    void Start() override;
    void Update() override;

    engine::GameObject* GetGUI() override { return nullptr; }
    void Interact() override { Buy(); }

    void Buy();
    // Back under the carriage at its starting pose, inactive, selectable again once offered.
    void ReturnToConveyor();
    bool IsWalking() const { return static_cast<bool>(basePoint); }

    template <class R>
    static void Reflect(R& r) {
        r.Field("cost", &BuyObject::cost);
        r.Field("unitNumber", &BuyObject::unitNumber);
    }

private:
    void Arrive();
    void SetColliderEnabled(bool enabled);
};

}  // namespace game
