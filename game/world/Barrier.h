#pragma once
// Locks a base for a while by showing its grid. Own-base mode: stepping in while open locks it for 60 s.
// Cycling mode: locks and opens by itself; a lock that catches the player inside throws the player out to
// "DepartPoint" and destroys the carried unit.
#include <vector>

#include "engine/core/Event.h"
#include "engine/scene/Component.h"

namespace engine {
class AudioSource;
}

namespace game {

class Barrier : public engine::Component {
public:
    bool random = false;
    std::vector<engine::Ref<engine::GameObject>> grid;
    bool isBlock = false;
    engine::Ref<engine::AudioSource> sound;
    engine::Ref<engine::AudioSource> errorSound;
    float duration = 60.0f;
    bool stealing = false;
    engine::Ref<engine::Transform> player;

    static constexpr float kLockSeconds = 60.0f;
    static constexpr float kRewardSeconds = 600.0f;
    static constexpr float kHearingDistance = 12.0f;  // metres: a cycling barrier's lock is heard within

    void Start() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
    void RewardBlock();
    // A cycling barrier, locked now: the units behind it may not be taken.
    bool LocksUnits() const { return random && isBlock; }
    void OnDestroy() override;

    template <class R>
    static void Reflect(R& r) {
        r.Field("random", &Barrier::random);
        r.Field("grid", &Barrier::grid);
        r.Field("duration", &Barrier::duration);
    }

private:
    engine::Routine Block();
    void SetCapsules(bool enabled);
    void Shimmer(const char* child);  // the grid's glow, from the child system of that name
    engine::EventToken _rewardToken = 0;
};

}  // namespace game
