#include "game/world/BlobShadow.h"

#include <algorithm>
#include <cmath>

#include "engine/core/QualitySettings.h"
#include "engine/physics/Physics.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace game {

using engine::Vector3;

void BlobShadow::Start() {
    _baseScale = transform()->localScale();
    if (levels.empty())
        for (engine::Transform* child : transform()->children()) levels.emplace_back(child->gameObject());
}

void BlobShadow::Show(int level) {
    if (level == _shown) return;
    for (size_t k = 0; k < levels.size(); ++k)
        if (levels[k]) levels[k]->SetActive(static_cast<int>(k) == level);
    _shown = level;
}

void BlobShadow::LateUpdate() {
    engine::Transform* self = transform();
    engine::Transform* owner = self->parent();
    if (!owner || levels.empty() || engine::QualitySettings::current().shadows) {
        Show(-1);
        return;
    }
    // From a little above the feet, so a foot sunk into a slope still finds the slope; the character's
    // own collider holds the ray's start and is not hit.
    const Vector3 feet = owner->position();
    const float start = 0.5f;
    engine::RaycastHit hit;
    if (!engine::Physics::Raycast(feet + Vector3(0, start, 0), Vector3(0, -1, 0), hit, maxDrop + start,
                                  groundMask, engine::QueryTriggerInteraction::Ignore)) {
        Show(-1);
        return;
    }
    const float height = std::max(0.0f, feet.y - hit.point.y);
    const float t = fadeHeight > 0 ? std::clamp(height / fadeHeight, 0.0f, 1.0f) : 0.0f;
    const int count = static_cast<int>(levels.size());
    Show(std::min(count - 1, static_cast<int>(t * static_cast<float>(count))));
    // Flat on the ground whatever the owner's turn, and the size asked for in world units whatever its
    // scale.
    self->SetPositionAndRotation(hit.point + Vector3(0, lift, 0), engine::Quaternion(1, 0, 0, 0));
    const Vector3 parentScale = owner->lossyScale();
    const float s = 1.0f + (minScale - 1.0f) * t;
    auto safe = [](float v) { return std::abs(v) > 1e-6f ? v : 1.0f; };
    self->SetLocalScale(Vector3(_baseScale.x * s / safe(parentScale.x), _baseScale.y / safe(parentScale.y),
                                _baseScale.z * s / safe(parentScale.z)));
}

void BlobShadow::OnDisable() {
    Show(-1);
}

}  // namespace game
