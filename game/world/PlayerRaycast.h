#pragma once
// Every physics step, picks the nearest take, interaction and upgrade targets around the player (layers
// 10, 11 and 13, within a sphere of radius 1) and shows the matching buttons and panels. In craft mode
// it instead moves the object being placed to where the forward ray meets layer 3.
#include <vector>

#include "engine/core/ProcessState.h"
#include "engine/scene/Component.h"

namespace game {

class PlayerRaycast : public engine::Component {
public:
    static constexpr int kTakeLayer = 10;
    static constexpr int kInteractLayer = 11;
    static constexpr int kUpgradeLayer = 13;
    static constexpr int kCraftSurfaceLayer = 3;
    static constexpr float kReach = 1.0f;          // radius of the query sphere
    static constexpr float kFarthestPivot = 4.0f;  // a target's pivot must be nearer than this
    static constexpr float kCraftRayLength = 20.0f;

    engine::Ref<engine::Transform> raycastPoint;
    int layerMask = 0x2c00;  // layers 10, 11, 13
    // The chosen targets, kept for the interact buttons. Never cleared: the buttons are hidden instead.
    static engine::ProcessStatic<engine::Ref<engine::Transform>> hitInterract;
    static engine::ProcessStatic<engine::Ref<engine::Transform>> hitTake;
    static engine::ProcessStatic<engine::Ref<engine::Transform>> hitUpgrade;
    bool craftMode = false;
    engine::Ref<engine::GameObject> takeButton;
    engine::Ref<engine::GameObject> interactButton;
    engine::Ref<engine::GameObject> upgradeButton;
    engine::Ref<engine::GameObject> putCraftButton;
    engine::Ref<engine::GameObject> guiInterract;
    engine::Ref<engine::GameObject> guiUpgrade;
    engine::Ref<engine::GameObject> craftObj;

    void Start() override;
    void FixedUpdate() override;

    void ActivateCraftMode(engine::GameObject* obj);
    // The object stays where it was last moved.
    void PutObjectInWorld();

    template <class R>
    static void Reflect(R& r) {
        r.Field("layerMask", &PlayerRaycast::layerMask);
        r.Field("craftMode", &PlayerRaycast::craftMode);
        r.Field("takeButton", &PlayerRaycast::takeButton);
        r.Field("interactButton", &PlayerRaycast::interactButton);
        r.Field("upgradeButton", &PlayerRaycast::upgradeButton);
        r.Field("putCraftButton", &PlayerRaycast::putCraftButton);
    }

private:
    void Select();
    void FollowCraftRay();

    std::vector<engine::Collider*> near;  // reused every step so the query allocates nothing
};

}  // namespace game
