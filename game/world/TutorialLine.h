#pragma once
// The first-run guide line from a start point to the nearest starter unit on the conveyor.
#include <vector>

#include "engine/scene/Component.h"
#include "engine/ui/LineRenderer.h"

namespace game {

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
    std::vector<class BuyObject*> _units;  // reused every frame

public:
    template <class R>
    static void Reflect(R& r) {
        r.Field("targetPoint0", &TutorialLine::targetPoint0);
        r.Field("targetPoint1", &TutorialLine::targetPoint1);
    }
};

}  // namespace game
