#pragma once
// Drives a model from named parameters. With a controller (see AnimatorController.h) the parameters are
// the controller's; writing one it lacks, or with the wrong type, logs one warning per name per animator and
// changes nothing. Without a controller every parameter written reads back, and Play only records the state.
// Poses are applied at frame step 7 by the scene's AnimationSystem.
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/AnimatorController.h"
#include "engine/scene/Component.h"

namespace engine {

class Transform;

class Animator : public Component {
public:
    AnimatorControllerRef controller;
    float speed = 1.0f;  // playback rate of every state

    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    // A trigger stays set until a transition tests it (or ResetTrigger).
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    bool GetTrigger(std::string_view name) const;
    bool HasParameter(std::string_view name) const;

    // Switches to a state at once, from its beginning. An unknown state warns once and is ignored.
    void Play(std::string_view stateName);
    // The current state's name ("" before anything with no controller).
    const std::string& currentState() const;
    float stateTime() const { return _stateTime; }

    // Swaps the controller: parameters return to its defaults and parts to their rest poses.
    void SetController(AnimatorControllerRef ref);

    // One step of the state machine and the poses (the animation system calls it every frame).
    void Tick(float dt);
    // The animation system's look-ahead, a few animators before their Tick: first the blocks the
    // state machine reads, then (once those have arrived) the parts' transforms.
    void PrefetchState() const;
    void PrefetchParts() const;

    void OnEnable() override;
    void OnDisable() override;

    template <class R>
    static void Reflect(R& r) {
        r.Field("controller", &Animator::controller);
        r.Field("speed", &Animator::speed);
    }

private:
    struct Param {
        std::string name;
        AnimatorParameterType type;
        float f = 0.0f;
        bool b = false;
    };
    struct Pose {
        Vector3 position{0.0f};
        Quaternion rotation{1, 0, 0, 0};
        Vector3 scale{1.0f};
    };

    // The controller is compared, not flagged: loading and Instantiate write the field directly.
    void EnsureBound();
    void EnsureBound() const { const_cast<Animator*>(this)->EnsureBound(); }
    void Bind();
    void RestoreRest();
    const Param* Lookup(std::string_view name, AnimatorParameterType type) const;
    Param* LookupForWrite(std::string_view name, AnimatorParameterType type);
    void Warn(std::string_view name, const std::string& message) const;
    float Value(int parameter) const;
    void Enter(int state);
    bool Holds(const AnimatorCondition& c) const;
    void ApplyPose(float dt);

    std::vector<Param> _params;
    const AnimatorController* _bound = nullptr;
    int _state = -1;
    std::string _stateName;
    float _stateTime = 0.0f;
    struct Part {
        Ref<Transform> transform;  // null where missing
        Pose rest;
    };
    std::vector<Part> _parts;         // the controller's parts
    static std::vector<Pose> s_pose;  // the pose being built by the animator ticking now (main thread)
    std::vector<float> _phases;       // one per motion of the current state
    mutable std::vector<std::string> _warned;
};

}  // namespace engine
