#pragma once
// Turns an object (a name plate, a panel) toward a target, the main camera by default.
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace game {

class LookAt : public engine::Component {
public:
    engine::Ref<engine::Transform> target;
    bool onlyY = false;
    bool toDefPosition = false;
    engine::Ref<engine::Transform> myTransform;
    engine::Quaternion defQuartenion{1, 0, 0, 0};

    void Start() override;
    void Update() override;
    void OnDisable() override;

    template <class R>
    static void Reflect(R& r) {
        r.Field("target", &LookAt::target);
        r.Field("onlyY", &LookAt::onlyY);
        r.Field("toDefPosition", &LookAt::toDefPosition);
    }
};

}  // namespace game
