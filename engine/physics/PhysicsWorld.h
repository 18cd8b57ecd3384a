#pragma once
// The physics of one scene: Bullet's dynamics world for rigid bodies and contacts, and a bounding-volume
// tree of every collider's exact shape for queries and trigger volumes. Get it with
// scene->GetModule<PhysicsWorld>(); colliders and rigid bodies join it by themselves when enabled.
//
// One physics step (OnFixedStep, after every FixedUpdate of the step):
//   1. sync: transforms moved by code, changed collider and body fields, colliders joining or leaving a
//      body, layer changes -> Bullet;
//   2. one Bullet step of dt with one internal sub-step, so a step is deterministic;
//   3. each dynamic body's pose -> its transform, and its velocity -> the Rigidbody;
//   4. trigger overlaps -> OnTriggerExit, then OnTriggerEnter, to the components of both objects.
// Contacts follow the scene's layer collision matrix (changes take effect at the next step). Dynamic
// bodies made of one collider get Bullet's continuous collision, so a fast body does not pass through a
// thin wall.
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Scene.h"

namespace engine {

class Collider;
class Rigidbody;
struct RaycastHit;

class PhysicsWorld final : public SceneModule {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    void OnFixedStep(float dt) override;
    void OnSceneTeardown() override;

    // Queries behind Physics::, with the trigger rule resolved. See Physics.h for their rules. `hit` may be
    // null when only the answer matters.
    bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                 bool hitTriggers, RaycastHit* hit);
    bool SphereCast(const Vector3& origin, float radius, const Vector3& direction, float maxDistance,
                    int layerMask, bool hitTriggers, RaycastHit* hit);
    // Colliders touching the capsule around a-b (a sphere when a == b), in the order they were enabled;
    // with no results vector it stops at the first. Returns how many it found.
    int Overlap(const Vector3& a, const Vector3& b, float radius, int layerMask, bool hitTriggers,
                std::vector<Collider*>* results);
    // Brings transforms moved by code into the query tree and Bullet's static objects.
    void SyncTransforms();

    int colliderCount() const;
    int bodyCount() const;
    int triggerPairCount() const;

    // Called by the components' OnEnable and OnDisable (and their destructors, as a safety net).
    void Add(Collider& collider);
    void Remove(Collider& collider);
    void Add(Rigidbody& body);
    void Remove(Rigidbody& body);

private:
    struct Impl;
    // Created on first use: the scene pointer is set only after construction.
    Impl& I();
    std::unique_ptr<Impl> _impl;
};

}  // namespace engine
