#pragma once
// An animation controller asset (JSON): the parameters a model's animator has, its states, the transitions
// between them, and for each state the procedural motions of the model's parts.
//
// {
//   "parameters": {"Velocity": 0, "IsGrounded": true, "Jumped": "trigger"},   number = float, boolean = bool
//   "defaultState": "Locomotion",                                            optional with a single state
//   "states": {
//     "Locomotion": {"motions": [{"part": "Body", "kind": "bob", "axis": [0, 1, 0], "amplitude": 0.04,
//                                 "frequency": 2, "speedBy": "Velocity", "weightBy": "Velocity"}]},
//     "Jump": {"duration": 0.4, "next": "Locomotion", "fadeIn": 0.1, "motions": [...]}
//   },
//   "transitions": [{"from": "Locomotion", "to": "Jump", "when": {"Jumped": true}},
//                   {"to": "Locomotion", "when": {"IsGrounded": true, "Velocity": {"less": 0.1}}}]
// }
//
// Motions (each on a part: a child path below the animator's object, "" for the object itself):
//   bob     moves the part along axis by amplitude metres × wave
//   swing   turns the part about axis by amplitude degrees × wave
//   squash  stretches the part along axis by 1 + amplitude × wave, thinning the other two axes to keep volume
//   climb   lifts the part along axis by amplitude × (0.5 + 0.5 wave): one-sided, for hand-over-hand limbs
// wave = sin(2π·frequency·t + phase); frequency 0 holds wave at 1 (a pose, like a crouch squash).
// speedBy names a parameter that scales the frequency (a negative value runs the cycle backwards: climbing
// down); weightBy one that scales the amplitude (bools count 0 or 1).
// Transitions are tested in order each frame; the first whose conditions all hold fires (a transition
// without "from" leaves any other state) and consumes the triggers it tested. A state with a duration
// moves on to "next" after it. The new state's motions fade in over fadeIn seconds (default 0.15).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/Reflection.h"

namespace engine {

enum class AnimatorParameterType { Float, Bool, Trigger };
const char* AnimatorParameterTypeName(AnimatorParameterType type);

enum class MotionKind { Bob, Swing, Squash, Climb };

template <>
struct EnumNames<MotionKind> {
    static constexpr std::pair<const char*, MotionKind> values[] = {{"bob", MotionKind::Bob},
                                                                    {"swing", MotionKind::Swing},
                                                                    {"squash", MotionKind::Squash},
                                                                    {"climb", MotionKind::Climb}};
};

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Float;
    float defaultFloat = 0.0f;
    bool defaultBool = false;
};

struct MotionDesc {
    std::string part;
    MotionKind kind = MotionKind::Bob;
    Vector3 axis{0.0f, 1.0f, 0.0f};
    float amplitude = 0.0f;
    float frequency = 0.0f;  // cycles per second
    float phase = 0.0f;      // degrees
    std::string speedBy, weightBy;
    // Resolved at load: indices into the controller's parts and parameters (-1: none).
    int partIndex = -1, speedParam = -1, weightParam = -1;

    template <class R>
    static void Reflect(R& r) {
        r.Field("part", &MotionDesc::part);
        r.Field("kind", &MotionDesc::kind);
        r.Field("axis", &MotionDesc::axis);
        r.Field("amplitude", &MotionDesc::amplitude);
        r.Field("frequency", &MotionDesc::frequency);
        r.Field("phase", &MotionDesc::phase);
        r.Field("speedBy", &MotionDesc::speedBy);
        r.Field("weightBy", &MotionDesc::weightBy);
    }
};

struct AnimatorStateDesc {
    std::string name;
    std::vector<MotionDesc> motions;
    float fadeIn = 0.15f;   // seconds
    float duration = 0.0f;  // seconds; 0: stays until a transition
    int next = -1;          // state index after duration
};

struct AnimatorCondition {
    enum class Op { IsTrue, IsFalse, Greater, Less, Trigger };
    int parameter = -1;
    Op op = Op::IsTrue;
    float threshold = 0.0f;
};

struct AnimatorTransition {
    int from = -1;  // -1: any state
    int to = 0;
    std::vector<AnimatorCondition> conditions;
};

class AnimatorController {
public:
    std::string path;  // the content file, or the scene file for an inline controller
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorStateDesc> states;
    std::vector<AnimatorTransition> transitions;
    std::vector<std::string> parts;  // every part path the motions use
    int defaultState = 0;
    size_t maxMotions = 0;  // most motions in one state

    int FindParameter(std::string_view name) const;
    int FindState(std::string_view name) const;

    // Builds a controller from JSON; throws ContentError naming file and JSON path.
    static std::shared_ptr<const AnimatorController> Parse(const Json& json, const std::string& file,
                                                           const std::string& basePath = "");
    // Loads a content file once per process (and content root); null with *error set on failure.
    static std::shared_ptr<const AnimatorController> Load(const std::string& relativePath,
                                                          std::string* error);
};

// A field that names a controller: "animation/Player.json", an inline controller object, or null.
struct AnimatorControllerRef {
    std::shared_ptr<const AnimatorController> asset;
    const AnimatorController* get() const { return asset.get(); }
    const AnimatorController* operator->() const { return asset.get(); }
    explicit operator bool() const { return asset != nullptr; }
};

template <>
struct FieldCodec<AnimatorControllerRef> : FieldCodecBase<AnimatorControllerRef> {
    static std::string Name() { return "an animation controller (a file path or an object)"; }
    static void Load(const Json& j, AnimatorControllerRef& v, LoadContext& ctx, const std::string& path);
};

}  // namespace engine
