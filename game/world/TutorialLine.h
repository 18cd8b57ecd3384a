#pragma once
// The first-run guide line from a start point to the nearest starter unit on the conveyor.
#include <cstdint>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/ui/LineRenderer.h"

namespace game {

class BuyObject;

class TutorialLine : public engine::Component {
public:
    engine::Ref<engine::Transform> targetPoint0;
    engine::Ref<engine::Transform> targetPoint1;
    engine::Ref<engine::LineRenderer> _line;

    static constexpr const char* kStarterName = "Tobini Melonini";
    static constexpr float kMaxDistance = 1000.0f;

    void Start() override;
    void Update() override;
    void FindGoal();

private:
    // Every starter unit in the scene, active or not, found by one search over the behaviours. Searched
    // again only when a behaviour joined the scene or a kept one was destroyed, so a frame looks at the
    // few starters alone.
    void RefreshStarters();
    std::vector<engine::Ref<BuyObject>> _starters;
    uint64_t _searchedAt = ~0ull;  // scene->behavioursAdded() at the last search

public:
    template <class R>
    static void Reflect(R& r) {
        r.Field("targetPoint0", &TutorialLine::targetPoint0);
        r.Field("targetPoint1", &TutorialLine::targetPoint1);
    }
};

}  // namespace game
