// Physics cost in a world of 500 static boxes on a floor: one physics step with the player's capsule
// walking among them, and batches of 1,000 raycasts, sphere casts and sphere overlaps.
#include <benchmark/benchmark.h>

#include <cmath>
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
        GetComponent<Rigidbody>()->SetVelocity(Vector3(std::cos(angle), 0, std::sin(angle)) * 4.0f);
    }
};

struct BoxWorld {
    Scene scene;
    GameObject* player = nullptr;

    BoxWorld() {
        TimeControl::Reset();
        Scene::SetActive(&scene);
        Box({0, -0.5f, 0}, {200, 1, 200});
        // 500 crates of assorted sizes and turns on a 25 × 20 grid, 3 m apart.
        for (int i = 0; i < 500; ++i) {
            int gx = i % 25, gz = i / 25;
            float s = 0.5f + 0.1f * static_cast<float>(i % 7);
            GameObject* go = Box({-36 + 3.0f * gx, s * 0.5f, -30 + 3.0f * gz}, {s, s, s});
            go->transform()->SetRotation(math::Euler(0, static_cast<float>(i * 37 % 90), 0));
        }
        player = scene.CreateGameObject("Player");
        player->transform()->SetPosition({1.5f, 0, 1.5f});
        auto* rb = player->AddComponent<Rigidbody>();
        rb->freezeRotation = true;
        rb->useGravity = false;
        auto* cap = player->AddComponent<CapsuleCollider>();
        cap->center = Vector3(0, 1, 0);
        cap->friction = 0;
        player->AddComponent<Walker>();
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
    std::vector<Vector3> origins, directions;
    QuerySet() {
        for (int i = 0; i < 1000; ++i) {
            float a = static_cast<float>(i) * 2.39996f;  // golden angle: an even spread
            float r = 35.0f * std::sqrt(static_cast<float>(i) / 1000.0f);
            origins.emplace_back(r * std::cos(a), 0.3f + static_cast<float>(i % 5) * 0.4f, r * std::sin(a));
            directions.push_back(math::Normalized(
                Vector3(std::cos(a * 3), -0.3f * static_cast<float>(i % 3), std::sin(a * 3))));
        }
    }
};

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
