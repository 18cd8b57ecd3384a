#pragma once
// A spawn spot in another base: shows one of its (inactive) child units in six runs out of ten.
#include "engine/scene/Component.h"

namespace game {

class SpawnStealObject : public engine::Component {
public:
    void Start() override;

    template <class R>
    static void Reflect(R&) {}
};

}  // namespace game
