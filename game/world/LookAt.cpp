/*
 * Each frame turns the object toward a target, falling back to the main camera at start, and can
 * restore its starting rotation when disabled.
 */
#include "game/world/LookAt.h"

#include "engine/scene/Camera.h"
#include "engine/scene/Transform.h"

namespace game {

void LookAt::Start() {
    if (!target) {
        if (engine::Camera* cam = engine::Camera::main()) target = cam->transform();
    }
    myTransform = transform();
    defQuartenion = transform()->rotation();
}

void LookAt::Update() {
    if (!target || !myTransform) return;
    myTransform->LookAt(target->position());
    // Keeps only the yaw of the turn, so the object stays upright relative to its parent.
    if (onlyY) myTransform->SetLocalEulerAngles({0.0f, myTransform->localEulerAngles().y, 0.0f});
}

void LookAt::OnDisable() {
    if (toDefPosition && myTransform) myTransform->SetRotation(defQuartenion);
}

}  // namespace game
