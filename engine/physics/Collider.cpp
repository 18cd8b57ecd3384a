/*
 * Ties a collider component to its scene's physics world and answers geometric questions about
 * that one collider. Each question builds a fresh world shape from the current fields and
 * transform, so the answers do not wait for a physics step. Enabling stores the world pointer and
 * disabling clears it, so the pointer doubles as the record of being registered.
 */
#include "engine/physics/Collider.h"

#include <cmath>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RaycastHit.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Scene.h"

namespace engine {

namespace {
std::string Format(float v) {
    std::ostringstream s;
    s << v;
    return s.str();
}
}  // namespace

Collider::~Collider() {
    // Covers destruction while still registered; after OnDisable the pointer is null, so Remove
    // does not run twice.
    if (_world) _world->Remove(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
    // The walk starts at the collider's own object and skips inactive bodies, so a disabled one
    // here lets an enabled one on a parent take over.
    for (GameObject* go = gameObject(); go; go = go->ParentObject())
        for (Rigidbody* rb : go->GetComponents<Rigidbody>())
            if (rb->isActiveAndEnabled()) return rb;
    return nullptr;
}

PhysicsShape Collider::WorldShape() const {
    Transform* t = transform();
    return PhysicsShape(ComputeLocalShape(t->lossyScale()), t->position(), t->rotation());
}

Vector3 Collider::ClosestPoint(const Vector3& point) const {
    return WorldShape().ClosestPoint(point);
}

void Collider::GetBounds(Vector3& min, Vector3& max) const {
    WorldShape().GetBounds(min, max);
}

bool Collider::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                       float maxDistance) const {
    hit = RaycastHit{};
    float len = math::Magnitude(direction);
    // Dividing by the length below keeps distances in world units: direction (0, 0, 2) with
    // maxDistance 5 reaches 5 units, not 10. The negated comparisons also turn away NaN, which
    // fails every ordered comparison.
    if (!(len > 1e-12f) || !std::isfinite(len) || !(maxDistance >= 0)) return false;
    ShapeHit h;
    if (!WorldShape().Raycast(origin, direction / len, maxDistance, h)) return false;
    hit.point = h.point;
    hit.normal = h.normal;
    hit.distance = h.distance;
    hit.collider = const_cast<Collider*>(this);
    return true;
}

void Collider::OnEnable() {
    if (!scene()) return;
    _world = &scene()->GetModule<PhysicsWorld>();
    _world->Add(*this);
}

void Collider::OnDisable() {
    if (!_world) return;
    _world->Remove(*this);
    _world = nullptr;
}

float Collider::PositiveOr(float value, float fallback, const char* field, std::string& problems) {
    if (std::isfinite(value) && value > 0) return value;
    problems += std::string(problems.empty() ? "" : "; ") + field + " " + Format(value) +
                " must be positive, using " + Format(fallback);
    return fallback;
}

Vector3 Collider::FiniteOr(const Vector3& value, const Vector3& fallback, const char* field,
                           std::string& problems) {
    if (std::isfinite(value.x) && std::isfinite(value.y) && std::isfinite(value.z)) return value;
    problems += std::string(problems.empty() ? "" : "; ") + field + " (" + Format(value.x) + ", " +
                Format(value.y) + ", " + Format(value.z) + ") is not a finite vector, using (" +
                Format(fallback.x) + ", " + Format(fallback.y) + ", " + Format(fallback.z) + ")";
    return fallback;
}

void Collider::Report(const std::string& problems) const {
    if (problems == _lastWarning) return;
    // An empty string is stored too, so a problem that is cured and then returns is logged again.
    _lastWarning = problems;
    if (!problems.empty()) Log::Warning(std::string(TypeName()) + " on \"" + name() + "\": " + problems);
}

}  // namespace engine
