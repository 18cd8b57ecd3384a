/*
 * Scores how closely two 2D directions agree, from the arccosine of their normalised dot product.
 */
#include "game/controller/VectorExtensions.h"

#include <cmath>

namespace game {

float VectorExtensions::NormalizedAngle(const engine::Vector2& from, const engine::Vector2& to) {
    float root = std::sqrt(glm::dot(from, from) * glm::dot(to, to));
    float angle = 0.0f;
    if (root >= 1e-15f) {
        // Rounding can push the ratio just past 1, where acos gives NaN.
        float c = engine::math::Clamp(glm::dot(from, to) / root, -1.0f, 1.0f);
        angle = std::acos(c) * 57.29578f;
    }
    return 1.0f - angle / 180.0f;
}

}  // namespace game
