#pragma once
// The names of the animation controller's parameters, shared by every movement state.
#include <string>

namespace game {

class AnimatorFields {
public:
    AnimatorFields() = delete;

    static inline const std::string Velocity{"Velocity"};        // float: stick length x speed / RunSpeed
    static inline const std::string IsGrounded{"IsGrounded"};    // bool
    static inline const std::string IsCrouching{"IsCrouching"};  // bool
    static inline const std::string Jumped{"Jumped"};            // trigger
    static inline const std::string IsClimbing{"IsClimbing"};    // bool
};

}  // namespace game
