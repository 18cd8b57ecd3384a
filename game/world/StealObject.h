#pragma once
// A unit in another base that the player can pick up and carry home under "DragPoint".
#include "engine/scene/Component.h"
#include "game/world/InteractObject.h"

namespace game {

class Base;

class StealObject : public engine::Component, public InteractObject {
public:
    int unitNumber = 0;
    engine::Ref<engine::GameObject> GUI;
    engine::Ref<Base> playerBase;

    void Start() override;
    engine::GameObject* GetGUI() override { return nullptr; }
    void Interact() override { Steal(); }
    void Steal();

    template <class R>
    static void Reflect(R& r) {
        r.Field("unitNumber", &StealObject::unitNumber);
    }
};

}  // namespace game
