#pragma once
// Marks a ladder: its object carries a box collider set up as a trigger volume covering the space in which
// the player can start and keep climbing. Its forward axis points from the side the player climbs from
// toward the ladder. Tells the player's ladder relay when the player's collider enters or leaves it;
// colliders of anything else (bots, units, props, the player's child objects) are ignored.
#include "engine/physics/BoxCollider.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace game {

class Ladder : public engine::Component {
public:
    engine::BoxCollider* Collider() const { return _collider.Get(); }

    void Start() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

    template <class R>
    static void Reflect(R&) {}

private:
    engine::Ref<engine::BoxCollider> _collider;  // its own trigger volume; identifies the ladder
};

}  // namespace game
