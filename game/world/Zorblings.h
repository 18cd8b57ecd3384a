#pragma once
// The unit catalogue: for every unit number its placed-unit template, income, price and sell price, as
// parallel arrays set in the scene. Readers find it by type and index the arrays with a unit number.
#include <string>
#include <vector>

#include "engine/scene/Component.h"

namespace game {

class Zorblings : public engine::Component {
public:
    std::vector<engine::Ref<engine::GameObject>> _zorblings;  // placed-unit templates
    std::vector<float> incomes;                               // coins per second, before the multiplier
    std::vector<float> buyCost;                               // price on the conveyor
    std::vector<float> sellCost;                              // paid when a placed unit is sold

    // True when the number indexes all four arrays and names a template. Readers check before indexing,
    // so a bad number in a scene or in the store is reported instead of read out of range.
    bool Has(int unitNumber) const;
    // A size mismatch between the arrays is a content error; the catalogue then serves the common part.
    void Awake() override;

    template <class R>
    static void Reflect(R& r) {
        r.Field("_zorblings", &Zorblings::_zorblings);
        r.Field("incomes", &Zorblings::incomes);
        r.Field("buyCost", &Zorblings::buyCost);
        r.Field("sellCost", &Zorblings::sellCost);
    }
};

}  // namespace game
