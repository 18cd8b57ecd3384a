// Physics cost in a world of 500 static boxes on a floor: one physics step with the player's capsule
// walking among them, and batches of 1,000 raycasts, sphere casts and sphere overlaps. The step and the
// raycasts are also measured against Bullet used directly on the same world with the same settings, in
// the same run: targets, the step at most 1.3x raw Bullet, queries at most 1x. Sphere casts and
// overlaps are compared too, against Bullet's own convex sweep and contact test.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Scene.h"

using namespace engine;

namespace {

// Walks in a circle by setting its velocity every step, as the player's movement states do.
class Walker : public Component {
public:
    float angle = 0;
    void FixedUpdate() override {
        angle += 0.02f;
        // The velocity is written anew on each step, so whatever a collision did to it lasts one
        // step at most. Turning 0.02 rad per 0.02 s step is 1 rad/s, which at 4 m/s gives a circle
        // of 4 m radius, closed after about 314 steps when no crate pushes the body aside.
        GetComponent<Rigidbody>()->SetVelocity(Vector3(std::cos(angle), 0, std::sin(angle)) * 4.0f);
    }
};

// The engine's side of the comparison. The Physics queries in the benchmarks take no scene
// argument, so the constructor makes this scene the active one. The destructor's body clears that
// pointer before the scene member itself is destroyed.
struct BoxWorld {
    Scene scene;
    GameObject* player = nullptr;

    BoxWorld() {
        TimeControl::Reset();
        Scene::SetActive(&scene);
        // A centre at y = -0.5 with a height of 1 puts the floor's top at y = 0, the level on
        // which the crates and the player stand.
        Box({0, -0.5f, 0}, {200, 1, 200});
        // 500 crates of assorted sizes and turns on a 25 × 20 grid, 3 m apart.
        for (int i = 0; i < 500; ++i) {
            // Crate 27, for example, is column 2 of row 1, so x = -30 and z = -27. 27 % 7 = 6
            // makes its side 1.1 m, and 999 % 90 turns it 9 degrees. That is the largest size,
            // with a half diagonal of about 0.78 m, so crates 3 m apart cannot touch whatever
            // their turn.
            int gx = i % 25, gz = i / 25;
            float s = 0.5f + 0.1f * static_cast<float>(i % 7);
            GameObject* go = Box({-36 + 3.0f * gx, s * 0.5f, -30 + 3.0f * gz}, {s, s, s});
            go->transform()->SetRotation(math::Euler(0, static_cast<float>(i * 37 % 90), 0));
        }
        player = scene.CreateGameObject("Player");
        // Crates stand at multiples of 3 m, so this is the middle of a gap between four of them
        // and the capsule starts clear of all.
        player->transform()->SetPosition({1.5f, 0, 1.5f});
        auto* rb = player->AddComponent<Rigidbody>();
        rb->freezeRotation = true;
        rb->useGravity = false;
        auto* cap = player->AddComponent<CapsuleCollider>();
        // The object's origin is at the player's feet, so the collider is raised by 1 m. RawWorld
        // places its body by the capsule's centre instead, hence y = 1 there.
        cap->center = Vector3(0, 1, 0);
        cap->friction = 0;
        player->AddComponent<Walker>();
        // These steps run before a benchmark's timed loop starts, so first-step work stays out of
        // the figures. RawWorld takes the same five, which leaves both walkers at an angle of 0.1
        // rad.
        for (int i = 0; i < 5; ++i) scene.Step(0.02);
    }
    ~BoxWorld() { Scene::SetActive(nullptr); }

    GameObject* Box(const Vector3& centre, const Vector3& size) {
        GameObject* go = scene.CreateGameObject("Box");
        go->transform()->SetPosition(centre);
        go->AddComponent<BoxCollider>()->size = size;
        return go;
    }
};

// Query origins spread over the world at knee to head height, with assorted level and downward directions.
struct QuerySet {
    // Parallel arrays: origins[i] belongs with directions[i]. The benchmarks count on exactly
    // 1,000 entries when they turn totals into fractions and items per second.
    std::vector<Vector3> origins, directions;
    QuerySet() {
        for (int i = 0; i < 1000; ++i) {
            float a = static_cast<float>(i) * 2.39996f;  // golden angle: an even spread
            // The square root keeps the number of points per square metre even: entry 250 lies at
            // 17.5 m, so a quarter of the points fall within half the radius, which is a quarter
            // of the area.
            float r = 35.0f * std::sqrt(static_cast<float>(i) / 1000.0f);
            origins.emplace_back(r * std::cos(a), 0.3f + static_cast<float>(i % 5) * 0.4f, r * std::sin(a));
            // The horizontal part has length 1, so i % 3 selects a slope of 0, -0.3 or -0.6 before
            // normalising. Even the highest origin, 1.9 m, at the gentler slope reaches the floor
            // after about 6.6 m, within the 20 m the casts cover. Only the 334 level directions
            // can miss everything.
            directions.push_back(math::Normalized(
                Vector3(std::cos(a * 3), -0.3f * static_cast<float>(i % 3), std::sin(a * 3))));
        }
    }
};

// The same world straight in Bullet: static boxes asleep, AABBs refreshed only when moved, the capsule a
// body that never sleeps, without world gravity and without rotation, its velocity set every step.
struct RawWorld {
    // Declaration order matters here: the world keeps pointers to the four objects above it, so
    // they must be built before it and destroyed after it.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> statics;
    std::unique_ptr<btRigidBody> capsule;
    float angle = 0;

    RawWorld() {
        world.setGravity(btVector3(0, 0, 0));
        // Bullet's default recomputes the bounds of all objects on each step, which would charge
        // the baseline for 501 boxes that do not move.
        world.setForceUpdateAllAabbs(false);
        Box({0, -0.5f, 0}, {200, 1, 200}, 0);
        // The positions, sizes and turns repeat the formulas in BoxWorld. A change to one must be
        // made in the other, or the ratios compare two different worlds.
        for (int i = 0; i < 500; ++i) {
            int gx = i % 25, gz = i / 25;
            float s = 0.5f + 0.1f * static_cast<float>(i % 7);
            Box({-36 + 3.0f * gx, s * 0.5f, -30 + 3.0f * gz}, {s, s, s}, static_cast<float>(i * 37 % 90));
        }
        // Bullet's capsule height counts only the cylinder between the caps, so this one is 1 + 2
        // × 0.5 = 2 m tall and, centred at y = 1, reaches from the floor to 2 m.
        shapes.push_back(std::make_unique<btCapsuleShape>(0.5f, 1.0f));
        btVector3 inertia(0, 0, 0);
        shapes.back()->calculateLocalInertia(1, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, shapes.back().get(), inertia);
        info.m_friction = 0;
        capsule = std::make_unique<btRigidBody>(info);
        capsule->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(1.5f, 1, 1.5f)));
        capsule->setActivationState(DISABLE_DEACTIVATION);
        capsule->setAngularFactor(0);
        world.addRigidBody(capsule.get());
        for (int i = 0; i < 5; ++i) Step();
    }
    // The shapes, statics and capsule are declared after the world and so are freed before it.
    // Taking the objects out first keeps the world's own destructor from reaching freed ones.
    ~RawWorld() {
        world.removeRigidBody(capsule.get());
        for (auto& o : statics) world.removeCollisionObject(o.get());
    }
    void Box(const Vector3& c, const Vector3& size, float yaw) {
        // btBoxShape takes half extents, while size holds full ones.
        shapes.push_back(std::make_unique<btBoxShape>(btVector3(size.x, size.y, size.z) * 0.5f));
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(shapes.back().get());
        o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        o->setActivationState(ISLAND_SLEEPING);
        btQuaternion q;
        // Bullet's yaw is the turn about the y axis and is given in radians, hence the conversion
        // from degrees.
        q.setEuler(yaw * SIMD_RADS_PER_DEG, 0, 0);
        o->setWorldTransform(btTransform(q, btVector3(c.x, c.y, c.z)));
        // The XOR clears the static bit from a mask with all bits set, so static boxes form no
        // pairs among themselves; otherwise the crates resting on the floor would each make one.
        // The object's shape and transform are set before this call because its broadphase bounds
        // are computed from them here.
        world.addCollisionObject(o.get(), btBroadphaseProxy::StaticFilter,
                                 btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        statics.push_back(std::move(o));
    }
    void Step() {
        angle += 0.02f;
        capsule->setLinearVelocity(btVector3(std::cos(angle), 0, std::sin(angle)) * 4.0f);
        // Zero substeps makes Bullet advance once by exactly the time given. With substeps allowed
        // it would cut time into its own 1/60 s steps, and the work would no longer match one 0.02
        // s step of the engine.
        world.stepSimulation(0.02f, 0);
    }
};

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// Ours and raw Bullet in turns, a batch each per iteration, so load and frequency changes hit both alike.
void BM_StepVsRawBullet(benchmark::State& state) {
    LogCapture quiet;
    BoxWorld world;
    RawWorld raw;
    constexpr int kBatch = 50;
    double ours = 0, theirs = 0;
    // An iteration times 50 steps of both worlds, so the time the library prints is the sum of the
    // two. The split is only in the counters below.
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int i = 0; i < kBatch; ++i) world.scene.Step(0.02);
        auto t1 = Clock::now();
        for (int i = 0; i < kBatch; ++i) raw.Step();
        auto t2 = Clock::now();
        ours += Seconds(t0, t1);
        theirs += Seconds(t1, t2);
    }
    // Both totals are in seconds over this many steps: 10 iterations make 500 steps, and a total
    // of 0.025 s is then 50 us a step. A ratio under 1 means the engine was the quicker. The
    // target is printed beside it and nothing checks it.
    double steps = static_cast<double>(state.iterations()) * kBatch;
    state.counters["ours_us"] = ours / steps * 1e6;
    state.counters["raw_us"] = theirs / steps * 1e6;
    state.counters["ratio"] = ours / theirs;
    state.counters["target_ratio"] = 1.3;
    state.SetLabel("a whole frame of one physics step against btDiscreteDynamicsWorld::stepSimulation");
}
BENCHMARK(BM_StepVsRawBullet)->Unit(benchmark::kMillisecond);

void BM_RaycastsVsRawBullet(benchmark::State& state) {
    LogCapture quiet;
    BoxWorld world;
    RawWorld raw;
    QuerySet q;
    double ours = 0, theirs = 0;
    int hitsOurs = 0, hitsRaw = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (size_t i = 0; i < q.origins.size(); ++i) {
            RaycastHit hit;
            hitsOurs += Physics::Raycast(q.origins[i], q.directions[i], hit, 20.0f);
        }
        auto t1 = Clock::now();
        for (size_t i = 0; i < q.origins.size(); ++i) {
            btVector3 from(q.origins[i].x, q.origins[i].y, q.origins[i].z);
            // Bullet wants an end point where the engine takes a direction and a length. The
            // directions are unit vectors, so this is the same 20 m ray.
            Vector3 e = q.origins[i] + q.directions[i] * 20.0f;
            btCollisionWorld::ClosestRayResultCallback cb(from, btVector3(e.x, e.y, e.z));
            raw.world.rayTest(from, cb.m_rayToWorld, cb);
            hitsRaw += cb.hasHit();
        }
        auto t2 = Clock::now();
        ours += Seconds(t0, t1);
        theirs += Seconds(t1, t2);
        // Using the totals keeps the compiler from dropping queries whose results are otherwise
        // unread.
        benchmark::DoNotOptimize(hitsOurs + hitsRaw);
    }
    state.counters["ratio"] = ours / theirs;
    state.counters["target_ratio"] = 1.0;
    // Side by side: close, not equal, as the two ray tests differ in detail (rays that start inside a
    // box, rays that graze an edge).
    double rays = 1000.0 * static_cast<double>(state.iterations());
    state.counters["hit_fraction"] = hitsOurs / rays;
    state.counters["raw_hit_fraction"] = hitsRaw / rays;
    state.SetLabel("1,000 closest-hit rays against btCollisionWorld::rayTest");
}
BENCHMARK(BM_RaycastsVsRawBullet)->Unit(benchmark::kMillisecond);

// Bullet's contact test reports every contact point; an overlap query wants each object once.
struct RawOverlapCount : btCollisionWorld::ContactResultCallback {
    // Must be set before the test runs, since it is how the callback tells the sphere from the
    // object it touched.
    const btCollisionObject* probe = nullptr;
    const btCollisionObject* last = nullptr;
    int objects = 0;
    btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper* b, int, int) override {
        // The probe may come as either of the two wrappers, so the other one is the object found.
        const btCollisionObject* other =
            a->getCollisionObject() == probe ? b->getCollisionObject() : a->getCollisionObject();
        // Points come object by object, so a change of object is a new one.
        if (other != last) {
            // Points on crates A, A, A, B count as 2. Only the previous object is remembered, so
            // points arriving as A, B, A would count as 3.
            last = other;
            ++objects;
        }
        return 0;
    }
};

void BM_SphereCastsVsRawBullet(benchmark::State& state) {
    LogCapture quiet;
    BoxWorld world;
    RawWorld raw;
    QuerySet q;
    btSphereShape sphere(0.25f);
    double ours = 0, theirs = 0;
    int hitsOurs = 0, hitsRaw = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (size_t i = 0; i < q.origins.size(); ++i) {
            RaycastHit hit;
            hitsOurs += Physics::SphereCast(q.origins[i], 0.25f, q.directions[i], hit, 20.0f);
        }
        auto t1 = Clock::now();
        for (size_t i = 0; i < q.origins.size(); ++i) {
            const Vector3 e = q.origins[i] + q.directions[i] * 20.0f;
            // Both ends have the same rotation, so the sphere is moved without turning, as in the
            // engine's cast.
            const btTransform from(btQuaternion::getIdentity(),
                                   btVector3(q.origins[i].x, q.origins[i].y, q.origins[i].z));
            const btTransform to(btQuaternion::getIdentity(), btVector3(e.x, e.y, e.z));
            btCollisionWorld::ClosestConvexResultCallback cb(from.getOrigin(), to.getOrigin());
            raw.world.convexSweepTest(&sphere, from, to, cb);
            hitsRaw += cb.hasHit();
        }
        auto t2 = Clock::now();
        ours += Seconds(t0, t1);
        theirs += Seconds(t1, t2);
        benchmark::DoNotOptimize(hitsOurs + hitsRaw);
    }
    state.counters["ratio"] = ours / theirs;
    state.counters["target_ratio"] = 1.0;
    double casts = 1000.0 * static_cast<double>(state.iterations());
    state.counters["hit_fraction"] = hitsOurs / casts;
    state.counters["raw_hit_fraction"] = hitsRaw / casts;
    state.SetLabel("1,000 sphere casts (r 0.25 m, 20 m) against btCollisionWorld::convexSweepTest");
}
BENCHMARK(BM_SphereCastsVsRawBullet)->Unit(benchmark::kMillisecond);

void BM_OverlapsVsRawBullet(benchmark::State& state) {
    LogCapture quiet;
    BoxWorld world;
    RawWorld raw;
    QuerySet q;
    btSphereShape sphere(1.0f);
    // The probe is not added to the raw world: contactTest accepts an outside object, so it can be
    // moved from query to query without disturbing the world.
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    std::vector<Collider*> found;
    double ours = 0, theirs = 0;
    size_t foundOurs = 0, foundRaw = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (const Vector3& o : q.origins) {
            found.clear();
            foundOurs += static_cast<size_t>(Physics::OverlapSphere(o, 1.0f, found));
        }
        auto t1 = Clock::now();
        for (const Vector3& o : q.origins) {
            probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(o.x, o.y, o.z)));
            // A fresh callback per query also resets last. If it were kept, a query whose first
            // object was the previous query's last one would miss it.
            RawOverlapCount cb;
            cb.probe = &probe;
            raw.world.contactTest(&probe, cb);
            foundRaw += static_cast<size_t>(cb.objects);
        }
        auto t2 = Clock::now();
        ours += Seconds(t0, t1);
        theirs += Seconds(t1, t2);
        benchmark::DoNotOptimize(foundOurs + foundRaw);
    }
    state.counters["ratio"] = ours / theirs;
    state.counters["target_ratio"] = 1.0;
    double queries = 1000.0 * static_cast<double>(state.iterations());
    state.counters["found_per_query"] = static_cast<double>(foundOurs) / queries;
    state.counters["raw_found_per_query"] = static_cast<double>(foundRaw) / queries;
    state.SetLabel(
        "1,000 sphere overlaps (r 1 m, every collider found) against btCollisionWorld::contactTest");
}
BENCHMARK(BM_OverlapsVsRawBullet)->Unit(benchmark::kMillisecond);

// With no raw Bullet run in the loop, the library's own time per iteration is the cost of one
// engine step.
void BM_StepWithCapsuleAnd500Boxes(benchmark::State& state) {
    LogCapture quiet;
    BoxWorld world;
    for (auto _ : state) world.scene.Step(0.02);
    state.SetLabel("one frame of one physics step: sync, Bullet step, write-back, triggers");
}
BENCHMARK(BM_StepWithCapsuleAnd500Boxes)->Unit(benchmark::kMicrosecond);

void BM_1000Raycasts(benchmark::State& state) {
    LogCapture quiet;
    BoxWorld world;
    QuerySet q;
    int hits = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < q.origins.size(); ++i) {
            RaycastHit hit;
            hits += Physics::Raycast(q.origins[i], q.directions[i], hit, 20.0f);
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hit_fraction"] =
        static_cast<double>(hits) / (1000.0 * static_cast<double>(state.iterations()));
    // This makes the library report rays per second: a batch taking 500 us is 2 million a second,
    // or 0.5 us a ray.
    state.SetItemsProcessed(1000 * state.iterations());
}
BENCHMARK(BM_1000Raycasts)->Unit(benchmark::kMicrosecond);

void BM_1000SphereCasts(benchmark::State& state) {
    LogCapture quiet;
    BoxWorld world;
    QuerySet q;
    int hits = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < q.origins.size(); ++i) {
            RaycastHit hit;
            hits += Physics::SphereCast(q.origins[i], 0.25f, q.directions[i], hit, 20.0f);
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hit_fraction"] =
        static_cast<double>(hits) / (1000.0 * static_cast<double>(state.iterations()));
    state.SetItemsProcessed(1000 * state.iterations());
}
BENCHMARK(BM_1000SphereCasts)->Unit(benchmark::kMicrosecond);

// The interaction query runs one of these every step.
void BM_1000OverlapSpheres(benchmark::State& state) {
    LogCapture quiet;
    BoxWorld world;
    QuerySet q;
    std::vector<Collider*> found;
    size_t total = 0;
    for (auto _ : state) {
        for (const Vector3& o : q.origins)
            total += static_cast<size_t>(Physics::OverlapSphere(o, 1.0f, found));
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(1000 * state.iterations());
}
BENCHMARK(BM_1000OverlapSpheres)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
