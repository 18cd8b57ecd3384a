/*
 * Checks the catalogue's parallel arrays: Awake logs differing lengths and empty template slots,
 * and Has decides whether a given unit number may be used.
 */
#include "game/world/Zorblings.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace game {

bool Zorblings::Has(int unitNumber) const {
    // Refused before the cast, which would turn -1 into the largest size_t.
    if (unitNumber < 0) return false;
    size_t i = static_cast<size_t>(unitNumber);
    // The bounds come first, so _zorblings[i] is read only at a valid index. With lengths 5, 5, 4
    // and 5, number 4 is refused.
    return i < _zorblings.size() && i < incomes.size() && i < buyCost.size() && i < sellCost.size() &&
           _zorblings[i];
}

void Zorblings::Awake() {
    size_t n = _zorblings.size();
    if (incomes.size() != n || buyCost.size() != n || sellCost.size() != n) {
        engine::Log::Error("Zorblings on \"" + name() + "\": the arrays differ in length (_zorblings " +
                           std::to_string(n) + ", incomes " + std::to_string(incomes.size()) + ", buyCost " +
                           std::to_string(buyCost.size()) + ", sellCost " + std::to_string(sellCost.size()) +
                           "); units beyond the shortest are unavailable");
    }
    for (size_t i = 0; i < n; ++i)
        if (!_zorblings[i])
            engine::Log::Error("Zorblings on \"" + name() + "\": _zorblings/" + std::to_string(i) +
                               " names no template");
}

}  // namespace game
