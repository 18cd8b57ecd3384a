#pragma once
// The base of BoxCollider, SphereCollider and CapsuleCollider. A collider takes part in physics while it is
// enabled on an active object: it registers with its scene's PhysicsWorld in OnEnable and leaves in
// OnDisable, so a disabled or destroyed collider vanishes from queries at once and sends no trigger exit.
//
// Without a rigid body on its object or a parent it is static: moving its transform by code moves it
// (before the next step and before any query). With one it is part of that body.
//
// Shape fields (size, radius, height, center, direction) and isTrigger, friction, bounciness may change at
// run time (assign the whole value; see engine/core/Tracked.h): after any write the world reads them at the
// next physics step, and a body whose collider changed is rebuilt in
// place around its object's pose, so a shrunk capsule keeps its feet where they were. Queries see a moved
// transform at once; a changed field from the next step on, except on a collider enabled since the last
// step (code sets up a new collider's fields right after adding it, and may query straight away).
//
// Scale: the transform's lossy scale applies per axis to a box, by its largest axis to a sphere's radius,
// and to a capsule's height along its direction and its radius by the larger of the two other axes.
#include <cmath>
#include <limits>
#include <string>

#include "engine/core/Math.h"
#include "engine/core/Tracked.h"
#include "engine/physics/PhysicsShape.h"
#include "engine/scene/Component.h"

namespace engine {

class PhysicsWorld;
class Rigidbody;
struct RaycastHit;

namespace detail {
struct ColliderRecord;
}

// The counter of writes to any collider's fields: the world reads fields again only after it moved.
struct ColliderFields;
template <typename T>
using ColliderField = Tracked<T, ColliderFields>;

class Collider : public Component {
public:
    ~Collider() override;

    // A trigger volume: no contacts; OnTriggerEnter/Exit when another collider starts or stops overlapping
    // it, if at least one of the two has a rigid body.
    ColliderField<bool> isTrigger = false;
    // Contact friction, 0 (ice) up to 1 and more; a contact uses the product of both colliders' values,
    // so 0 on the player's capsule lets it slide along every wall. Default 0.6.
    ColliderField<float> friction = 0.6f;
    // Restitution, 0 (no bounce, the default) to 1; multiplied like friction.
    ColliderField<float> bounciness = 0.0f;

    // The rigid body it belongs to: the first active one on its object or a parent; null when static.
    Rigidbody* attachedRigidbody() const;
    // The point of the collider nearest to a world point; the point itself when it is inside.
    Vector3 ClosestPoint(const Vector3& point) const;
    // World-space bounding box of the collider as it is now.
    void GetBounds(Vector3& min, Vector3& max) const;
    // A ray against this collider alone (enabled or not), ignoring layers.
    bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance) const;

    // The shape from the current fields and transform.
    PhysicsShape WorldShape() const;
    // The shape in the transform's frame for a given lossy scale. Bad field values are clamped; each new
    // problem is logged once as a warning.
    virtual LocalShape ComputeLocalShape(const Vector3& lossyScale) const = 0;

    void OnEnable() override;
    void OnDisable() override;

    template <class R>
    static void Reflect(R& r) {
        r.Field("isTrigger", &Collider::isTrigger);
        r.Field("friction", &Collider::friction);
        r.Field("bounciness", &Collider::bounciness);
    }

protected:
    // Field checks for ComputeLocalShape: a bad value adds a note to `problems` and gives the fallback.
    static float PositiveOr(float value, float fallback, const char* field, std::string& problems);
    static Vector3 FiniteOr(const Vector3& value, const Vector3& fallback, const char* field,
                            std::string& problems);
    // Fast checks, so the per-step read of fields with good values builds no messages.
    static bool Positive(float v) { return v > 0 && v <= std::numeric_limits<float>::max(); }
    static bool Finite(const Vector3& v) {
        return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
    }
    bool HasWarning() const { return !_lastWarning.empty(); }
    // Scale with non-finite axes read as 1 (signs kept), and its magnitudes never below a micrometre.
    static Vector3 SafeScale(const Vector3& s) {
        return Finite(s) ? s
                         : Vector3(std::isfinite(s.x) ? s.x : 1.0f, std::isfinite(s.y) ? s.y : 1.0f,
                                   std::isfinite(s.z) ? s.z : 1.0f);
    }
    static Vector3 ScaleMagnitudes(const Vector3& safeScale) {
        return glm::max(glm::abs(safeScale), Vector3(1e-6f));
    }
    // Smallest extent a shape is clamped to, metres.
    static constexpr float kMinExtent = 0.001f;
    // Logs the problems of one computation as a warning, once until they change.
    void Report(const std::string& problems) const;

private:
    friend class PhysicsWorld;
    PhysicsWorld* _world = nullptr;
    detail::ColliderRecord* _record = nullptr;
    mutable std::string _lastWarning;
};

}  // namespace engine
