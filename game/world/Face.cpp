#include "game/world/Face.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"

namespace game {

namespace {
constexpr float kDoubleBlinkChance = 0.2f;
constexpr float kDoubleBlinkGap = 0.12f;  // seconds open between the two blinks of a double
constexpr float kUnderfoot = 0.6f;        // metres apart across the ground: below this, nobody to look at
constexpr float kBehind = 100.0f;         // degrees off an eye's rest: the target is behind, no look
}  // namespace

float Face::Draw() {
    // xorshift32: the face's own stream, so blinking never moves the game's shared random draws.
    _state ^= _state << 13;
    _state ^= _state >> 17;
    _state ^= _state << 5;
    return static_cast<float>(_state >> 8) / 16777216.0f;
}

float Face::NextInterval() {
    if (Draw() < kDoubleBlinkChance) return kDoubleBlinkGap;
    float lo = std::max(0.05f, std::min(blinkMin, blinkMax));
    float hi = std::max(blinkMin, blinkMax);
    return lo + (hi - lo) * Draw();
}

void Face::Start() {
    uint32_t s = static_cast<uint32_t>(seed);
    if (s == 0) {
        // Two copies of one unit on different places blink apart.
        engine::Vector3 p = transform()->position();
        s = static_cast<uint32_t>(std::hash<std::string>{}(name())) ^
            static_cast<uint32_t>(std::lround(p.x * 97.0f)) * 2654435761u ^
            static_cast<uint32_t>(std::lround(p.z * 89.0f)) * 40503u;
    }
    _state = s ? s : 1u;
    for (int k = 0; k < 3; ++k) Draw();
    _eyes.clear();
    for (auto& e : eyes)
        if (engine::Transform* t = e.Get()) _eyes.push_back({e, t->localRotation(), t->localScale()});
    if (!target) {
        engine::GameObject* player = scene()->FindWithTag("Player");
        // A face on the player's own skin has nobody to look at.
        if (player && !transform()->IsChildOf(player->transform())) target = player->transform();
    }
    // A random point in the first interval, so faces made together do not blink together.
    _untilBlink = Draw() * std::max(blinkMin, blinkMax);
}

void Face::Squint(float seconds) {
    _squintAge = 0.0f;
    _squintSeconds = std::max(seconds, 1e-3f);
}

bool Face::TargetPoint(engine::Vector3* point) const {
    engine::Transform* t = target.Get();
    if (!t || !t->gameObject()->activeInHierarchy()) return false;
    engine::Vector3 p = t->position();
    engine::Vector3 d = p - transform()->position();
    d.y = 0.0f;
    float distance = glm::length(d);
    // Right under or over the face (a carried unit above the player's head): no look down its own chin.
    if (distance > lookRadius || distance < kUnderfoot) return false;
    // Behind the face: it would have to turn its head, which it leaves to the animator.
    engine::Vector3 ahead = transform()->forward();
    ahead.y = 0.0f;
    if (glm::dot(glm::normalize(ahead), d / distance) < std::cos(kBehind * engine::math::Deg2Rad))
        return false;
    *point = p + engine::Vector3(0.0f, lookHeight, 0.0f);
    return true;
}

engine::Quaternion Face::Aim(const Eye& eye, const engine::Vector3& point) const {
    engine::Transform* t = eye.transform.Get();
    engine::Transform* parent = t->parent();
    engine::Vector3 to = point - t->position();
    if (glm::dot(to, to) < 1e-6f) return {1, 0, 0, 0};
    engine::Vector3 local = parent ? parent->InverseTransformDirection(to) : to;
    local = glm::normalize(local);
    engine::Vector3 ahead = glm::normalize(eye.rest * engine::Vector3(0, 0, 1));
    float angle = std::acos(std::clamp(glm::dot(ahead, local), -1.0f, 1.0f)) * engine::math::Rad2Deg;
    if (angle > kBehind || angle < 1e-3f) return {1, 0, 0, 0};
    engine::Vector3 axis = glm::cross(ahead, local);
    if (glm::dot(axis, axis) < 1e-12f) return {1, 0, 0, 0};
    return engine::math::AngleAxis(std::min(angle, maxTurn), glm::normalize(axis));
}

void Face::Update() {
    float dt = engine::Time::deltaTime();
    if (_blinkAge >= 0.0f) {
        _blinkAge += dt;
        if (_blinkAge >= blinkSeconds) {
            _blinkAge = -1.0f;
            _untilBlink = NextInterval();
        }
    } else if ((_untilBlink -= dt) <= 0.0f) {
        _blinkAge = 0.0f;
        ++_blinks;
    }
    float shut =
        _blinkAge >= 0.0f ? std::sin(engine::math::kPi * std::min(1.0f, _blinkAge / blinkSeconds)) : 0.0f;
    _openness = 1.0f - (1.0f - closed) * shut;
    if (_squintAge >= 0.0f) {
        _squintAge += dt;
        float u = _squintAge / _squintSeconds;
        if (u >= 1.0f) {
            _squintAge = -1.0f;
        } else {
            float amount = std::min({1.0f, u * 5.0f, (1.0f - u) * 5.0f});
            _openness = std::min(_openness, 1.0f - (1.0f - squint) * amount);
        }
    }

    engine::Vector3 point;
    _looking = TargetPoint(&point);
    for (Eye& eye : _eyes) {
        engine::Transform* t = eye.transform.Get();
        if (!t) continue;
        engine::Quaternion want = _looking ? Aim(eye, point) : engine::Quaternion(1, 0, 0, 0);
        eye.turn = engine::math::RotateTowards(eye.turn, want, turnSpeed * dt);
        engine::Quaternion rotation = eye.turn * eye.rest;
        engine::Vector3 scale = eye.restScale * engine::Vector3(1.0f, _openness, 1.0f);
        // An eye at rest is not rewritten, so it keeps its cached world pose.
        if (t->localRotation() != rotation || t->localScale() != scale)
            t->SetLocalPose(t->localPosition(), rotation, scale);
    }
}

}  // namespace game
