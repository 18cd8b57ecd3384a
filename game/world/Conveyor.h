#pragma once
// The shop's carriage: it glides along world +x at 2 m/s from wherever it is to xEnd, jumps back to xStart
// and offers one of the units hanging under it at a time.
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace game {

class Conveyor : public engine::Component {
public:
    static constexpr float kSpeed = 2.0f;  // m/s along world x
    static constexpr int kFavourite = 7;   // the child offered four times in ten

    engine::Ref<engine::Transform> myTransform;
    float xStart = -20.0f;
    float xEnd = 20.0f;
    engine::Vector3 startPoint{0.0f};
    engine::Ref<engine::Transform> child;  // the unit on offer

    void Start() override;
    void Update() override;

    // Hides the unit offered so far (unless it walked off) and offers a random one.
    void RandomUnit();
    // The end of a pass: back to the start point, and a new offer.
    void Ending();

    template <class R>
    static void Reflect(R& r) {
        r.Field("xStart", &Conveyor::xStart);
        r.Field("xEnd", &Conveyor::xEnd);
    }
};

}  // namespace game
