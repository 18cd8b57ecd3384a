/*
 * Turns the target that PlayerRaycast holds into a caption and a colour, judged by the component
 * found on it. The price comes from the scene's catalogue, and the button is touched only when the
 * caption differs from the last one shown.
 */
#include "game/ui/ActionCaption.h"

#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/economy/BigNum.h"
#include "game/world/BuyObject.h"
#include "game/world/PlayerRaycast.h"
#include "game/world/StealObject.h"
#include "game/world/Zorblings.h"

namespace game {

void ActionCaption::LateUpdate() {
    engine::Transform* target = PlayerRaycast::hitInterract->Get();
    if (!target) return;
    std::string caption;
    engine::Color color = buyColor;
    if (auto* buy = target->gameObject()->GetComponent<BuyObject>()) {
        caption = "Buy";
        Zorblings* catalogue = scene()->FindObjectOfType<Zorblings>();
        // A unit number outside the price list leaves a plain "Buy".
        if (catalogue && buy->unitNumber >= 0 &&
            static_cast<size_t>(buy->unitNumber) < catalogue->buyCost.size())
            caption += " $" + BigNum::Present(catalogue->buyCost[buy->unitNumber]);
    } else if (target->gameObject()->GetComponent<StealObject>()) {
        caption = "Steal";
        color = stealColor;
    } else {
        return;
    }
    // Losing the target keeps _shown, so coming back to a unit with the same caption neither
    // repaints nor pops.
    if (caption == _shown) return;
    _shown = caption;
    if (auto* image = GetComponent<engine::Image>()) image->SetColor(color);
    if (auto* button = GetComponent<engine::Button>()) button->Pop();  // a new action catches the eye
    if (engine::Transform* label = transform()->Find("Label"))
        if (auto* text = label->gameObject()->GetComponent<engine::Text>()) text->SetText(caption);
}

}  // namespace game
