/*
 * Keeps three things in step for each place: its transform in places, its flag in busyPlace and
 * its key in the save. Start builds the unit list and the places first, then puts the stored units
 * back. A delivered unit goes through AddUnit, which takes a place, copies the template there and
 * stores the number in one call. A bought unit splits this: ReservePlace takes and stores at the
 * purchase, FillReservedPlace makes the copy on arrival.
 */
#include "game/world/Base.h"

#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/scene/Scene.h"
#include "game/economy/Save.h"
#include "game/world/AdvertBreak.h"
#include "game/world/IdleObject.h"
#include "game/world/StealObject.h"
#include "game/world/WorldNotices.h"
#include "game/world/Zorblings.h"

namespace game {

void Base::Start() {
    unitVariants.clear();
    catalogue = engine::Ref<Zorblings>(scene()->FindObjectOfType<Zorblings>());
    if (catalogue) {
        unitVariants = catalogue->_zorblings;
    } else {
        engine::Log::Error("Base \"" + name() + "\": no unit catalogue (Zorblings) in the scene");
    }

    places.clear();
    busyPlace.clear();
    if (engine::Transform* row = transform()->Find("Places")) {
        for (int i = 0; i < row->childCount(); ++i) places.emplace_back(row->GetChild(i));
    } else {
        engine::Log::Error("Base \"" + name() + "\": no child \"Places\"; the base has no places");
    }
    busyPlace.assign(places.size(), false);

    dragPoint.Reset();
    if (engine::GameObject* player = scene()->FindWithTag("Player"))
        dragPoint = engine::Ref<engine::Transform>(player->transform()->Find("DragPoint"));

    // Runs after the catalogue and places are loaded, since both are used to check a stored unit.
    // With five places only keys "Place_0" to "Place_4" are looked at.
    for (int i = 0; i < static_cast<int>(places.size()); ++i) {
        std::string key = PlaceKey(i);
        if (!Save::IsExist(key)) continue;
        int unit = Save::GetInt(key, -1);  // -1: a value of another type is no unit either
        if (!KnowsUnit(unit)) {
            engine::Log::Warning(
                "Base: \"" + key + "\" holds unit " + std::to_string(unit) +
                ", which the catalogue does not have; the place is left empty and the key removed");
            Save::RemoveSave(key);
            continue;
        }
        AddSaveUnit(i, unit);
    }
}

void Base::OnTriggerEnter(engine::Collider& other) {
    if (!other.CompareTag("Player") || !dragPoint) return;
    engine::GameObject* carried = nullptr;
    for (int i = 0; i < dragPoint->childCount() && !carried; ++i) {
        engine::GameObject* c = dragPoint->GetChild(i)->gameObject();
        // A unit already being destroyed may still hang under "DragPoint"; passing over it keeps
        // one unit from being delivered twice.
        if (!c->IsDestroying()) carried = c;
    }
    if (!carried) return;
    auto* steal = carried->GetComponent<StealObject>();
    if (!steal) {
        engine::Log::Warning("Base: the carried object \"" + carried->name() + "\" is not a stealable unit");
        return;
    }
    // A base that filled up while the unit was carried keeps it on the player instead of losing it.
    if (!IsFree()) {
        ShowNotice(*scene(), "FullHangar");
        return;
    }
    AddUnit(steal->unitNumber);
    scene()->Destroy(carried);
    OfferAdvertAtBreak(*scene());
}

// The order matters: the template is indexed last, once Has and the size check have passed. A
// template that is itself null also counts as unknown.
bool Base::KnowsUnit(int unitNumer) const {
    return catalogue && catalogue->Has(unitNumer) && unitNumer < static_cast<int>(unitVariants.size()) &&
           unitVariants[unitNumer];
}

// Callers must have checked both the place number and the unit, as both index straight into their
// lists. Returns null when the place's transform no longer exists.
engine::GameObject* Base::PlaceCopy(int place, int unitNumer) {
    engine::Transform* spot = places[place].Get();
    if (!spot) return nullptr;
    // The copy keeps the template's local rotation and scale under the place, and stands on its pivot.
    engine::GameObject* unit = scene()->Instantiate(unitVariants[unitNumer].Get(), spot);
    unit->transform()->SetPosition(spot->position());
    return unit;
}

void Base::AddSaveUnit(int place, int unitNumer) {
    if (place < 0 || place >= static_cast<int>(places.size()) || !KnowsUnit(unitNumer)) {
        engine::Log::Error("Base: cannot restore unit " + std::to_string(unitNumer) + " on place " +
                           std::to_string(place));
        return;
    }
    engine::GameObject* unit = PlaceCopy(place, unitNumer);
    // Marked busy even if no copy could be made, so that the next new unit does not take the place
    // and overwrite the stored key.
    busyPlace[place] = true;
    if (!unit) return;
    // Offline income is added only on this restoring path; a new unit from AddUnit has none to
    // collect.
    if (IdleObject* idle = unit->GetComponent<IdleObject>()) idle->AddOfflineIncome();
}

void Base::AddUnit(int unitNumer) {
    if (!KnowsUnit(unitNumer)) {
        engine::Log::Error("Base: unit " + std::to_string(unitNumer) +
                           " is not in the catalogue; nothing placed");
        return;
    }
    int p = GetFreePlace();
    if (p < 0) return;
    PlaceCopy(p, unitNumer);
    Save::SaveInt(PlaceKey(p), unitNumer);
}

int Base::ReservePlace(int unitNumer) {
    if (!KnowsUnit(unitNumer)) {
        engine::Log::Error("Base: unit " + std::to_string(unitNumer) +
                           " is not in the catalogue; no place reserved");
        return -1;
    }
    int p = GetFreePlace();
    // Written before any copy exists, so a restart during the walk restores the unit through
    // AddSaveUnit.
    if (p >= 0) Save::SaveInt(PlaceKey(p), unitNumer);
    return p;
}

// Neither marks the place busy nor writes its key: it relies on ReservePlace having done both for
// the same place and unit.
void Base::FillReservedPlace(int place, int unitNumer) {
    if (place < 0 || place >= static_cast<int>(places.size()) || !KnowsUnit(unitNumer)) {
        engine::Log::Error("Base: cannot fill place " + std::to_string(place) + " with unit " +
                           std::to_string(unitNumer));
        return;
    }
    PlaceCopy(place, unitNumer);
}

// Finding and taking are one step, so a caller that gets a number owns that place. With flags
// busy, free, free the first call returns 1 and the next returns 2.
int Base::GetFreePlace() {
    for (size_t i = 0; i < busyPlace.size(); ++i) {
        if (!busyPlace[i]) {
            busyPlace[i] = true;
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Only looks and takes nothing. A base without places reports that it is full.
bool Base::IsFree() const {
    for (bool busy : busyPlace)
        if (!busy) return true;
    return false;
}

void Base::ReleasePlace(engine::Transform* place) {
    // A null would match any entry whose transform is gone and free that place along with its key.
    if (!place) return;
    for (size_t i = 0; i < places.size(); ++i) {
        if (places[i].Get() != place) continue;
        busyPlace[i] = false;
        Save::RemoveSave(PlaceKey(static_cast<int>(i)));
    }
}

}  // namespace game
