#pragma once
// A first-time player's three hints, one at a time on a label: walk to the conveyor, buy a unit, collect
// what it earned. Each ends when the player has done it; after the last one the store keeps "HintsDone"
// and the hints never come back, as the tutorial line stays away once the game has been played.
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/ui/Text.h"

namespace game {

class FirstHints : public engine::Component {
public:
    static constexpr const char* kHintsDone = "HintsDone";

    engine::Ref<engine::Text> label;
    engine::Ref<engine::Transform> conveyor;  // "near the conveyor" is this close to its line
    float nearConveyor = 4.0f;                // metres

    void Start() override;
    void Update() override;

    // 0..2 while a hint shows, 3 once all are done.
    int Step() const { return _step; }

    template <class R>
    static void Reflect(R& r) {
        r.Field("label", &FirstHints::label);
        r.Field("conveyor", &FirstHints::conveyor);
        r.Field("nearConveyor", &FirstHints::nearConveyor);
    }

private:
    void Show(int step);

    int _step = 0;
    double _lastCoins = 0.0;
};

}  // namespace game
