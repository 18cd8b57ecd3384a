#include "engine/physics/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/ProcessState.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsShape.h"
#include "engine/physics/RaycastHit.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace detail {

struct BodyRecord;

// The user pointer of every Bullet object: what the layer filter reads.
struct SimTag {
    int layer = 0;
};

// What a collider is to the simulation, settled by each step's sync.
enum class Role { None, Static, Part, Trigger };

struct Pose {
    Vector3 p{0.0f};
    Quaternion q{1, 0, 0, 0};
};

struct ColliderRecord {
    Collider* collider = nullptr;
    Transform* transform = nullptr;
    uint64_t serial = 0;  // enable order: ties and result order follow it
    size_t index = 0;     // in Impl::colliders and Impl::watch
    // Query side: the exact shape and its leaf in the tree, refreshed whenever the transform moved.
    Vector3 scale{1.0f};  // the transform's lossy scale when last placed
    LocalShape local;
    PhysicsShape shape;
    btDbvtNode* leaf = nullptr;
    bool queued = false;  // in Impl::moved
    // Simulation side.
    Role role = Role::None;
    BodyRecord* body = nullptr;  // the attached body (also for triggers: the "needs a body" rule)
    int layer = 0;
    float friction = 0.6f, bounciness = 0.0f;  // checked values of the collider's fields
    float rawFriction = 0, rawBounciness = 0;  // the fields as last read
    bool materialRead = false;
    std::unique_ptr<btCollisionShape> simShape;
    LocalShape simShapeOf;
    std::unique_ptr<btCollisionObject> staticObject;
    SimTag tag;
};

// What a body was built from; a difference at the next sync rebuilds it.
struct PartSig {
    const ColliderRecord* rec = nullptr;
    LocalShape local;
    Pose rel;
    float friction = 0, bounciness = 0;
};

struct BodySettings {
    float mass = 1;
    float drag = 0, angularDrag = 0;
    bool kinematic = false;
    bool frozenRotation = false;
    int constraints = 0;
    bool operator==(const BodySettings&) const = default;
};

struct BodyRecord {
    Rigidbody* rb = nullptr;
    Transform* transform = nullptr;
    uint64_t serial = 0;
    size_t index = 0;
    uint64_t seenChange = 0;
    bool dirty = true;   // rebuild at the next sync
    bool check = false;  // a part changed or moved: compare what the body was built from
    // Colliders that belong to it: its parts (in enable order) and the triggers that ride on it.
    std::vector<ColliderRecord*> parts;
    std::vector<ColliderRecord*> members;
    std::vector<PartSig> sigs;
    std::unique_ptr<btCollisionShape> ownShape;  // compound or empty shape; a single part's is the part's
    std::unique_ptr<btRigidBody> body;
    bool inWorld = false;
    Pose rel;  // the Bullet body's frame in the object's frame (the collider's centre for one part)
    BodySettings raw;
    BodySettings settings;
    int layer = 0;
    SimTag tag;
    btTransform poseBeforeStep;
};

}  // namespace detail

using detail::BodyRecord;
using detail::BodySettings;
using detail::ColliderRecord;
using detail::PartSig;
using detail::Pose;
using detail::Role;

namespace {

// Rays of "infinite" length stop here; the tree and the exact tests stay in comfortable float range.
constexpr float kFarDistance = 1e6f;
// Leaves are padded a little so a ray grazing a face is not lost to rounding in the tree test.
constexpr float kLeafPad = 1e-4f;
// Continuous collision for single-collider bodies: whenever a body would move more than this fraction of
// its shape's inscribed radius in a step, Bullet sweeps that inscribed sphere and stops the body where it
// touches, so it neither passes through a thin wall nor sinks into one at speed.
constexpr float kCcdSphereFactor = 1.0f;
constexpr float kCcdThresholdFactor = 0.05f;
constexpr float kDefaultFriction = 0.6f;
// A child collider's pose relative to its body is rebuilt only when it drifts more than this (rounding in
// world-space poses must not rebuild bodies every step).
constexpr float kRelTolerance = 1e-4f;

btVector3 ToBt(const Vector3& v) {
    return btVector3(v.x, v.y, v.z);
}
Vector3 FromBt(const btVector3& v) {
    return Vector3(v.x(), v.y(), v.z());
}
btQuaternion ToBt(const Quaternion& q) {
    return btQuaternion(q.x, q.y, q.z, q.w);
}
Quaternion FromBt(const btQuaternion& q) {
    return Quaternion(q.w(), q.x(), q.y(), q.z());
}
btTransform ToBt(const Pose& p) {
    return btTransform(ToBt(p.q), ToBt(p.p));
}

Pose Compose(const Pose& a, const Pose& b) {
    return {a.p + a.q * b.p, a.q * b.q};
}

bool Finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool SameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool SameDims(const LocalShape& a, const LocalShape& b) {
    return a.kind == b.kind && a.halfExtents == b.halfExtents && a.radius == b.radius &&
           a.halfLength == b.halfLength && a.axis == b.axis;
}

bool Near(const Pose& a, const Pose& b) {
    return math::Magnitude(a.p - b.p) <= kRelTolerance && std::fabs(glm::dot(a.q, b.q)) >= 1.0f - 1e-7f;
}

float InscribedRadius(const LocalShape& s) {
    if (s.kind == ShapeKind::Box) return std::min({s.halfExtents.x, s.halfExtents.y, s.halfExtents.z});
    return s.radius;
}

std::string Num(float v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

std::unique_ptr<btCollisionShape> MakeSimShape(const LocalShape& s) {
    switch (s.kind) {
        case ShapeKind::Box: {
            auto box = std::make_unique<btBoxShape>(ToBt(s.halfExtents));
            // Bullet keeps a box's margin inside its extents; thin boxes need a thinner one.
            float smallest = std::min({s.halfExtents.x, s.halfExtents.y, s.halfExtents.z});
            box->setMargin(std::min(0.04f, smallest * 0.25f));
            return box;
        }
        case ShapeKind::Sphere:
            return std::make_unique<btSphereShape>(s.radius);
        case ShapeKind::Capsule:
            if (s.halfLength <= 0) return std::make_unique<btSphereShape>(s.radius);
            if (s.axis == 0) return std::make_unique<btCapsuleShapeX>(s.radius, s.halfLength * 2);
            if (s.axis == 2) return std::make_unique<btCapsuleShapeZ>(s.radius, s.halfLength * 2);
            return std::make_unique<btCapsuleShape>(s.radius, s.halfLength * 2);
    }
    return std::make_unique<btSphereShape>(s.radius);
}

// Bullet's damping is a factor per second; this matches a velocity divided by (1 + drag × dt) each step.
float DampingFor(float drag, float dt) {
    if (!(drag > 0) || !(dt > 0)) return 0;
    return std::clamp(1.0f - std::pow(1.0f / (1.0f + drag * dt), 1.0f / dt), 0.0f, 1.0f);
}

struct TriggerPair {
    uint64_t a = 0, b = 0;  // serials, a < b
    Ref<Collider> ca, cb;
    bool operator<(const TriggerPair& o) const { return a != o.a ? a < o.a : b < o.b; }
};

struct LeafCollector : btDbvt::ICollide {
    using btDbvt::ICollide::Process;
    std::vector<ColliderRecord*>* out = nullptr;
    void Process(const btDbvtNode* leaf) override {
        out->push_back(static_cast<ColliderRecord*>(leaf->data));
    }
};

void RegisterProcessStatics() {
    static const bool registered = [] {
        ProcessState::Register("Physics", [] {
            Physics::gravity = Vector3(0.0f, -9.81f, 0.0f);
            Physics::queriesHitTriggers = true;
        });
        return true;
    }();
    (void)registered;
}

}  // namespace

// ------------------------------------------------------------------------------------------------ Impl

struct PhysicsWorld::Impl final : TransformWatcher {
    // Contacts only between layers the scene's matrix lets collide; group and mask keep their usual role
    // (static objects never pair with each other).
    struct LayerFilter : btOverlapFilterCallback {
        Impl* impl = nullptr;
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
            if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask)) return false;
            if (!(p1->m_collisionFilterGroup & p0->m_collisionFilterMask)) return false;
            const auto* a = TagOf(p0);
            const auto* b = TagOf(p1);
            if (!a || !b || !impl->scene) return true;
            return impl->scene->LayersCollide(a->layer, b->layer);
        }
        static const detail::SimTag* TagOf(const btBroadphaseProxy* p) {
            return static_cast<const detail::SimTag*>(
                static_cast<btCollisionObject*>(p->m_clientObject)->getUserPointer());
        }
    };

    explicit Impl(Scene* s);
    ~Impl();

    void OnTransformMoved(Transform& t) override;

    // Bullet's default pools hold 4,096 contact manifolds and as many algorithms, and every element is
    // touched when the world is made: megabytes of page faults at start-up for a scene that keeps a few
    // dozen contacts. Past the pool Bullet allocates each one instead, so a busier scene still works.
    static btDefaultCollisionConstructionInfo PoolSizes() {
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = 512;
        info.m_defaultMaxCollisionAlgorithmPoolSize = 512;
        return info;
    }

    Scene* scene;
    btDefaultCollisionConfiguration config{PoolSizes()};
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world;
    LayerFilter filter;
    btDbvt tree;

    std::vector<std::unique_ptr<ColliderRecord>> colliders;
    // Records of removed colliders, reused: a collider switched off and on again does not allocate.
    std::vector<std::unique_ptr<ColliderRecord>> spareColliders;
    // Each collider's transform and the change count it was last placed at, side by side for the check
    // that runs before a query when some transform has moved since the last one.
    struct Watch {
        const Transform* transform;
        uint64_t seen;
    };
    std::vector<Watch> watch;
    uint64_t watchedAt = ~0ull;  // Transform::LastStamp() at the last look over the moved list
    // Colliders whose transform moved since the last step (told by the transforms themselves), so a step
    // or a query looks at those alone.
    std::vector<ColliderRecord*> moved;
    std::vector<std::unique_ptr<BodyRecord>> bodies;
    uint64_t nextSerial = 1;
    bool reattachAll = false;
    // What the last step saw of the counters that make it read every collider's fields again.
    uint64_t fieldEditsSeen = 0;
    uint64_t layerChangesSeen = 0;
    uint64_t parentChangesSeen = 0;
    std::array<uint32_t, 32> matrix{};
    bool matrixKnown = false;
    std::vector<TriggerPair> pairs;
    // Colliders enabled since the last step: code usually sets their fields right after adding them, so
    // queries re-read those fields until the step takes over.
    std::vector<ColliderRecord*> fresh;
    // Scratch, kept to avoid allocating per query.
    std::vector<TriggerPair> nextPairs;
    std::vector<ColliderRecord*> candidates;
    std::vector<PartSig> scratchSigs;
    struct StackItem {
        const btDbvtNode* node;
        float t;  // where the ray enters its box
    };
    std::vector<StackItem> stack;

    // ---- geometry (queries)
    void Place(ColliderRecord& r);
    bool UpdateGeometry(ColliderRecord& r, bool force);
    void SyncGeometry();
    template <class F>
    void Traverse(const Vector3& o, const Vector3& d, float pad, float& limit, F&& leaf);
    // The nearest accepted collider that `cast(shape, limit, hit)` finds along a unit direction; on a tie,
    // the one added first.
    template <class Cast>
    const ColliderRecord* Nearest(const Vector3& o, const Vector3& d, float pad, float maxDistance,
                                  int layerMask, bool hitTriggers, ShapeHit& best, Cast&& cast);
    bool Accepts(const ColliderRecord& r, int layerMask, bool hitTriggers) const;
    // ---- simulation
    void CheckLayerMatrix();
    void SyncForStep();
    void SyncColliderRole(ColliderRecord& r, bool findBody);
    void Unqueue(ColliderRecord& r);
    void SetRole(ColliderRecord& r, Role role, BodyRecord* body);
    void EnsureSimShape(ColliderRecord& r);
    void AddStatic(ColliderRecord& r);
    void RemoveStatic(ColliderRecord& r);
    void PoseStatic(ColliderRecord& r);
    BodyRecord* FindBody(const Collider& c) const;
    void DetachBody(BodyRecord& b);
    void ReaddBody(BodyRecord& b);
    BodySettings ReadSettings(BodyRecord& b);
    Pose RelativePose(const BodyRecord& b, const ColliderRecord& part) const;
    void SyncBody(BodyRecord& b);
    void Rebuild(BodyRecord& b, std::vector<PartSig>& sigs);
    void ApplyFactors(BodyRecord& b);
    void ApplyPending(BodyRecord& b);
    void PushInputs(BodyRecord& b, float dt);
    void PullResults(BodyRecord& b);
    // ---- triggers
    void UpdateTriggers();
    void Notify(Collider& self, Collider& other, bool enter);
    void DropPairs(uint64_t serial);
};

PhysicsWorld::Impl::Impl(Scene* s)
    : scene(s), dispatcher(&config), world(&dispatcher, &broadphase, &solver, &config) {
    world.setGravity(btVector3(0, 0, 0));  // each body gets its own, see PushInputs
    world.setForceUpdateAllAabbs(false);   // static objects are updated when they move
    filter.impl = this;
    world.getPairCache()->setOverlapFilterCallback(&filter);
}

PhysicsWorld::Impl::~Impl() {
    world.getPairCache()->setOverlapFilterCallback(nullptr);
    for (auto& b : bodies) {
        if (b->inWorld) world.removeRigidBody(b->body.get());
        b->rb->_record = nullptr;
        b->rb->_world = nullptr;
    }
    for (auto& c : colliders) {
        if (c->transform->watcher() == this) c->transform->SetWatcher(nullptr);
        if (c->staticObject) world.removeCollisionObject(c->staticObject.get());
        c->collider->_record = nullptr;
        c->collider->_world = nullptr;
    }
    bodies.clear();
    colliders.clear();
    tree.clear();
}

// ------------------------------------------------------------------------------------------------ geometry

void PhysicsWorld::Impl::Place(ColliderRecord& r) {
    r.shape = PhysicsShape(r.local, r.transform->position(), r.transform->rotation());
    Vector3 mn, mx;
    r.shape.GetBounds(mn, mx);
    btDbvtVolume volume = btDbvtVolume::FromMM(ToBt(mn - Vector3(kLeafPad)), ToBt(mx + Vector3(kLeafPad)));
    if (r.leaf) {
        tree.update(r.leaf, volume);
    } else {
        r.leaf = tree.insert(volume, &r);
    }
    if (r.staticObject) PoseStatic(r);
}

bool PhysicsWorld::Impl::UpdateGeometry(ColliderRecord& r, bool force) {
    Watch& w = watch[r.index];
    uint64_t change = r.transform->changeCount();
    if (!force && change == w.seen) return false;
    w.seen = change;
    r.scale = r.transform->lossyScale();
    r.local = r.collider->ComputeLocalShape(r.scale);
    Place(r);
    return true;
}

void PhysicsWorld::Impl::SyncGeometry() {
    for (ColliderRecord* r : fresh) {
        LocalShape local = r->collider->ComputeLocalShape(r->scale);
        if (!(local == r->local)) {
            r->local = local;
            Place(*r);
        }
    }
    // Nothing anywhere moved since the last look: every count seen is still current. A new collider is
    // placed as it is added, so it needs no look either. The list stays until the step, which settles
    // what a move may change beyond the shape's place.
    if (Transform::LastStamp() == watchedAt) return;
    watchedAt = Transform::LastStamp();
    for (ColliderRecord* r : moved)
        if (r->transform->changeCount() != watch[r->index].seen) UpdateGeometry(*r, true);
}

void PhysicsWorld::Impl::OnTransformMoved(Transform& t) {
    GameObject* go = t.gameObject();
    if (!go) return;
    for (auto& comp : go->components()) {
        auto* c = dynamic_cast<Collider*>(comp.get());
        if (!c || !c->_record) continue;
        ColliderRecord* r = c->_record;
        if (r->index >= colliders.size() || colliders[r->index].get() != r || r->queued) continue;
        r->queued = true;
        moved.push_back(r);
    }
}

void PhysicsWorld::Impl::Unqueue(ColliderRecord& r) {
    if (!r.queued) return;
    std::erase(moved, &r);
    r.queued = false;
}

bool PhysicsWorld::Impl::Accepts(const ColliderRecord& r, int layerMask, bool hitTriggers) const {
    int layer = r.collider->gameObject()->layer();
    return ((static_cast<uint32_t>(layerMask) >> layer) & 1u) && (hitTriggers || !r.collider->isTrigger);
}

template <class Cast>
const ColliderRecord* PhysicsWorld::Impl::Nearest(const Vector3& o, const Vector3& d, float pad,
                                                  float maxDistance, int layerMask, bool hitTriggers,
                                                  ShapeHit& best, Cast&& cast) {
    SyncGeometry();
    float limit = std::min(maxDistance, kFarDistance);
    const ColliderRecord* found = nullptr;
    Traverse(o, d, pad, limit, [&](ColliderRecord& r, float& lim) {
        if (!Accepts(r, layerMask, hitTriggers)) return;
        ShapeHit h;
        if (!cast(r.shape, lim, h)) return;
        if (found && h.distance == best.distance && r.serial > found->serial) return;
        best = h;
        found = &r;
        lim = h.distance;
    });
    return found;
}

// Walks the tree along a ray, nearer nodes first, with every box grown by `pad` (a swept sphere's radius);
// `leaf` may shorten `limit` as it finds nearer hits, which prunes what is left.
template <class F>
void PhysicsWorld::Impl::Traverse(const Vector3& o, const Vector3& d, float pad, float& limit, F&& leaf) {
    if (!tree.m_root) return;
    // A huge finite inverse for an axis the ray does not move along keeps the slab test free of NaN.
    Vector3 inv;
    for (int i = 0; i < 3; ++i) inv[i] = std::fabs(d[i]) < 1e-20f ? (d[i] < 0 ? -1e30f : 1e30f) : 1.0f / d[i];
    auto enter = [&](const btDbvtNode* n, float& t) {
        const btVector3& mn = n->volume.Mins();
        const btVector3& mx = n->volume.Maxs();
        float t0 = 0, t1 = limit;
        for (int i = 0; i < 3; ++i) {
            float a = (mn[i] - pad - o[i]) * inv[i], b = (mx[i] + pad - o[i]) * inv[i];
            if (a > b) std::swap(a, b);
            t0 = std::max(t0, a);
            t1 = std::min(t1, b);
        }
        t = t0;
        return t0 <= t1;
    };
    stack.clear();
    float t;
    if (!enter(tree.m_root, t)) return;
    stack.push_back({tree.m_root, t});
    while (!stack.empty()) {
        StackItem item = stack.back();
        stack.pop_back();
        if (item.t > limit) continue;
        const btDbvtNode* n = item.node;
        if (n->isleaf()) {
            leaf(*static_cast<ColliderRecord*>(n->data), limit);
            continue;
        }
        float ta, tb;
        bool ha = enter(n->childs[0], ta), hb = enter(n->childs[1], tb);
        // The nearer child goes on top, so it is searched first.
        if (ha && hb && ta > tb) {
            stack.push_back({n->childs[0], ta});
            stack.push_back({n->childs[1], tb});
        } else {
            if (hb) stack.push_back({n->childs[1], tb});
            if (ha) stack.push_back({n->childs[0], ta});
        }
    }
}

// ------------------------------------------------------------------------------------------------ simulation

void PhysicsWorld::Impl::CheckLayerMatrix() {
    if (!scene) return;
    const std::array<uint32_t, 32>& now = scene->layerCollisionMatrix();
    if (matrixKnown && now == matrix) return;
    if (matrixKnown) {
        // Bullet's pair cache asks the filter only when a pair appears; new proxies make it ask again.
        for (auto& b : bodies) ReaddBody(*b);
    }
    matrix = now;
    matrixKnown = true;
}

BodyRecord* PhysicsWorld::Impl::FindBody(const Collider& c) const {
    // Runs every step: walk the components in place rather than collecting them into a vector.
    for (GameObject* go = c.gameObject(); go; go = go->ParentObject())
        for (auto& comp : go->components())
            if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()))
                if (!rb->IsDestroying() && rb->_record) return rb->_record;
    return nullptr;
}

void PhysicsWorld::Impl::EnsureSimShape(ColliderRecord& r) {
    if (r.simShape && SameDims(r.simShapeOf, r.local)) return;
    r.simShape = MakeSimShape(r.local);
    r.simShapeOf = r.local;
}

void PhysicsWorld::Impl::AddStatic(ColliderRecord& r) {
    EnsureSimShape(r);
    r.staticObject = std::make_unique<btCollisionObject>();
    btCollisionObject& o = *r.staticObject;
    o.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    // Asleep, so Bullet does not refresh every static box each step; PoseStatic updates a moved one.
    o.setActivationState(ISLAND_SLEEPING);
    o.setCollisionShape(r.simShape.get());
    o.setWorldTransform(btTransform(ToBt(r.shape.rotation()), ToBt(r.shape.centre())));
    o.setFriction(r.friction);
    o.setRestitution(r.bounciness);
    r.tag.layer = r.layer;
    o.setUserPointer(&r.tag);
    world.addCollisionObject(&o, btBroadphaseProxy::StaticFilter,
                             btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
}

void PhysicsWorld::Impl::RemoveStatic(ColliderRecord& r) {
    if (!r.staticObject) return;
    world.removeCollisionObject(r.staticObject.get());
    r.staticObject.reset();
}

void PhysicsWorld::Impl::PoseStatic(ColliderRecord& r) {
    if (!SameDims(r.simShapeOf, r.local)) {
        // A new shape type or size: a fresh object so Bullet drops the pairs built for the old one.
        RemoveStatic(r);
        AddStatic(r);
        return;
    }
    r.staticObject->setWorldTransform(btTransform(ToBt(r.shape.rotation()), ToBt(r.shape.centre())));
    world.updateSingleAabb(r.staticObject.get());
}

void PhysicsWorld::Impl::DetachBody(BodyRecord& b) {
    b.dirty = true;
    if (!b.inWorld) return;
    world.removeRigidBody(b.body.get());
    b.inWorld = false;
}

void PhysicsWorld::Impl::ReaddBody(BodyRecord& b) {
    if (!b.inWorld) return;
    world.removeRigidBody(b.body.get());
    world.addRigidBody(b.body.get());
}

void PhysicsWorld::Impl::SetRole(ColliderRecord& r, Role role, BodyRecord* body) {
    if (r.role == Role::Static) RemoveStatic(r);
    if (BodyRecord* old = r.body) {
        std::erase(old->members, &r);
        if (r.role == Role::Part) {
            std::erase(old->parts, &r);
            DetachBody(*old);
        }
    }
    r.role = role;
    r.body = body;
    if (role == Role::Static) AddStatic(r);
    if (body) {
        body->members.push_back(&r);
        if (role == Role::Part) {
            auto at = std::lower_bound(
                body->parts.begin(), body->parts.end(), &r,
                [](const ColliderRecord* x, const ColliderRecord* y) { return x->serial < y->serial; });
            body->parts.insert(at, &r);
            DetachBody(*body);
        }
    }
}

void PhysicsWorld::Impl::SyncColliderRole(ColliderRecord& r, bool findBody) {
    Collider& c = *r.collider;
    // A changed size or centre reshapes the collider where it stands. Scale changes count as moves, so an
    // unmoved collider's scale is the one cached.
    uint64_t change = r.transform->changeCount();
    bool moved = change != watch[r.index].seen;
    if (moved) r.scale = r.transform->lossyScale();
    LocalShape local = c.ComputeLocalShape(r.scale);
    if (moved || !(local == r.local)) {
        watch[r.index].seen = change;
        r.local = local;
        Place(r);
    }
    BodyRecord* body = r.body;
    if (findBody || r.role == Role::None) body = FindBody(c);
    Role role = c.isTrigger ? Role::Trigger : (body ? Role::Part : Role::Static);
    if (!r.materialRead || !SameBits(c.friction, r.rawFriction) || !SameBits(c.bounciness, r.rawBounciness)) {
        r.materialRead = true;
        r.rawFriction = c.friction;
        r.rawBounciness = c.bounciness;
        std::string problems;
        r.friction = c.friction;
        r.bounciness = c.bounciness;
        if (!(r.friction >= 0) || !std::isfinite(r.friction)) {
            problems +=
                "friction " + Num(c.friction) + " must be zero or more, using " + Num(kDefaultFriction);
            r.friction = kDefaultFriction;
        }
        if (!(r.bounciness >= 0) || !std::isfinite(r.bounciness)) {
            problems += std::string(problems.empty() ? "" : "; ") + "bounciness " + Num(c.bounciness) +
                        " must be zero or more, using 0";
            r.bounciness = 0;
        }
        if (!problems.empty())
            Log::Warning(std::string(c.TypeName()) + " on \"" + c.name() + "\": " + problems);
        if (r.staticObject) {
            r.staticObject->setFriction(r.friction);
            r.staticObject->setRestitution(r.bounciness);
        }
    }
    int layer = c.gameObject()->layer();
    if (layer != r.layer) {
        r.layer = layer;
        r.tag.layer = layer;
        if (r.staticObject) {
            RemoveStatic(r);
            AddStatic(r);
        }
    }
    if (role != r.role || body != r.body) SetRole(r, role, body);
    if (r.role == Role::Part) r.body->check = true;
}

BodySettings PhysicsWorld::Impl::ReadSettings(BodyRecord& b) {
    const Rigidbody& rb = *b.rb;
    BodySettings raw;
    raw.mass = rb.mass;
    raw.drag = rb.drag;
    raw.angularDrag = rb.angularDrag;
    raw.kinematic = rb.isKinematic;
    raw.frozenRotation = rb.rotationFrozen();
    raw.constraints = static_cast<int>(rb.constraints);
    // Compared bit for bit, so a NaN field is "unchanged" and warned about once.
    bool same = SameBits(raw.mass, b.raw.mass) && SameBits(raw.drag, b.raw.drag) &&
                SameBits(raw.angularDrag, b.raw.angularDrag) && raw.kinematic == b.raw.kinematic &&
                raw.frozenRotation == b.raw.frozenRotation && raw.constraints == b.raw.constraints;
    if (same && b.body) return b.settings;
    b.raw = raw;
    BodySettings s = raw;
    std::string problems;
    auto note = [&](const std::string& p) { problems += (problems.empty() ? "" : "; ") + p; };
    if (!std::isfinite(s.mass) || s.mass <= 0) {
        note("mass " + Num(raw.mass) + " must be positive, using 0.001");
        s.mass = 0.001f;
    }
    if (!std::isfinite(s.drag) || s.drag < 0) {
        note("drag " + Num(raw.drag) + " must be zero or more, using 0");
        s.drag = 0;
    }
    if (!std::isfinite(s.angularDrag) || s.angularDrag < 0) {
        note("angularDrag " + Num(raw.angularDrag) + " must be zero or more, using 0");
        s.angularDrag = 0;
    }
    if (!problems.empty()) Log::Warning("Rigidbody on \"" + rb.name() + "\": " + problems);
    return s;
}

Pose PhysicsWorld::Impl::RelativePose(const BodyRecord& b, const ColliderRecord& part) const {
    if (part.transform == b.transform) return {part.local.centre, Quaternion(1, 0, 0, 0)};
    Quaternion inv = glm::inverse(b.transform->rotation());
    Quaternion cq = part.transform->rotation();
    Vector3 centre = part.transform->position() + cq * part.local.centre;
    return {inv * (centre - b.transform->position()), glm::normalize(inv * cq)};
}

void PhysicsWorld::Impl::ApplyFactors(BodyRecord& b) {
    const BodySettings& s = b.settings;
    btRigidBody& body = *b.body;
    auto free = [&](RigidbodyConstraints axis) {
        return HasFlag(static_cast<RigidbodyConstraints>(s.constraints), axis) ? 0.0f : 1.0f;
    };
    body.setLinearFactor(btVector3(free(RigidbodyConstraints::FreezePositionX),
                                   free(RigidbodyConstraints::FreezePositionY),
                                   free(RigidbodyConstraints::FreezePositionZ)));
    body.setAngularFactor(s.frozenRotation ? 0.0f : 1.0f);
    if (!s.kinematic) {
        btVector3 inertia(0, 0, 0);
        if (!b.sigs.empty()) body.getCollisionShape()->calculateLocalInertia(s.mass, inertia);
        body.setMassProps(s.mass, inertia);
        body.updateInertiaTensor();
    }
}

void PhysicsWorld::Impl::Rebuild(BodyRecord& b, std::vector<PartSig>& sigs) {
    if (b.inWorld) world.removeRigidBody(b.body.get());
    b.inWorld = false;
    b.body.reset();
    b.ownShape.reset();
    btCollisionShape* shape = nullptr;
    if (sigs.empty()) {
        // A body without colliders still falls and moves; it touches nothing.
        b.ownShape = std::make_unique<btEmptyShape>();
        shape = b.ownShape.get();
        b.rel = Pose{};
    } else if (sigs.size() == 1) {
        auto& part = *const_cast<ColliderRecord*>(sigs[0].rec);
        EnsureSimShape(part);
        shape = part.simShape.get();
        b.rel = sigs[0].rel;
    } else {
        // Bullet's continuous collision needs a convex shape, so compound bodies go without it.
        auto compound = std::make_unique<btCompoundShape>(false, static_cast<int>(sigs.size()));
        for (PartSig& sig : sigs) {
            auto& part = *const_cast<ColliderRecord*>(sig.rec);
            EnsureSimShape(part);
            compound->addChildShape(ToBt(sig.rel), part.simShape.get());
        }
        b.ownShape = std::move(compound);
        shape = b.ownShape.get();
        b.rel = Pose{};
    }
    const BodySettings& s = b.settings;
    float mass = s.kinematic ? 0.0f : s.mass;
    btVector3 inertia(0, 0, 0);
    if (mass > 0 && !sigs.empty()) shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    info.m_friction = sigs.empty() ? kDefaultFriction : sigs[0].friction;
    info.m_restitution = sigs.empty() ? 0.0f : sigs[0].bounciness;
    b.body = std::make_unique<btRigidBody>(info);
    btRigidBody& body = *b.body;
    if (s.kinematic)
        body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    body.setActivationState(DISABLE_DEACTIVATION);
    body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    b.tag.layer = b.layer;
    body.setUserPointer(&b.tag);
    b.sigs.swap(sigs);
    ApplyFactors(b);
    if (!s.kinematic && b.sigs.size() == 1) {
        float r = InscribedRadius(b.sigs[0].local);
        body.setCcdMotionThreshold(r * kCcdThresholdFactor);
        body.setCcdSweptSphereRadius(r * kCcdSphereFactor);
    }
    b.rb->_pendingIsMove = false;  // a fresh body has nowhere to travel from
    ApplyPending(b);
    btTransform pose = ToBt(Compose({b.transform->position(), b.transform->rotation()}, b.rel));
    body.setWorldTransform(pose);
    body.setInterpolationWorldTransform(pose);
    if (!s.kinematic) {
        body.setLinearVelocity(ToBt(b.rb->_velocity) * body.getLinearFactor());
        body.setAngularVelocity(ToBt(b.rb->_angularVelocity) * body.getAngularFactor());
    }
    world.addRigidBody(&body);
    b.inWorld = true;
    b.dirty = false;
    b.seenChange = b.transform->changeCount();
}

// A pending teleport or move: the transform goes there now (no game code runs before the step), and the
// body follows; a kinematic move keeps the old pose as Bullet's reference so the body travels.
void PhysicsWorld::Impl::ApplyPending(BodyRecord& b) {
    Rigidbody& rb = *b.rb;
    if (!rb._pendingPosition && !rb._pendingRotation) return;
    bool travel = rb._pendingIsMove && b.settings.kinematic;
    if (rb._pendingRotation) b.transform->SetRotation(*rb._pendingRotation);
    if (rb._pendingPosition) b.transform->SetPosition(*rb._pendingPosition);
    rb._pendingPosition.reset();
    rb._pendingRotation.reset();
    rb._pendingIsMove = false;
    b.seenChange = b.transform->changeCount();
    if (!b.body) return;
    btTransform pose = ToBt(Compose({b.transform->position(), b.transform->rotation()}, b.rel));
    if (travel) {
        b.body->setWorldTransform(pose);
    } else if (b.settings.kinematic) {
        b.body->setWorldTransform(pose);
        b.body->setInterpolationWorldTransform(pose);
    } else {
        b.body->setCenterOfMassTransform(pose);
    }
}

void PhysicsWorld::Impl::SyncBody(BodyRecord& b) {
    BodySettings s = ReadSettings(b);
    int layer = b.rb->gameObject()->layer();
    bool rebuild = b.dirty || !b.body || s.kinematic != b.settings.kinematic;
    std::vector<PartSig>& sigs = scratchSigs;
    if (rebuild || b.check) {
        sigs.clear();
        for (ColliderRecord* part : b.parts)
            sigs.push_back({part, part->local, RelativePose(b, *part), part->friction, part->bounciness});
        bool same = !rebuild && sigs.size() == b.sigs.size();
        for (size_t i = 0; same && i < sigs.size(); ++i) {
            const PartSig &x = sigs[i], &y = b.sigs[i];
            same = x.rec == y.rec && x.local == y.local && Near(x.rel, y.rel) && x.friction == y.friction &&
                   x.bounciness == y.bounciness;
        }
        rebuild = !same;
    }
    b.check = false;
    if (rebuild) {
        b.settings = s;
        b.layer = layer;
        Rebuild(b, sigs);
        return;
    }
    if (!(s == b.settings)) {
        b.settings = s;
        ApplyFactors(b);
    }
    if (layer != b.layer) {
        b.layer = layer;
        b.tag.layer = layer;
        ReaddBody(b);
    }
    if (b.rb->_pendingPosition || b.rb->_pendingRotation) {
        ApplyPending(b);
    } else if (b.transform->changeCount() != b.seenChange) {
        // Code moved the object: a dynamic body jumps there keeping its velocity; a kinematic one travels.
        btTransform pose = ToBt(Compose({b.transform->position(), b.transform->rotation()}, b.rel));
        if (b.settings.kinematic) {
            b.body->setWorldTransform(pose);
        } else {
            b.body->setCenterOfMassTransform(pose);
        }
        b.seenChange = b.transform->changeCount();
    }
}

void PhysicsWorld::Impl::SyncForStep() {
    CheckLayerMatrix();
    // Each collider is looked at only when something says it may have changed: its transform moved, it
    // is new, or some collider field or object layer was written somewhere (then all are read, as those
    // writes are rare). A change of parent anywhere makes the moved ones look for their body again.
    uint64_t edits = EditCounter<ColliderFields>::edits;
    uint64_t layers = GameObject::LayerChanges();
    uint64_t parents = Transform::ParentChanges();
    bool findBody = reattachAll || parents != parentChangesSeen;
    if (reattachAll || edits != fieldEditsSeen || layers != layerChangesSeen) {
        for (auto& r : colliders) SyncColliderRole(*r, findBody);
    } else {
        for (ColliderRecord* r : fresh) SyncColliderRole(*r, true);
        for (ColliderRecord* r : moved) SyncColliderRole(*r, findBody);
    }
    for (ColliderRecord* r : moved) r->queued = false;
    moved.clear();
    fresh.clear();
    reattachAll = false;
    fieldEditsSeen = edits;
    layerChangesSeen = layers;
    parentChangesSeen = parents;
    for (auto& b : bodies) SyncBody(*b);
}

void PhysicsWorld::Impl::PushInputs(BodyRecord& b, float dt) {
    Rigidbody& rb = *b.rb;
    btRigidBody& body = *b.body;
    if (!b.settings.kinematic) {
        if (rb._velocityChanged) {
            body.setLinearVelocity(ToBt(rb._velocity) * body.getLinearFactor());
            body.setAngularVelocity(ToBt(rb._angularVelocity) * body.getAngularFactor());
        }
        body.setGravity(rb.useGravity ? ToBt(Physics::gravity) : btVector3(0, 0, 0));
        body.setDamping(DampingFor(b.settings.drag, dt), DampingFor(b.settings.angularDrag, dt));
        Vector3 force = rb._force + rb._acceleration * b.settings.mass;
        Vector3 impulse = rb._impulse + rb._velocityChange * b.settings.mass;
        if (Finite(force) && force != Vector3(0.0f)) body.applyCentralForce(ToBt(force));
        if (Finite(impulse) && impulse != Vector3(0.0f)) body.applyCentralImpulse(ToBt(impulse));
    }
    rb._velocityChanged = false;
    rb._force = rb._acceleration = rb._impulse = rb._velocityChange = Vector3(0.0f);
    b.poseBeforeStep = body.getWorldTransform();
}

void PhysicsWorld::Impl::PullResults(BodyRecord& b) {
    Rigidbody& rb = *b.rb;
    btRigidBody& body = *b.body;
    rb._velocity = FromBt(body.getLinearVelocity());
    rb._angularVelocity = FromBt(body.getAngularVelocity());
    if (b.settings.kinematic) return;
    const btTransform& pose = body.getWorldTransform();
    // A body at rest is not written back: the transform keeps exactly what it had.
    if (pose == b.poseBeforeStep) return;
    Vector3 p = FromBt(pose.getOrigin());
    if (b.settings.frozenRotation) {
        Quaternion q = b.transform->rotation();
        b.transform->SetPosition(p - q * b.rel.p);
    } else {
        Quaternion q = glm::normalize(FromBt(pose.getRotation()) * glm::inverse(b.rel.q));
        b.transform->SetPositionAndRotation(p - q * b.rel.p, q);
    }
    b.seenChange = b.transform->changeCount();
}

// ------------------------------------------------------------------------------------------------ triggers

void PhysicsWorld::Impl::DropPairs(uint64_t serial) {
    std::erase_if(pairs, [serial](const TriggerPair& p) { return p.a == serial || p.b == serial; });
}

void PhysicsWorld::Impl::UpdateTriggers() {
    nextPairs.clear();
    LeafCollector collect;
    collect.out = &candidates;
    // A pair needs a body on one side, so the tree is searched from colliders on bodies only: a world of
    // many fixed triggers (placed units) costs a search per body, not one per trigger. A pair of two
    // colliders on bodies is kept from the side with the lower serial.
    for (auto& body : bodies)
        for (ColliderRecord* member : body->members) {
            ColliderRecord& s = *member;
            if (s.role == Role::None) continue;
            candidates.clear();
            Vector3 mn, mx;
            s.shape.GetBounds(mn, mx);
            tree.collideTV(tree.m_root, btDbvtVolume::FromMM(ToBt(mn), ToBt(mx)), collect);
            for (ColliderRecord* o : candidates) {
                if (o == &s || o->role == Role::None) continue;
                if (s.role != Role::Trigger && o->role != Role::Trigger) continue;
                if (o->body && o->serial < s.serial) continue;  // found from its side
                if (s.body == o->body) continue;                // a body does not trigger itself
                // Tested from the trigger's side; of two triggers, from the one enabled first.
                const ColliderRecord* t = &s;
                const ColliderRecord* u = o;
                if (s.role != Role::Trigger || (o->role == Role::Trigger && o->serial < s.serial))
                    std::swap(t, u);
                if (scene && !scene->LayersCollide(t->layer, u->layer)) continue;
                if (!t->shape.Overlaps(u->shape)) continue;
                TriggerPair p;
                bool tFirst = t->serial < u->serial;
                p.a = tFirst ? t->serial : u->serial;
                p.b = tFirst ? u->serial : t->serial;
                p.ca = tFirst ? t->collider : u->collider;
                p.cb = tFirst ? u->collider : t->collider;
                nextPairs.push_back(std::move(p));
            }
        }
    std::sort(nextPairs.begin(), nextPairs.end());
    std::vector<TriggerPair> exits, enters;
    size_t i = 0, j = 0;
    while (i < pairs.size() || j < nextPairs.size()) {
        if (j == nextPairs.size() || (i < pairs.size() && pairs[i] < nextPairs[j])) {
            exits.push_back(pairs[i++]);
        } else if (i == pairs.size() || nextPairs[j] < pairs[i]) {
            enters.push_back(nextPairs[j++]);
        } else {
            ++i;
            ++j;
        }
    }
    pairs.swap(nextPairs);
    // Handlers may disable or destroy colliders: each message checks that both are still in the world.
    auto send = [&](const TriggerPair& p, bool enter) {
        for (int side = 0; side < 2; ++side) {
            Collider* a = p.ca.Get();
            Collider* b = p.cb.Get();
            if (!a || !b || !a->_record || !b->_record) return;
            if (side == 0) {
                Notify(*a, *b, enter);
            } else {
                Notify(*b, *a, enter);
            }
        }
    };
    for (const TriggerPair& p : exits) send(p, false);
    for (const TriggerPair& p : enters) send(p, true);
}

void PhysicsWorld::Impl::Notify(Collider& self, Collider& other, bool enter) {
    std::vector<Ref<Component>> targets;
    for (auto& c : self.gameObject()->components())
        if (c->IsBehaviour()) targets.emplace_back(c.get());
    Ref<Collider> otherRef(&other);
    for (auto& ref : targets) {
        Component* c = ref.Get();
        Collider* o = otherRef.Get();
        if (!o || !o->_record) return;
        if (!c || !c->isActiveAndEnabled()) continue;
        if (enter) {
            scene->Guarded(c, "OnTriggerEnter", [c, o] { c->OnTriggerEnter(*o); });
        } else {
            scene->Guarded(c, "OnTriggerExit", [c, o] { c->OnTriggerExit(*o); });
        }
    }
}

// ------------------------------------------------------------------------------------------------ module

PhysicsWorld::PhysicsWorld() {
    RegisterProcessStatics();
}

PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld::Impl& PhysicsWorld::I() {
    if (!_impl) _impl = std::make_unique<Impl>(_scene);
    return *_impl;
}

void PhysicsWorld::OnFixedStep(float dt) {
    if (!_impl || dt <= 0) return;
    Impl& w = *_impl;
    w.SyncForStep();
    for (auto& b : w.bodies)
        if (b->inWorld) w.PushInputs(*b, dt);
    w.world.stepSimulation(dt, 0);
    for (auto& b : w.bodies)
        if (b->inWorld) w.PullResults(*b);
    w.SyncGeometry();
    w.tree.optimizeIncremental(1);
    w.UpdateTriggers();
}

void PhysicsWorld::OnSceneTeardown() {
    if (_impl) _impl->pairs.clear();
}

void PhysicsWorld::SyncTransforms() {
    if (_impl) _impl->SyncGeometry();
}

int PhysicsWorld::colliderCount() const {
    return _impl ? static_cast<int>(_impl->colliders.size()) : 0;
}
int PhysicsWorld::bodyCount() const {
    return _impl ? static_cast<int>(_impl->bodies.size()) : 0;
}
int PhysicsWorld::triggerPairCount() const {
    return _impl ? static_cast<int>(_impl->pairs.size()) : 0;
}

void PhysicsWorld::Add(Collider& collider) {
    if (collider._record) return;
    Impl& w = I();
    std::unique_ptr<ColliderRecord> rec;
    if (w.spareColliders.empty()) {
        rec = std::make_unique<ColliderRecord>();
    } else {
        rec = std::move(w.spareColliders.back());
        w.spareColliders.pop_back();
    }
    rec->collider = &collider;
    rec->transform = collider.transform();
    rec->serial = w.nextSerial++;
    rec->index = w.colliders.size();
    rec->layer = collider.gameObject()->layer();
    collider._record = rec.get();
    collider._world = this;
    rec->transform->SetWatcher(&w);
    w.watch.push_back({rec->transform, 0});
    w.UpdateGeometry(*rec, true);
    w.fresh.push_back(rec.get());
    w.colliders.push_back(std::move(rec));
    // Room for every record to become spare, so removing one never allocates.
    if (w.spareColliders.capacity() < w.colliders.size()) w.spareColliders.reserve(w.colliders.capacity());
}

void PhysicsWorld::Remove(Collider& collider) {
    ColliderRecord* rec = collider._record;
    if (!rec || !_impl) return;
    Impl& w = *_impl;
    w.DropPairs(rec->serial);
    std::erase(w.fresh, rec);
    w.Unqueue(*rec);
    w.SetRole(*rec, Role::None, nullptr);
    if (rec->leaf) w.tree.remove(rec->leaf);
    size_t index = rec->index;
    if (index + 1 != w.colliders.size()) {
        std::swap(w.colliders[index], w.colliders.back());
        std::swap(w.watch[index], w.watch.back());
        w.colliders[index]->index = index;
    }
    *w.colliders.back() = ColliderRecord();
    w.spareColliders.push_back(std::move(w.colliders.back()));
    w.colliders.pop_back();
    w.watch.pop_back();
    collider._record = nullptr;
    collider._world = nullptr;
    // The transform stays watched while another collider on it is in the world.
    Transform* t = collider.transform();
    bool others = false;
    if (t && t->gameObject())
        for (auto& comp : t->gameObject()->components())
            if (auto* c = dynamic_cast<Collider*>(comp.get()); c && c != &collider && c->_record)
                others = true;
    if (t && !others && t->watcher() == &w) t->SetWatcher(nullptr);
}

void PhysicsWorld::Add(Rigidbody& body) {
    if (body._record) return;
    Impl& w = I();
    auto rec = std::make_unique<BodyRecord>();
    rec->rb = &body;
    rec->transform = body.transform();
    rec->serial = w.nextSerial++;
    rec->index = w.bodies.size();
    rec->layer = body.gameObject()->layer();
    body._record = rec.get();
    body._world = this;
    w.bodies.push_back(std::move(rec));
    w.reattachAll = true;
}

void PhysicsWorld::Remove(Rigidbody& body) {
    BodyRecord* rec = body._record;
    if (!rec || !_impl) return;
    Impl& w = *_impl;
    if (rec->inWorld) w.world.removeRigidBody(rec->body.get());
    for (ColliderRecord* c : rec->members) {
        c->body = nullptr;
        c->role = Role::None;  // settled again at the next step, perhaps with a parent's body
    }
    size_t index = rec->index;
    if (index + 1 != w.bodies.size()) {
        std::swap(w.bodies[index], w.bodies.back());
        w.bodies[index]->index = index;
    }
    w.bodies.pop_back();
    body._record = nullptr;
    body._world = nullptr;
    w.reattachAll = true;
}

// ------------------------------------------------------------------------------------------------ queries

namespace {
bool UnitDirection(const Vector3& direction, Vector3& out) {
    float len = math::Magnitude(direction);
    if (!(len > 1e-12f) || !std::isfinite(len)) return false;
    out = direction / len;
    return true;
}

void Fill(RaycastHit* hit, const ShapeHit& h, Collider* c) {
    if (!hit) return;
    hit->point = h.point;
    hit->normal = h.normal;
    hit->distance = h.distance;
    hit->collider = c;
}
}  // namespace

bool PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                           bool hitTriggers, RaycastHit* hit) {
    Vector3 d;
    if (!_impl || !UnitDirection(direction, d) || !Finite(origin) || !(maxDistance >= 0)) return false;
    ShapeHit best;
    const ColliderRecord* found = _impl->Nearest(
        origin, d, 0.0f, maxDistance, layerMask, hitTriggers, best,
        [&](const PhysicsShape& shape, float lim, ShapeHit& h) { return shape.Raycast(origin, d, lim, h); });
    if (!found) return false;
    Fill(hit, best, found->collider);
    return true;
}

bool PhysicsWorld::SphereCast(const Vector3& origin, float radius, const Vector3& direction,
                              float maxDistance, int layerMask, bool hitTriggers, RaycastHit* hit) {
    Vector3 d;
    if (!_impl || !UnitDirection(direction, d) || !Finite(origin) || !(maxDistance >= 0)) return false;
    if (!(radius >= 0) || !std::isfinite(radius)) {
        Log::Warning("SphereCast: radius " + Num(radius) + " must be zero or more");
        return false;
    }
    ShapeHit best;
    const ColliderRecord* found = _impl->Nearest(origin, d, radius, maxDistance, layerMask, hitTriggers, best,
                                                 [&](const PhysicsShape& shape, float lim, ShapeHit& h) {
                                                     return shape.SphereCast(origin, radius, d, lim, h);
                                                 });
    if (!found) return false;
    Fill(hit, best, found->collider);
    return true;
}

int PhysicsWorld::Overlap(const Vector3& a, const Vector3& b, float radius, int layerMask, bool hitTriggers,
                          std::vector<Collider*>* results) {
    if (!_impl || !Finite(a) || !Finite(b)) return 0;
    if (!(radius >= 0) || !std::isfinite(radius)) {
        Log::Warning("Overlap query: radius " + Num(radius) + " must be zero or more");
        return 0;
    }
    Impl& w = *_impl;
    w.SyncGeometry();
    if (!w.tree.m_root) return 0;
    Vector3 mn = glm::min(a, b) - Vector3(radius), mx = glm::max(a, b) + Vector3(radius);
    w.candidates.clear();
    LeafCollector collect;
    collect.out = &w.candidates;
    w.tree.collideTV(w.tree.m_root, btDbvtVolume::FromMM(ToBt(mn), ToBt(mx)), collect);
    if (results)
        std::sort(w.candidates.begin(), w.candidates.end(),
                  [](const ColliderRecord* x, const ColliderRecord* y) { return x->serial < y->serial; });
    int count = 0;
    for (ColliderRecord* r : w.candidates) {
        if (!w.Accepts(*r, layerMask, hitTriggers) || r->shape.DistanceToSegment(a, b) > radius) continue;
        ++count;
        if (!results) break;
        results->push_back(r->collider);
    }
    return count;
}

}  // namespace engine
