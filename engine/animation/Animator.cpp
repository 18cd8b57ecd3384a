/*
 * Runs a state machine over named parameters and poses a model's transforms from the current
 * state's motions. Parameter and state calls go through EnsureBound, which rebuilds parameters,
 * parts and state when the controller field no longer matches _bound. Each Tick takes at most one
 * transition, may then move on from a timed state, and ends in ApplyPose, which builds poses
 * afresh from the rest poses. The pose buffer is static and shared between animators, so two ticks
 * must not overlap.
 */
#include "engine/animation/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/AnimationSystem.h"
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"

namespace engine {
namespace {
constexpr float kTwoPi = 2.0f * math::kPi;
}

// Binding here captures the rest poses at enable time instead of at the first Tick.
void Animator::OnEnable() {
    EnsureBound();
    scene()->GetModule<AnimationSystem>().Add(this);
}

// Only the registration ends; the parts keep the last pose they were given.
void Animator::OnDisable() {
    if (AnimationSystem* s = scene()->FindModule<AnimationSystem>()) s->Remove(this);
}

void Animator::SetController(AnimatorControllerRef ref) {
    controller = std::move(ref);
    EnsureBound();
}

// Compares addresses, not contents. Assigning the controller that is already bound therefore
// resets nothing, while a second parse of the same JSON counts as a new controller.
void Animator::EnsureBound() {
    if (controller.get() != _bound) Bind();
}

std::vector<Animator::Pose> Animator::s_pose;

void Animator::RestoreRest() {
    for (const Part& part : _parts)
        if (Transform* t = part.transform.Get())
            t->SetLocalPose(part.rest.position, part.rest.rotation, part.rest.scale);
}

void Animator::Bind() {
    // Must come before the parts are read below: their current pose becomes the new rest pose, and
    // a half-finished swing would otherwise be baked into it.
    RestoreRest();
    _bound = controller.get();
    _parts.clear();
    _params.clear();
    _state = -1;
    _stateTime = 0.0f;
    if (!_bound) return;
    for (auto& p : _bound->parameters) _params.push_back({p.name, p.type, p.defaultFloat, p.defaultBool});
    for (auto& path : _bound->parts) {
        // An empty path means the animator's own object.
        Transform* t = path.empty() ? transform() : transform()->Find(path);
        if (!t)
            Warn("part:" + path, "Animator on \"" + name() + "\": " + _bound->path + " moves part \"" + path +
                                     "\", which is not below this object");
        Pose rest;
        if (t) rest = {t->localPosition(), t->localRotation(), t->localScale()};
        // A missing part still takes a slot, with a null transform, because motions address _parts
        // by index.
        _parts.push_back({t, rest});
    }
    // Sized once for the largest state so switching states never allocates.
    _phases.reserve(_bound->maxMotions);
    Enter(_bound->defaultState);
}

// Bind does not clear _warned, so a key stays silent even after a controller swap. The "part:" and
// "state:" prefixes keep those keys apart from parameter names, which are used bare.
void Animator::Warn(std::string_view key, const std::string& message) const {
    if (std::find(_warned.begin(), _warned.end(), key) != _warned.end()) return;
    _warned.emplace_back(key);
    Log::Warning(message);
}

// The name is matched before the type, so a parameter of another type ends the search with a
// warning. Without a controller an unknown name returns null silently.
const Animator::Param* Animator::Lookup(std::string_view name, AnimatorParameterType type) const {
    EnsureBound();
    for (auto& p : _params) {
        if (p.name != name) continue;
        if (p.type == type) return &p;
        Warn(name, "Animator on \"" + this->name() + "\": parameter \"" + std::string(name) + "\" is a " +
                       AnimatorParameterTypeName(p.type) + ", not a " + AnimatorParameterTypeName(type));
        return nullptr;
    }
    if (_bound)
        Warn(name, "Animator on \"" + this->name() + "\": parameter \"" + std::string(name) +
                       "\" does not exist in " + _bound->path);
    return nullptr;
}

Animator::Param* Animator::LookupForWrite(std::string_view name, AnimatorParameterType type) {
    if (const Param* p = Lookup(name, type)) return const_cast<Param*>(p);
    if (_bound) return nullptr;
    for (auto& p : _params)
        if (p.name == name) return nullptr;  // same name, other type: warned above
    // No controller: whatever the game writes is kept, so it reads back.
    _params.push_back({std::string(name), type, 0.0f, false});
    // Points into _params, so it must be used before another new parameter can grow the vector.
    return &_params.back();
}

void Animator::SetFloat(std::string_view name, float value) {
    if (Param* p = LookupForWrite(name, AnimatorParameterType::Float)) p->f = value;
}

float Animator::GetFloat(std::string_view name) const {
    const Param* p = Lookup(name, AnimatorParameterType::Float);
    return p ? p->f : 0.0f;
}

void Animator::SetBool(std::string_view name, bool value) {
    if (Param* p = LookupForWrite(name, AnimatorParameterType::Bool)) p->b = value;
}

bool Animator::GetBool(std::string_view name) const {
    const Param* p = Lookup(name, AnimatorParameterType::Bool);
    return p && p->b;
}

void Animator::SetTrigger(std::string_view name) {
    if (Param* p = LookupForWrite(name, AnimatorParameterType::Trigger)) p->b = true;
}

void Animator::ResetTrigger(std::string_view name) {
    if (Param* p = LookupForWrite(name, AnimatorParameterType::Trigger)) p->b = false;
}

bool Animator::GetTrigger(std::string_view name) const {
    const Param* p = Lookup(name, AnimatorParameterType::Trigger);
    return p && p->b;
}

bool Animator::HasParameter(std::string_view name) const {
    EnsureBound();
    for (auto& p : _params)
        if (p.name == name) return true;
    return false;
}

void Animator::Play(std::string_view stateName) {
    EnsureBound();
    if (!_bound) {
        _stateName.assign(stateName.data(), stateName.size());
        _stateTime = 0.0f;
        return;
    }
    int s = _bound->FindState(stateName);
    if (s < 0) {
        Warn(
            std::string("state:") + std::string(stateName),
            "Animator on \"" + name() + "\": no state \"" + std::string(stateName) + "\" in " + _bound->path);
        return;
    }
    // Playing the state that is already current restarts it from time 0.
    Enter(s);
}

const std::string& Animator::currentState() const {
    EnsureBound();
    return _stateName;
}

// Needs a bound controller and a valid state index. Phases are resized to match the new state's
// motions one for one, which ApplyPose relies on.
void Animator::Enter(int state) {
    _state = state;
    _stateTime = 0.0f;
    const AnimatorStateDesc& s = _bound->states[static_cast<size_t>(state)];
    _stateName = s.name;
    _phases.assign(s.motions.size(), 0.0f);
}

// Controller indices fit _params because Bind copies the parameters in order. A bool counts as 1
// or 0, so it can switch a motion on and off.
float Animator::Value(int parameter) const {
    const Param& p = _params[static_cast<size_t>(parameter)];
    return p.type == AnimatorParameterType::Float ? p.f : (p.b ? 1.0f : 0.0f);
}

// Comparisons are strict: a float equal to the threshold is neither greater nor less. Triggers are
// only read here; Tick clears them once the whole transition matches.
bool Animator::Holds(const AnimatorCondition& c) const {
    const Param& p = _params[static_cast<size_t>(c.parameter)];
    switch (c.op) {
        case AnimatorCondition::Op::IsTrue:
            return p.b;
        case AnimatorCondition::Op::IsFalse:
            return !p.b;
        case AnimatorCondition::Op::Trigger:
            return p.b;
        case AnimatorCondition::Op::Greater:
            return p.f > c.threshold;
        case AnimatorCondition::Op::Less:
            return p.f < c.threshold;
    }
    return false;
}

void Animator::PrefetchState() const {
    PrefetchRange(_parts.data(), _parts.size() * sizeof(Part));
    PrefetchRange(_params.data(), _params.size() * sizeof(Param));
    Prefetch(_phases.data());
}

void Animator::PrefetchParts() const {
    for (const Part& p : _parts)
        if (const Transform* t = p.transform.GetUnchecked()) t->PrefetchPose();
}

void Animator::Tick(float dt) {
    EnsureBound();
    if (!_bound || _state < 0) return;
    // Scales both the state time and the motion phases. At speed 0 poses freeze, but transitions
    // are still tested.
    dt *= speed;
    for (const AnimatorTransition& t : _bound->transitions) {
        // A negative from matches any state except the target itself; without that exception a
        // condition that stays true would restart the target every frame.
        if (t.from >= 0 ? t.from != _state : t.to == _state) continue;
        bool all = true;
        for (auto& c : t.conditions) all = all && Holds(c);
        if (!all) continue;
        // Triggers are used up only when every condition held, so a partly met transition leaves
        // them set for later.
        for (auto& c : t.conditions)
            if (c.op == AnimatorCondition::Op::Trigger) _params[static_cast<size_t>(c.parameter)].b = false;
        Enter(t.to);
        // The first match in list order wins, and the rest wait for the next Tick.
        break;
    }
    _stateTime += dt;
    const AnimatorStateDesc* s = &_bound->states[static_cast<size_t>(_state)];
    if (s->duration > 0 && s->next >= 0 && _stateTime >= s->duration) {
        // The excess carries over so timed chains do not drift: at 0.49 s with a duration of 0.5
        // and a dt of 0.02, the next state starts at 0.01. Only one such step is made per Tick.
        float over = _stateTime - s->duration;
        Enter(s->next);
        _stateTime = over;
    }
    ApplyPose(dt);
}

void Animator::ApplyPose(float dt) {
    const AnimatorStateDesc& s = _bound->states[static_cast<size_t>(_state)];
    // The fade grows the motions out of the rest pose and does not blend with the previous state.
    // With fadeIn 0.15 and 0.03 s elapsed, amplitudes are at 0.2 of full.
    float fade = s.fadeIn > 0 ? math::Clamp01(_stateTime / s.fadeIn) : 1.0f;
    std::vector<Pose>& poses = s_pose;
    poses.resize(_parts.size());  // grows to the largest model once, then never allocates
    // Starting from rest each frame stops offsets from piling up and returns parts that this state
    // does not move.
    for (size_t i = 0; i < _parts.size(); ++i) poses[i] = _parts[i].rest;
    for (size_t i = 0; i < s.motions.size(); ++i) {
        const MotionDesc& m = s.motions[i];
        float rate = m.speedParam >= 0 ? Value(m.speedParam) : 1.0f;
        // Kept in one turn so a long session does not lose precision in sin().
        _phases[i] = math::Repeat(_phases[i] + kTwoPi * m.frequency * rate * dt, kTwoPi);
        // A frequency of 0 gives a constant 1, which holds the part at its full offset.
        float wave = m.frequency > 0 ? std::sin(_phases[i] + m.phase * math::Deg2Rad) : 1.0f;
        float amount = m.amplitude * fade * (m.weightParam >= 0 ? Value(m.weightParam) : 1.0f);
        Pose& pose = poses[static_cast<size_t>(m.partIndex)];
        switch (m.kind) {
            case MotionKind::Bob:
                pose.position += m.axis * (amount * wave);
                break;
            case MotionKind::Climb:
                // Maps the wave from -1..1 to 0..1: an amount of 0.2 moves between 0 and 0.2 along
                // the axis, where Bob would go from -0.2 to 0.2.
                pose.position += m.axis * (amount * (0.5f + 0.5f * wave));
                break;
            case MotionKind::Swing:
                pose.rotation = pose.rotation * math::AngleAxis(amount * wave, m.axis);
                break;
            case MotionKind::Squash: {
                // The floor keeps the square root below away from zero and negative values.
                float stretch = std::max(0.05f, 1.0f + amount * wave);
                float thin = 1.0f / std::sqrt(stretch);
                Vector3 along = glm::abs(m.axis);
                // Along a coordinate axis the volume is kept, since stretch * thin * thin is 1: a
                // stretch of 1.21 thins the other two axes to about 0.91. Taking abs makes the
                // axis sign irrelevant.
                pose.scale *= Vector3(thin) + (stretch - thin) * along;
                break;
            }
        }
    }
    // Only a part whose pose changed is written: an unchanged part keeps its cached world pose.
    for (size_t i = 0; i < _parts.size(); ++i) {
        Transform* t = _parts[i].transform.Get();
        if (!t) continue;
        const Pose& p = poses[i];
        if (t->localPosition() != p.position || t->localRotation() != p.rotation ||
            t->localScale() != p.scale)
            t->SetLocalPose(p.position, p.rotation, p.scale);
    }
}

}  // namespace engine
