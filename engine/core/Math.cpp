/*
 * Implements the vector, angle and quaternion helpers on top of glm. Callers work in degrees;
 * radians appear only around the trigonometric and glm calls. Near-zero lengths are caught before
 * anything is divided by them, and sines and cosines are clamped because rounding can push them
 * past 1, where asin and acos give NaN.
 */
#include "engine/core/Math.h"

namespace engine::math {

Quaternion Euler(float pitchX, float yawY, float rollZ) {
    Quaternion qy = glm::angleAxis(yawY * Deg2Rad, Vector3(0, 1, 0));
    Quaternion qx = glm::angleAxis(pitchX * Deg2Rad, Vector3(1, 0, 0));
    Quaternion qz = glm::angleAxis(rollZ * Deg2Rad, Vector3(0, 0, 1));
    return qy * qx * qz;
}

Vector3 EulerAngles(const Quaternion& q) {
    // Inverse of R = Ry * Rx * Rz.
    glm::mat3 m = glm::mat3_cast(q);
    // m[col][row]
    float sx = -m[2][1];
    sx = Clamp(sx, -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    if (std::fabs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Past about 89.2 degrees of pitch, up or down, yaw and roll turn about nearly the same
        // axis and cannot be told apart, so yaw takes both: pitch 90, yaw 30, roll 10 comes back
        // as about 90, 20, 0.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    auto wrap = [](float deg) { return Repeat(deg, 360.0f); };
    return {wrap(x * Rad2Deg), wrap(y * Rad2Deg), wrap(z * Rad2Deg)};
}

Quaternion AngleAxis(float degrees, const Vector3& axis) {
    Vector3 n = Normalized(axis);
    if (SqrMagnitude(n) == 0) return Quaternion(1, 0, 0, 0);
    return glm::angleAxis(degrees * Deg2Rad, n);
}

Quaternion LookRotation(const Vector3& forward, const Vector3& up) {
    Vector3 f = Normalized(forward);
    if (SqrMagnitude(f) == 0) return Quaternion(1, 0, 0, 0);
    Vector3 r = glm::cross(up, f);
    if (SqrMagnitude(r) < 1e-12f) {
        // forward parallel to up: pick any right axis
        r = glm::cross(Vector3(0, 0, 1), f);
        // When forward itself lies along z the first substitute gives zero too, so x takes over.
        if (SqrMagnitude(r) < 1e-12f) r = glm::cross(Vector3(1, 0, 0), f);
    }
    r = glm::normalize(r);
    Vector3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);
    return glm::normalize(glm::quat_cast(m));
}

float Repeat(float t, float length) {
    float r = t - std::floor(t / length) * length;
    // A tiny negative t, such as -1e-9 with length 360, rounds to 360 itself; returning 0 keeps
    // the result below length.
    return r >= length ? 0.0f : r;
}

float DeltaAngle(float current, float target) {
    // From 350 to 10, -340 wraps to 20; from 10 to 350, 340 becomes -20.
    float d = Repeat(target - current, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    return d;
}

Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistance) {
    Vector3 d = target - current;
    float len = Magnitude(d);
    if (len <= maxDistance || len == 0.0f) return target;
    return current + d / len * maxDistance;
}

Vector3 Normalized(const Vector3& v) {
    float len = Magnitude(v);
    return len > 1e-5f ? v / len : Vector3(0);
}

Vector2 Normalized(const Vector2& v) {
    float len = Magnitude(v);
    return len > 1e-5f ? v / len : Vector2(0);
}

Vector3 ProjectOnPlane(const Vector3& v, const Vector3& n) {
    float sq = glm::dot(n, n);
    if (sq < 1e-12f) return v;
    // Dividing by the squared length lets n have a length other than 1: (1, 2, 3) with n (0, 2, 0)
    // gives (1, 0, 3).
    return v - n * (glm::dot(v, n) / sq);
}

Vector3 ClampMagnitude(const Vector3& v, float maxLength) {
    float sq = glm::dot(v, v);
    if (sq > maxLength * maxLength) return v / std::sqrt(sq) * maxLength;
    return v;
}

Vector2 ClampMagnitude(const Vector2& v, float maxLength) {
    float sq = glm::dot(v, v);
    if (sq > maxLength * maxLength) return v / std::sqrt(sq) * maxLength;
    return v;
}

float Angle(const Vector3& from, const Vector3& to) {
    float denom = std::sqrt(SqrMagnitude(from) * SqrMagnitude(to));
    if (denom < 1e-15f) return 0;
    return std::acos(Clamp(glm::dot(from, to) / denom, -1.0f, 1.0f)) * Rad2Deg;
}

Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) {
    return glm::slerp(a, b, Clamp01(t));
}

float Angle(const Quaternion& a, const Quaternion& b) {
    // q and -q are the same rotation, so the sign is dropped. The dot product is the cosine of
    // half the angle, hence the doubling.
    float d = std::fabs(glm::dot(a, b));
    return d >= 1.0f ? 0.0f : std::acos(std::min(d, 1.0f)) * 2.0f * Rad2Deg;
}

Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees) {
    float angle = Angle(from, to);
    // Keeps the division below from dividing by zero. For rotations 90 degrees apart and
    // maxDegrees 30, the slerp goes a third of the way.
    if (angle == 0.0f) return to;
    return glm::slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

}  // namespace engine::math
