/*
 * Labels a unit that can be picked up and, when the player interacts with it, hangs it under the
 * player's drag point. Start finds the base and writes the name, income and price onto the unit's
 * own canvas. Steal later asks the base found there whether a place is free.
 */
#include "game/world/StealObject.h"

#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/physics/Collider.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Text.h"
#include "game/economy/BigNum.h"
#include "game/world/Base.h"
#include "game/world/WorldNotices.h"
#include "game/world/Zorblings.h"

namespace game {

void StealObject::Start() {
    playerBase = scene()->FindObjectOfType<Base>();
    if (auto* animator = GetComponentInChildren<engine::Animator>()) animator->SetTrigger("Idle");
    engine::Transform* canvas = transform()->Find("Canvas");
    GUI = canvas ? canvas->gameObject() : nullptr;
    // The base was looked up before this return, so a unit without a canvas can still be picked
    // up.
    if (!canvas) return;
    if (engine::Transform* n = canvas->Find("Name"))
        if (auto* label = n->gameObject()->GetComponent<engine::Text>()) label->SetText(name());
    Zorblings* catalogue = scene()->FindObjectOfType<Zorblings>();
    engine::Transform* info = canvas->Find("Info");
    if (!info || !catalogue) return;
    // The name is already written here, so a unit missing from the catalogue keeps its name and
    // whatever Info text the scene gave it.
    if (!catalogue->Has(unitNumber)) {
        engine::Log::Error("Stealable unit \"" + name() + "\": unit " + std::to_string(unitNumber) +
                           " is not in the catalogue");
        return;
    }
    if (auto* label = info->gameObject()->GetComponent<engine::Text>())
        label->SetText("<color=yellow>$" + BigNum::Present(catalogue->incomes[unitNumber]) +
                       "/s\n<color=green>" + BigNum::Present(catalogue->buyCost[unitNumber]));
}

void StealObject::Steal() {
    if (!playerBase || !playerBase->IsFree()) {
        ShowNotice(*scene(), "FullHangar");
        return;
    }
    engine::GameObject* player = scene()->FindWithTag("Player");
    engine::Transform* dragPoint = player ? player->transform()->Find("DragPoint") : nullptr;
    // The last check that can refuse. It comes before the first change, so a failed pick-up plays
    // no sound and leaves the collider and the parent alone.
    if (!dragPoint) {
        engine::Log::Error("Cannot pick up \"" + name() + "\": no player with a \"DragPoint\"");
        return;
    }
    if (engine::Transform* s = transform()->Find("StealSound"))
        if (auto* sound = s->gameObject()->GetComponent<engine::AudioSource>()) sound->Play();
    // Queries no longer find the carried unit through this collider.
    if (auto* collider = GetComponent<engine::Collider>()) collider->SetEnabled(false);
    transform()->SetParent(dragPoint, true);
    // A local position counts from the parent, so zero means the drag point only once the unit
    // hangs there.
    transform()->SetLocalPosition({0, 0, 0});
    transform()->SetRotation(engine::Quaternion(1, 0, 0, 0));
    if (GUI) GUI->SetActive(false);
    if (engine::Transform* t = transform()->Find("Trail"))
        if (auto* trail = t->gameObject()->GetComponent<engine::ParticleSystem>()) trail->SetEmitting(true);
}

}  // namespace game
