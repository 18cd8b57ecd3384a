#pragma once
// Small 2D/3D vector conversions used by the movement code. The joystick's 2D vectors are
// (x right, y forward); the world's horizontal plane is (x, z).
#include "engine/core/Math.h"

namespace game {

class VectorExtensions {
public:
    VectorExtensions() = delete;

    // (v.x, v.z)
    static engine::Vector2 WithoutYAxis(const engine::Vector3& v) { return {v.x, v.z}; }
    // (v.x, value, v.y)
    static engine::Vector3 WithNewYAxis(const engine::Vector2& v, float value) { return {v.x, value, v.y}; }
    // v.x * right + v.y * forward
    static engine::Vector2 AtNewOrthonormalBasis(const engine::Vector2& v, const engine::Vector2& right,
                                                 const engine::Vector2& forward) {
        return v.x * right + v.y * forward;
    }
    // 1 - angle(from, to) / 180 with the angle in degrees: 1 for the same direction, 0 for opposite ones,
    // 1 when either vector is (near) zero.
    static float NormalizedAngle(const engine::Vector2& from, const engine::Vector2& to);
    // v.y > 0
    static bool IsForwardDirection(const engine::Vector2& v) { return v.y > 0.0f; }
};

}  // namespace game
