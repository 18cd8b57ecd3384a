/*
 * Finds points along a line by distance.
 */
#pragma once
#include "engine/core/Math.h"

namespace engine {

struct Ray {
    Vector3 origin{0.0f};
    Vector3 direction{0.0f, 0.0f, 1.0f};  // unit length
    // Direction is not normalised here: length 2 doubles the distance.
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace engine
