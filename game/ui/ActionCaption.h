#pragma once
// Names what the shared interact button will do to the chosen target: "Buy $60" on the buy colour for a
// unit on the conveyor, "Steal" on its own colour for a unit in another base, so the player can tell the
// two apart before pressing. Sits on the button; its child "Label" carries the caption.
#include <string>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace game {

class ActionCaption : public engine::Component {
public:
    engine::Color buyColor{0.216f, 0.769f, 0.357f, 1.0f};
    engine::Color stealColor{0.878f, 0.271f, 0.482f, 1.0f};

    void LateUpdate() override;

    template <class R>
    static void Reflect(R& r) {
        r.Field("buyColor", &ActionCaption::buyColor);
        r.Field("stealColor", &ActionCaption::stealColor);
    }

private:
    std::string _shown;
};

}  // namespace game
