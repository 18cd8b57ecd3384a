#pragma once
// Scene queries and global physics settings. Every query runs on the active scene's PhysicsWorld; it first
// brings in transforms that code moved since the last step, so it sees colliders where code put them.
//
// Layer masks: a collider is considered when the bit of its object's layer is set. Trigger rule: UseGlobal
// follows queriesHitTriggers; Ignore leaves trigger colliders out; Collide includes them.
// A direction need not be unit length; a zero or non-finite one, a negative or NaN distance or radius
// finds nothing.
#include <limits>
#include <vector>

#include "engine/core/Math.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/RaycastHit.h"

namespace engine {

class Collider;

enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

class Physics {
public:
    // Acceleration of every body that uses gravity, m/s². A change takes effect at the next step.
    static Vector3 gravity;  // (0, -9.81, 0)
    // Whether queries with QueryTriggerInteraction::UseGlobal report trigger colliders. Default true.
    static bool queriesHitTriggers;
    static constexpr float Infinity = std::numeric_limits<float>::infinity();

    // The nearest collider the ray enters within maxDistance. A collider the ray starts inside is not hit.
    static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                        float maxDistance = Infinity, int layerMask = LayerMask::DefaultRaycastLayers,
                        QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance = Infinity,
                        int layerMask = LayerMask::DefaultRaycastLayers,
                        QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    // The nearest collider a sphere touches when swept from origin along direction; hit.distance is how far
    // its centre travelled. Colliders that already overlap the sphere at origin are not reported.
    static bool SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                           float maxDistance = Infinity, int layerMask = LayerMask::DefaultRaycastLayers,
                           QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    // Whether any collider touches the capsule around the segment start-end.
    static bool CheckCapsule(const Vector3& start, const Vector3& end, float radius,
                             int layerMask = LayerMask::DefaultRaycastLayers,
                             QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static bool CheckSphere(const Vector3& position, float radius,
                            int layerMask = LayerMask::DefaultRaycastLayers,
                            QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    // Every collider touching the sphere, in the order they were enabled.
    static std::vector<Collider*> OverlapSphere(
        const Vector3& position, float radius, int layerMask = LayerMask::AllLayers,
        QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    // The same into a caller's vector (cleared first) so a per-step query allocates nothing; returns the
    // count.
    static int OverlapSphere(const Vector3& position, float radius, std::vector<Collider*>& results,
                             int layerMask = LayerMask::AllLayers,
                             QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static std::vector<Collider*> OverlapCapsule(
        const Vector3& start, const Vector3& end, float radius, int layerMask = LayerMask::AllLayers,
        QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);

    // The active scene's layer collision matrix: contacts and trigger messages between the two layers.
    static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layer1, int layer2);
    // Brings transforms moved by code into the active scene's physics now (queries and steps do it anyway).
    static void SyncTransforms();

    // Whether a query with this rule reports trigger colliders.
    static bool HitsTriggers(QueryTriggerInteraction q) {
        return q == QueryTriggerInteraction::Collide ||
               (q == QueryTriggerInteraction::UseGlobal && queriesHitTriggers);
    }
};

}  // namespace engine
