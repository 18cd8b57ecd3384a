/*
 * Forwards static physics calls to the active scene: queries go to its PhysicsWorld, layer
 * collision settings to the scene itself. The scene is looked up anew on each call, so no world
 * pointer is kept across a scene change. Without an active scene, queries report no hit or an
 * empty result. The trigger rule is reduced to a bool here before the world sees it.
 */
#include "engine/physics/Physics.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Scene.h"

namespace engine {

Vector3 Physics::gravity{0.0f, -9.81f, 0.0f};
bool Physics::queriesHitTriggers = true;

namespace {

PhysicsWorld* ActiveWorld() {
    Scene* scene = Scene::Active();
    // Null only when no scene is active, since GetModule's result is used as a reference; callers
    // test the pointer before use.
    return scene ? &scene->GetModule<PhysicsWorld>() : nullptr;
}

bool ValidLayer(int layer, const char* what) {
    if (layer >= 0 && layer <= 31) return true;
    Log::Warning(std::string(what) + ": layer " + std::to_string(layer) + " is outside 0..31; ignored");
    return false;
}

}  // namespace

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      int layerMask, QueryTriggerInteraction q) {
    // Cleared before the world is looked up, so a caller reusing one hit does not read the last
    // query's result when no scene is active.
    hit = RaycastHit{};
    PhysicsWorld* world = ActiveWorld();
    return world && world->Raycast(origin, direction, maxDistance, layerMask, HitsTriggers(q), &hit);
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                      QueryTriggerInteraction q) {
    PhysicsWorld* world = ActiveWorld();
    return world && world->Raycast(origin, direction, maxDistance, layerMask, HitsTriggers(q), nullptr);
}

bool Physics::SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                         float maxDistance, int layerMask, QueryTriggerInteraction q) {
    hit = RaycastHit{};
    PhysicsWorld* world = ActiveWorld();
    return world &&
           world->SphereCast(origin, radius, direction, maxDistance, layerMask, HitsTriggers(q), &hit);
}

bool Physics::CheckCapsule(const Vector3& start, const Vector3& end, float radius, int layerMask,
                           QueryTriggerInteraction q) {
    PhysicsWorld* world = ActiveWorld();
    return world && world->Overlap(start, end, radius, layerMask, HitsTriggers(q), nullptr) > 0;
}

bool Physics::CheckSphere(const Vector3& position, float radius, int layerMask, QueryTriggerInteraction q) {
    PhysicsWorld* world = ActiveWorld();
    // The sphere is passed as a capsule whose two ends coincide; with a null list only the count
    // comes back.
    return world && world->Overlap(position, position, radius, layerMask, HitsTriggers(q), nullptr) > 0;
}

std::vector<Collider*> Physics::OverlapSphere(const Vector3& position, float radius, int layerMask,
                                              QueryTriggerInteraction q) {
    std::vector<Collider*> out;
    OverlapSphere(position, radius, out, layerMask, q);
    return out;
}

int Physics::OverlapSphere(const Vector3& position, float radius, std::vector<Collider*>& results,
                           int layerMask, QueryTriggerInteraction q) {
    // Clearing comes before the world check, so without a scene the caller gets 0 and an empty
    // vector, not old entries.
    results.clear();
    PhysicsWorld* world = ActiveWorld();
    return world ? world->Overlap(position, position, radius, layerMask, HitsTriggers(q), &results) : 0;
}

std::vector<Collider*> Physics::OverlapCapsule(const Vector3& start, const Vector3& end, float radius,
                                               int layerMask, QueryTriggerInteraction q) {
    std::vector<Collider*> out;
    if (PhysicsWorld* world = ActiveWorld())
        world->Overlap(start, end, radius, layerMask, HitsTriggers(q), &out);
    return out;
}

void Physics::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
    // The first bad layer ends the check, so with two bad ones only layer1 is warned about.
    if (!ValidLayer(layer1, "IgnoreLayerCollision") || !ValidLayer(layer2, "IgnoreLayerCollision")) return;
    if (Scene* scene = Scene::Active()) {
        // The scene takes the opposite sense: ignore = true becomes collide = false.
        scene->SetLayersCollide(layer1, layer2, !ignore);
    } else {
        Log::Warning("IgnoreLayerCollision: there is no active scene");
    }
}

bool Physics::GetIgnoreLayerCollision(int layer1, int layer2) {
    Scene* scene = Scene::Active();
    // With no scene this gives false, the same answer as for layers that do collide.
    return scene && !scene->LayersCollide(layer1, layer2);
}

void Physics::SyncTransforms() {
    if (PhysicsWorld* world = ActiveWorld()) world->SyncTransforms();
}

}  // namespace engine
