/*
 * Turns controller JSON into a shared, read-only AnimatorController, with parameter, state and
 * part names resolved to indices so that ticking needs no name search. Parse works in a fixed
 * order, parameters, state names, state bodies, default state, then transitions, because later
 * steps look up what earlier ones stored. The helpers count on ctx.Fail not returning, so a bad
 * file never yields a half-built controller. Load adds a process-wide cache on top of Parse, and
 * the field codec chooses between Load for a path and Parse for an inline object.
 */
#include "engine/animation/AnimatorController.h"

#include <algorithm>
#include <unordered_map>

#include "engine/assets/Resources.h"
#include "engine/core/ProcessState.h"

namespace engine {
namespace {

using Cache = std::unordered_map<std::string, std::shared_ptr<const AnimatorController>>;

Cache& ControllerCache() {
    static Cache cache = [] {
        // The callback calls ControllerCache again, so it must not run until this initialiser has
        // finished. Clearing drops only the cache's own references; a controller still held
        // elsewhere stays alive.
        ProcessState::Register("AnimatorController cache", [] { ControllerCache().clear(); });
        return Cache();
    }();
    return cache;
}

std::string Quoted(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

// The JSON value gives both the type and the default: 0.5 declares a float, true a bool, and the
// string "trigger" a trigger that starts unset. A 1 is a float, not a bool.
void LoadParameters(const Json& j, AnimatorController& c, LoadContext& ctx, const std::string& path) {
    if (!j.is_object()) ctx.Fail(path, "expected an object {\"name\": default}, found " + JsonTypeName(j));
    for (auto it = j.begin(); it != j.end(); ++it) {
        AnimatorParameter p;
        p.name = it.key();
        const Json& v = it.value();
        if (v.is_boolean()) {
            p.type = AnimatorParameterType::Bool;
            p.defaultBool = v.get<bool>();
        } else if (v.is_number()) {
            p.type = AnimatorParameterType::Float;
            p.defaultFloat = v.get<float>();
        } else if (v.is_string() && v.get<std::string>() == "trigger") {
            p.type = AnimatorParameterType::Trigger;
        } else {
            ctx.Fail(
                path + "/" + it.key(),
                "expected a number (float), true or false (bool) or \"trigger\", found " + JsonTypeName(v));
        }
        c.parameters.push_back(std::move(p));
    }
}

// The returned index stays good because parameters are not added once LoadParameters is done.
int ParameterFor(const AnimatorController& c, const std::string& name, LoadContext& ctx,
                 const std::string& path, bool allowTrigger) {
    int i = c.FindParameter(name);
    // Fail has to leave the function here, as the next line indexes with i.
    if (i < 0) ctx.Fail(path, "no parameter " + Quoted(name) + " in \"parameters\"");
    if (!allowTrigger && c.parameters[static_cast<size_t>(i)].type == AnimatorParameterType::Trigger)
        ctx.Fail(path, Quoted(name) + " is a trigger; motions can follow floats and bools only");
    return i;
}

// Usable only after Parse has stored the state names.
int StateFor(const AnimatorController& c, const Json& j, LoadContext& ctx, const std::string& path) {
    if (!j.is_string()) ctx.Fail(path, "expected a state name, found " + JsonTypeName(j));
    int i = c.FindState(j.get<std::string>());
    if (i < 0) ctx.Fail(path, "no state " + Quoted(j.get<std::string>()) + " in \"states\"");
    return i;
}

// Appends to t.conditions, all of which must hold for the transition to be taken.
void LoadConditions(const Json& j, AnimatorController& c, AnimatorTransition& t, LoadContext& ctx,
                    const std::string& path) {
    if (!j.is_object())
        ctx.Fail(path, "expected an object {\"parameter\": condition}, found " + JsonTypeName(j));
    for (auto it = j.begin(); it != j.end(); ++it) {
        std::string p = path + "/" + it.key();
        AnimatorCondition cond;
        // Conditions may test triggers, unlike the motion parameters in LoadState.
        cond.parameter = ParameterFor(c, it.key(), ctx, p, true);
        const Json& v = it.value();
        switch (c.parameters[static_cast<size_t>(cond.parameter)].type) {
            case AnimatorParameterType::Bool:
                if (!v.is_boolean())
                    ctx.Fail(p, "a bool parameter is tested with true or false, found " + JsonTypeName(v));
                cond.op = v.get<bool>() ? AnimatorCondition::Op::IsTrue : AnimatorCondition::Op::IsFalse;
                t.conditions.push_back(cond);
                break;
            case AnimatorParameterType::Trigger:
                // False is refused because there is no condition for a trigger that is not set.
                if (!v.is_boolean() || !v.get<bool>()) ctx.Fail(p, "a trigger is tested with true");
                cond.op = AnimatorCondition::Op::Trigger;
                t.conditions.push_back(cond);
                break;
            case AnimatorParameterType::Float: {
                if (!v.is_object() || v.empty())
                    ctx.Fail(p, "a float parameter is tested with {\"greater\": x} and/or {\"less\": x}");
                // Each test becomes its own condition, so {"greater": 0.1, "less": 2} adds two and
                // holds only strictly between 0.1 and 2. cond is reused, with its parameter index
                // unchanged.
                for (auto op = v.begin(); op != v.end(); ++op) {
                    if (op.key() != "greater" && op.key() != "less")
                        ctx.Fail(p + "/" + op.key(), "unknown test (expected greater or less)");
                    if (!op.value().is_number())
                        ctx.Fail(p + "/" + op.key(), "expected a number, found " + JsonTypeName(op.value()));
                    cond.op =
                        op.key() == "greater" ? AnimatorCondition::Op::Greater : AnimatorCondition::Op::Less;
                    cond.threshold = op.value().get<float>();
                    t.conditions.push_back(cond);
                }
                break;
            }
        }
    }
}

void LoadState(const Json& j, AnimatorController& c, AnimatorStateDesc& s, LoadContext& ctx,
               const std::string& path) {
    if (!j.is_object()) ctx.Fail(path, "expected a state object, found " + JsonTypeName(j));
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        std::string p = path + "/" + k;
        if (k == "motions") {
            FieldCodec<std::vector<MotionDesc>>::Load(it.value(), s.motions, ctx, p);
        } else if (k == "fadeIn" || k == "duration") {
            float& target = k == "fadeIn" ? s.fadeIn : s.duration;
            FieldCodec<float>::Load(it.value(), target, ctx, p);
            // The check runs after the codec has stored the value, so it covers whichever of the
            // two fields target refers to.
            if (target < 0) ctx.Fail(p, "expected a duration of 0 or more seconds");
        } else if (k == "next") {
            s.next = StateFor(c, it.value(), ctx, p);
        } else {
            ctx.Fail(p, "unknown state key (expected motions, duration, next, fadeIn)");
        }
    }
    // Checked after the loop, when both keys have been read whatever their order. Tick follows
    // next only from a state with a duration above 0, so without one it would never be reached.
    if (s.next >= 0 && s.duration <= 0) ctx.Fail(path + "/next", "\"next\" needs a \"duration\" above 0");
    for (size_t m = 0; m < s.motions.size(); ++m) {
        MotionDesc& motion = s.motions[m];
        std::string p = path + "/motions/" + std::to_string(m);
        // Rejected before normalising, which cannot give a direction to a zero-length axis.
        if (math::Magnitude(motion.axis) < 1e-6f) ctx.Fail(p + "/axis", "the axis must not be zero");
        // With a unit axis the amplitude alone sets the size of the motion: (0, 2, 0) acts the
        // same as (0, 1, 0).
        motion.axis = math::Normalized(motion.axis);
        if (motion.frequency < 0) ctx.Fail(p + "/frequency", "expected 0 or more cycles per second");
        // Parameter names are resolved once here; ApplyPose uses a factor of 1 when the index is
        // negative.
        if (!motion.speedBy.empty())
            motion.speedParam = ParameterFor(c, motion.speedBy, ctx, p + "/speedBy", false);
        if (!motion.weightBy.empty())
            motion.weightParam = ParameterFor(c, motion.weightBy, ctx, p + "/weightBy", false);
        auto found = std::find(c.parts.begin(), c.parts.end(), motion.part);
        // Parts are collected without duplicates across all states. For a new part, found is the
        // end, so the distance is the index it is about to get: with two parts stored, a third
        // gets 2. This has to be read before push_back, which may invalidate found.
        motion.partIndex = static_cast<int>(found - c.parts.begin());
        if (found == c.parts.end()) c.parts.push_back(motion.part);
    }
    // Animator::Bind reserves its phases to this size, so it must cover the largest state.
    c.maxMotions = std::max(c.maxMotions, s.motions.size());
}

}  // namespace

const char* AnimatorParameterTypeName(AnimatorParameterType type) {
    switch (type) {
        case AnimatorParameterType::Float:
            return "float";
        case AnimatorParameterType::Bool:
            return "bool";
        case AnimatorParameterType::Trigger:
            return "trigger";
    }
    // Reached only by a value outside the enum.
    return "?";
}

int AnimatorController::FindParameter(std::string_view name) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == name) return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindState(std::string_view name) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return static_cast<int>(i);
    return -1;
}

// base is put in front of the paths in error messages, so an inline controller's errors point to
// its place in the surrounding file. Errors leave as exceptions, which Load turns into a message.
std::shared_ptr<const AnimatorController> AnimatorController::Parse(const Json& j, const std::string& file,
                                                                    const std::string& base) {
    LoadContext ctx;
    ctx.file = file;
    auto c = std::make_shared<AnimatorController>();
    c->path = file;
    if (!j.is_object()) ctx.Fail(base, "expected an animation controller object, found " + JsonTypeName(j));
    // Unknown keys are rejected before anything is read, so a misspelt key is reported instead of
    // ignored.
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        if (k != "parameters" && k != "states" && k != "defaultState" && k != "transitions")
            ctx.Fail(base + "/" + k, "unknown key (expected parameters, states, defaultState, transitions)");
    }
    if (j.contains("parameters")) LoadParameters(j["parameters"], *c, ctx, base + "/parameters");
    if (!j.contains("states") || !j["states"].is_object() || j["states"].empty())
        ctx.Fail(base + "/states", "expected an object with at least one state {\"name\": {...}}");
    const Json& states = j["states"];
    // Names first, so "next" can name a state defined later.
    for (auto it = states.begin(); it != states.end(); ++it)
        c->states.push_back({it.key(), {}, 0.15f, 0.0f, -1});
    // Both passes walk the same object in the same order, so si matches each body to the entry
    // made for its name. The vector no longer grows here, which keeps the reference passed to
    // LoadState valid.
    size_t si = 0;
    for (auto it = states.begin(); it != states.end(); ++it, ++si)
        LoadState(it.value(), *c, c->states[si], ctx, base + "/states/" + it.key());
    if (j.contains("defaultState")) {
        // A controller with a single state may leave the key out.
        c->defaultState = StateFor(*c, j["defaultState"], ctx, base + "/defaultState");
    } else if (c->states.size() > 1) {
        ctx.Fail(base + "/defaultState", "a controller with several states must name its defaultState");
    }
    if (j.contains("transitions")) {
        const Json& ts = j["transitions"];
        if (!ts.is_array()) ctx.Fail(base + "/transitions", "expected an array, found " + JsonTypeName(ts));
        for (size_t i = 0; i < ts.size(); ++i) {
            std::string p = base + "/transitions/" + std::to_string(i);
            const Json& tj = ts[i];
            if (!tj.is_object() || !tj.contains("to"))
                ctx.Fail(p, "expected {\"from\", \"to\", \"when\"} with at least \"to\"");
            AnimatorTransition t;
            for (auto it = tj.begin(); it != tj.end(); ++it)
                if (it.key() != "from" && it.key() != "to" && it.key() != "when")
                    ctx.Fail(p + "/" + it.key(), "unknown key (expected from, to, when)");
            t.to = StateFor(*c, tj["to"], ctx, p + "/to");
            // Leaving out "from" and writing "*" mean the same: t.from keeps its default.
            if (tj.contains("from") && !(tj["from"].is_string() && tj["from"].get<std::string>() == "*"))
                t.from = StateFor(*c, tj["from"], ctx, p + "/from");
            // Without "when" there are no conditions, so Tick takes the transition as soon as its
            // from test passes.
            if (tj.contains("when")) LoadConditions(tj["when"], *c, t, ctx, p + "/when");
            // Array order is priority, because Tick takes the first transition that matches.
            c->transitions.push_back(std::move(t));
        }
    }
    return c;
}

std::shared_ptr<const AnimatorController> AnimatorController::Load(const std::string& relativePath,
                                                                   std::string* error) {
    // Keyed by the full path so tests that switch content roots never see each other's files.
    auto full = Resources::ContentPath(relativePath, error);
    if (!full) return nullptr;
    Cache& cache = ControllerCache();
    // Callers with the same path share one controller, so assigning it again does not make an
    // Animator rebind.
    if (auto it = cache.find(*full); it != cache.end()) return it->second;
    auto json = Resources::ReadJson(relativePath, error);
    if (!json) return nullptr;
    try {
        auto c = Parse(*json, relativePath);
        // Only a successful parse is cached; a file that failed is read again on the next call.
        cache.emplace(*full, c);
        return c;
    } catch (const ContentError& e) {
        // The caller may pass null for error and rely on the null result alone.
        if (error) *error = e.what();
        return nullptr;
    }
}

void FieldCodec<AnimatorControllerRef>::Load(const Json& j, AnimatorControllerRef& v, LoadContext& ctx,
                                             const std::string& path) {
    if (j.is_null()) {
        v.asset.reset();
        return;
    }
    if (j.is_object()) {
        // An inline controller is not cached, so each load of the field makes its own instance.
        v.asset = AnimatorController::Parse(j, ctx.file, path);
        return;
    }
    if (!j.is_string()) ctx.Fail(path, "expected " + Name() + ", found " + JsonTypeName(j));
    std::string error;
    v.asset = AnimatorController::Load(j.get<std::string>(), &error);
    // Load reports through a string, which is raised again here so that the error names this
    // field.
    if (!v.asset) ctx.Fail(path, error);
}

}  // namespace engine
