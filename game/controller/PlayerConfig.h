#pragma once
// The player's tuning asset, a data asset at the resource path "Player/PlayerConfig"
// (content/Resources/Player/PlayerConfig.json). Read-only at run time: public getters, private fields.
// A field the file leaves out keeps the construction default written here.
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"

namespace engine {
class Scene;
}

namespace game {

class PlayerConfig {
public:
    static constexpr const char* kResourcePath = "Player/PlayerConfig";

    // ---- General Settings
    float WalkSpeed() const { return _walkSpeed; }
    float RunSpeed() const { return _runSpeed; }
    float CrouchSpeed() const { return _crouchSpeed; }
    float ClimbingLadderSpeed() const { return _climbingLadderSpeed; }
    float SlopeLimit() const { return _slopeLimit; }
    float FallGravityModifier() const { return _fallGravityModifier; }
    const std::vector<engine::Ref<engine::GameObject>>& SkinPrefabs() const { return _skinPrefabs; }
    // ---- Jump Settings
    float JumpHeight() const { return _jumpHeight; }
    // ---- Coyote Settings
    float CoyoteJumpDelay() const { return _coyoteJumpDelay; }
    float CoyoteFallDelay() const { return _coyoteFallDelay; }
    // ---- Crouch Settings
    float CrouchColliderHeight() const { return _crouchColliderHeight; }

    // Loads the asset at content/Resources/<path>.json. Skin templates ({"prefab": "prefabs/X.json"}) are
    // loaded into `scene`. Null on failure, with the error logged (file, JSON path, what was expected).
    static std::shared_ptr<PlayerConfig> Load(engine::Scene& scene, const std::string& path = kResourcePath);

    template <class R>
    static void Reflect(R& r) {
        r.Field("WalkSpeed", &PlayerConfig::_walkSpeed, "walking speed, m/s (default 1)");
        r.Field("RunSpeed", &PlayerConfig::_runSpeed,
                "running speed, m/s; divisor of \"Velocity\" (default 2)");
        r.Field("CrouchSpeed", &PlayerConfig::_crouchSpeed, "crouching speed, m/s (default 0.5)");
        r.Field("ClimbingLadderSpeed", &PlayerConfig::_climbingLadderSpeed,
                "ladder speed at full stick, m/s (1)");
        r.Field("SlopeLimit", &PlayerConfig::_slopeLimit, "steepest ground, degrees from up (default 45)");
        r.Field("FallGravityModifier", &PlayerConfig::_fallGravityModifier,
                "gravity factor while falling (1.1)");
        r.Field("SkinPrefabs", &PlayerConfig::_skinPrefabs, "skin templates (default none)");
        r.Field("JumpHeight", &PlayerConfig::_jumpHeight, "jump apex height, m (default 1)");
        r.Field("CoyoteJumpDelay", &PlayerConfig::_coyoteJumpDelay, "jump accepted after an edge, s (0.3)");
        r.Field("CoyoteFallDelay", &PlayerConfig::_coyoteFallDelay, "hover after an edge, s (0.15)");
        r.Field("CrouchColliderHeight", &PlayerConfig::_crouchColliderHeight,
                "capsule height crouched, m (1)");
    }

private:
    float _walkSpeed = 1.0f;
    float _runSpeed = 2.0f;
    float _crouchSpeed = 0.5f;
    float _climbingLadderSpeed = 1.0f;
    float _slopeLimit = 45.0f;
    float _fallGravityModifier = 1.1f;
    std::vector<engine::Ref<engine::GameObject>> _skinPrefabs;
    float _jumpHeight = 1.0f;
    float _coyoteJumpDelay = 0.3f;
    float _coyoteFallDelay = 0.15f;
    float _crouchColliderHeight = 1.0f;
};

}  // namespace game
