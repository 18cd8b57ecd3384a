#include "game/controller/FollowCamera.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Scene.h"

namespace game {

using namespace engine;

namespace {

// Rigs run after every LateUpdate, so the target's turn of this frame (also made in LateUpdate) is seen
// whatever order the components were created in.
class CameraRigs : public SceneModule {
public:
    std::vector<FollowCamera*> rigs;
    void OnEndOfFrame() override {
        for (size_t i = 0; i < rigs.size(); ++i) rigs[i]->Tick(Time::deltaTime());
    }
    void OnSceneTeardown() override { rigs.clear(); }
};

// Kept off the surface the sphere stopped at, so rounding never leaves the camera touching it.
constexpr float kSkin = 0.01f;

}  // namespace

void FollowCamera::OnEnable() {
    auto& rigs = scene()->GetModule<CameraRigs>().rigs;
    if (std::find(rigs.begin(), rigs.end(), this) == rigs.end()) rigs.push_back(this);
    _placed = false;
}

void FollowCamera::OnDisable() {
    if (CameraRigs* m = scene()->FindModule<CameraRigs>()) std::erase(m->rigs, this);
}

Vector3 FollowCamera::DesiredPosition() const {
    const Transform* t = follow.Get();
    if (!t) return transform()->position();
    return t->position() + t->rotation() * (offset + Vector3(0.0f, 0.0f, -distance));
}

float FollowCamera::Clearance(const Vector3& origin, const Vector3& dir, float length) const {
    if (length <= 0.0f) return 0.0f;
    RaycastHit hit;
    float radius = std::max(0.0f, collisionRadius);
    if (Physics::SphereCast(origin, radius, dir, hit, length, collisionMask, QueryTriggerInteraction::Ignore))
        return std::max(0.0f, hit.distance - kSkin);
    // A sphere cast ignores what the sphere already touches at the target (a wall right behind the
    // player); a ray still sees that wall.
    if (Physics::Raycast(origin, dir, hit, length + radius, collisionMask, QueryTriggerInteraction::Ignore))
        return std::max(0.0f, std::min(length, hit.distance - radius - kSkin));
    return length;
}

void FollowCamera::SnapToTarget() {
    _placed = false;
    Tick(0.0f);
}

void FollowCamera::Tick(float dt) {
    const Transform* t = follow.Get();
    if (!t) return;
    Vector3 origin = t->position();
    Vector3 desired = DesiredPosition();
    float ease = !_placed || positionDamping <= 0.0f ? 1.0f : 1.0f - std::exp(-dt / positionDamping);
    _eased = _placed ? _eased + (desired - _eased) * ease : desired;

    Vector3 way = _eased - origin;
    float length = math::Magnitude(way);
    Vector3 dir = length > 1e-6f ? way / length : -t->forward();
    float clear = Clearance(origin, dir, length);
    // In at once, so no frame sees the camera beyond the wall; out gently when the way clears.
    _reach = !_placed || clear < _reach ? clear : _reach + (clear - _reach) * ease;
    _placed = true;
    transform()->SetPositionAndRotation(origin + dir * _reach, t->rotation());
}

}  // namespace game
