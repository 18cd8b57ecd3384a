#pragma once
// The player's own base ("OurBase"): a row of numbered places (the children of "Places"). It knows which
// place is taken, writes "Place_" + place number = unit number the moment a unit is placed (or, for a unit
// bought on the conveyor, the moment it is bought), restores the stored units at start.
#include <string>
#include <vector>

#include "engine/scene/Component.h"

namespace game {

class Zorblings;

class Base : public engine::Component {
public:
    std::vector<engine::Ref<engine::GameObject>> unitVariants;  // templates by unit number (the catalogue's)
    std::vector<engine::Ref<engine::Transform>> places;         // index = place number
    std::vector<bool> busyPlace;                                // holds a unit or reserved for one
    engine::Ref<engine::Transform> dragPoint;                   // the player's "DragPoint"

    static std::string PlaceKey(int place) { return "Place_" + std::to_string(place); }

    void Start() override;
    // Delivery of a carried unit: the first unit under "DragPoint" takes the lowest free place.
    void OnTriggerEnter(engine::Collider& other) override;

    // A stored unit back on its place, with the income it earned while the game was closed.
    void AddSaveUnit(int place, int unitNumer);
    // A new unit on the lowest free place, stored. Nothing when the base is full.
    void AddUnit(int unitNumer);
    // A bought unit's place, taken and stored at the purchase so that quitting while it walks home loses
    // nothing: a restart finds it placed. -1 (nothing stored) when the base is full.
    int ReservePlace(int unitNumer);
    // The bought unit arrived: its copy on the place ReservePlace gave.
    void FillReservedPlace(int place, int unitNumer);
    // The lowest free place, reserved at once; -1 when every place is busy.
    int GetFreePlace();
    bool IsFree() const;
    // Frees every place whose transform is this one and removes its key.
    void ReleasePlace(engine::Transform* place);

    template <class R>
    static void Reflect(R&) {}

private:
    engine::GameObject* PlaceCopy(int place, int unitNumer);
    bool KnowsUnit(int unitNumer) const;

    engine::Ref<Zorblings> catalogue;
};

}  // namespace game
