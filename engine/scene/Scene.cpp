/*
 * Owns the objects, drives behaviour hooks and ends lifetimes in batches. An object that goes live
 * gets its active flags computed, then Awake and OnEnable; enabling queues a Start, which a frame
 * runs before its physics steps and Update. Destroying only marks and queues. The queue is drained
 * at the end of a frame or at teardown: hooks run first, then the scene's lists drop their
 * pointers, then the memory goes. Behaviour lists get nulls in place of destroyed entries and are
 * compacted once the queue is empty.
 */
#include "engine/scene/Scene.h"

#include <algorithm>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Prefetch.h"
#include "engine/core/Time.h"

namespace engine {
namespace {
// LayerName returns a reference, so its answer for an out-of-range layer has to outlive the call.
const std::string kEmpty;
// The physics accumulator compares sums of floats; this keeps three 0.02 steps in a 0.06 s frame.
constexpr double kStepSlack = 1e-9;

// Visits parents before children with an explicit stack, so a deep hierarchy does not use up the
// call stack. Children are pushed in reverse so the first is popped first: a root with children A
// and B, where A has a child A1, is visited as root, A, A1, B. Children are read after f returns,
// so f must leave the object alive.
template <typename F>
void ForEachPreOrder(GameObject* root, std::vector<GameObject*>& stack, F&& f) {
    stack.clear();
    stack.push_back(root);
    while (!stack.empty()) {
        GameObject* go = stack.back();
        stack.pop_back();
        f(go);
        auto& ch = go->transform()->children();
        for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back((*it)->gameObject());
    }
}

template <typename F>
void ForEachPreOrder(GameObject* root, F&& f) {
    std::vector<GameObject*> stack;
    ForEachPreOrder(root, stack, std::forward<F>(f));
}
}  // namespace

namespace {
// Objects of a scene torn down at process exit: held from here so they stay reachable, never freed.
std::vector<std::unique_ptr<GameObject>>& KeptUntilExit() {
    // Allocated with new and never deleted, so no static destructor frees the held objects at
    // exit.
    static auto* kept = new std::vector<std::unique_ptr<GameObject>>();
    return *kept;
}
}  // namespace

Scene::Scene(std::string name) : _name(std::move(name)) {
    _layerNames[0] = "Default";
    _layerNames[1] = "TransparentFX";
    _layerNames[2] = "Ignore Raycast";
    _layerNames[4] = "Water";
    _layerNames[5] = "UI";
    // All bits set: each pair of layers collides until SetLayersCollide says otherwise.
    _collision.fill(0xFFFFFFFFu);
    _lastRealtime = Time::realtimeAsDouble();
}

Scene::~Scene() {
    Teardown();
}

// ---------------------------------------------------------------- objects

GameObject* Scene::NewObject(const std::string& name, bool isAsset) {
    auto go = std::unique_ptr<GameObject>(new GameObject(this, name, isAsset));
    GameObject* raw = go.get();
    if (isAsset) {
        _assets.push_back(std::move(go));
    } else {
        _objects.push_back(std::move(go));
    }
    return raw;
}

GameObject* Scene::CreateGameObject(const std::string& name, Transform* parent) {
    // A child of a template is a template too, so the whole tree lands in _assets, out of reach of
    // the finds and of MakeLive.
    bool asset = parent && parent->gameObject()->IsAsset();
    GameObject* go = NewObject(name, asset);
    if (parent) {
        // Linked before MakeLive, because UpdateHierarchy reads the parent's active flag.
        go->transform()->_parent = parent;
        parent->_children.push_back(go->transform());
    }
    // Under a parent that is not live yet the child waits as well: the parent's own MakeLive walks
    // the whole tree and picks it up.
    if (!asset && !_loading && _suppressLive == 0 && (!parent || parent->gameObject()->_live)) MakeLive(go);
    return go;
}

GameObject* Scene::CreateAsset(const std::string& name) {
    return NewObject(name, true);
}

GameObject* Scene::FindAsset(const std::string& key) const {
    auto it = _assetsByKey.find(key);
    return it == _assetsByKey.end() ? nullptr : it->second;
}

// The whole tree is flagged before UpdateHierarchy runs, as that skips objects that are not live.
// An Awake in the tree therefore already sees its relatives live.
void Scene::MakeLive(GameObject* root) {
    ForEachPreOrder(root, [](GameObject* go) { go->_live = true; });
    UpdateHierarchy(root);
}

void Scene::FinishLoading() {
    // Cleared first, so objects that an Awake creates below go live at once.
    _loading = false;
    // Indexed with the size read anew, since an Awake can append to _objects and reallocate it.
    // Only roots are handled; MakeLive covers their children.
    for (size_t i = 0; i < _objects.size(); ++i) {
        GameObject* go = _objects[i].get();
        if (!go->_live && !go->transform()->parent()) MakeLive(go);
    }
}

void Scene::Register(Component* c) {
    _behaviours.push_back(c);
    ++_behavioursAdded;
    if (c->_frameHooks & Component::kFixedUpdate) _fixedUpdaters.push_back(c);
    if (c->_frameHooks & Component::kUpdate) _updaters.push_back(c);
    if (c->_frameHooks & Component::kLateUpdate) _lateUpdaters.push_back(c);
}

// Leaves a null in each slot instead of erasing, so the other entries keep their positions and
// Compact removes the nulls in one pass.
void Scene::ForgetBehaviour(Component* c) {
    for (auto* list : {&_behaviours, &_fixedUpdaters, &_updaters, &_lateUpdaters}) {
        auto it = std::find(list->begin(), list->end(), c);
        if (it != list->end()) *it = nullptr;
    }
}

// Works in two phases: the walk settles the active flags below root, and only then do hooks run,
// so a hook sees the finished state. Parents come first in the walk, so each object can use its
// parent's fresh flag. Turning off a root with two children, one of them already off by its own
// _activeSelf, puts the root and the other child in deactivated; the third did not change and gets
// no hook.
void Scene::UpdateHierarchy(GameObject* root) {
    if (_walkDepth == _walkLists.size()) _walkLists.push_back(std::make_unique<WalkLists>());
    // A hook may call back into this method; the raised depth gives that call its own lists. Each
    // set is a separate heap block, so growing _walkLists leaves these references valid, and Leave
    // lowers the depth on every way out.
    WalkLists& lists = *_walkLists[_walkDepth++];
    struct Leave {
        size_t& depth;
        ~Leave() { --depth; }
    } leave{_walkDepth};
    std::vector<GameObject*>& activated = lists.activated;
    std::vector<GameObject*>& deactivated = lists.deactivated;
    activated.clear();
    deactivated.clear();
    ForEachPreOrder(root, lists.stack, [&](GameObject* go) {
        Transform* parent = go->transform()->parent();
        bool parentActive = parent ? parent->gameObject()->_activeInHierarchy : true;
        bool now = go->_activeSelf && parentActive && !go->_destroying && !go->_isAsset;
        // Objects still under construction stay inactive; MakeLive computes them afresh.
        if (!go->_live || now == go->_activeInHierarchy) return;
        go->_activeInHierarchy = now;
        (now ? activated : deactivated).push_back(go);
    });
    for (GameObject* go : deactivated) {
        for (size_t i = 0; i < go->_components.size(); ++i) {
            Component* c = go->_components[i].get();
            if (!c->IsBehaviour()) continue;
            DisableComponent(c);
            _routines.StopAll(c, false);
        }
    }
    for (GameObject* go : activated) {
        for (size_t i = 0; i < go->_components.size(); ++i) {
            if (!go->_activeInHierarchy) break;  // a hook turned it off again
            Component* c = go->_components[i].get();
            if (!c->IsBehaviour() || c->_destroying) continue;
            // Awake runs once and needs only an active object; a disabled component gets it too,
            // but no OnEnable.
            if (!c->_awoken) {
                c->_awoken = true;
                Guarded(c, "Awake", [c] { c->Awake(); });
            }
            // Tested again because Awake may have disabled the component, turned its object off or
            // destroyed either.
            if (c->_enabled && go->_activeInHierarchy && !c->_destroying) EnableComponent(c);
        }
    }
}

// _enabledCalled pairs OnEnable with OnDisable and is set before the hook, so a nested call
// returns at once. _pendingStart keeps a component that is turned off and on again before its
// Start from being queued twice.
void Scene::EnableComponent(Component* c) {
    if (c->_enabledCalled) return;
    c->_enabledCalled = true;
    Guarded(c, "OnEnable", [c] { c->OnEnable(); });
    if (!c->_started && !c->_pendingStart) {
        c->_pendingStart = true;
        _pendingStarts.push_back(c);
    }
}

// Undoes only an OnEnable that was made. A queued Start stays queued; RunPendingStarts checks the
// state when it gets there.
void Scene::DisableComponent(Component* c) {
    if (!c->_enabledCalled) return;
    c->_enabledCalled = false;
    Guarded(c, "OnDisable", [c] { c->OnDisable(); });
}

// Instantiate lives in assets/Cloner.cpp: it copies fields through the reflection lists.

void Scene::Destroy(GameObject* object, float delaySeconds) {
    if (!object || object->_destroying || object->_isAsset) return;
    if (delaySeconds > 0.0f) {
        // The object may be gone before the delay is over; the Ref then reads as null and nothing
        // happens, where a captured raw pointer would dangle.
        Ref<GameObject> ref(object);
        _routines.Invoke(
            nullptr,
            [this, ref] {
                if (GameObject* go = ref.Get()) Destroy(go);
            },
            delaySeconds);
        return;
    }
    MarkDestroying(object);
    _destroyObjects.push_back(object);
}

// Clears the active flags directly, without UpdateHierarchy, so no OnDisable runs here.
// _enabledCalled stays set, which is how DestroyNow later knows that one is owed.
void Scene::MarkDestroying(GameObject* root) {
    ForEachPreOrder(root, [&](GameObject* go) {
        go->_destroying = true;
        go->_activeInHierarchy = false;
        for (auto& c : go->_components) _routines.StopAll(c.get(), true);
    });
}

void Scene::Destroy(Component* component) {
    if (!component || component->_destroying) return;
    if (!component->IsBehaviour()) {
        Log::Warning("A Transform cannot be destroyed; destroy its GameObject instead");
        return;
    }
    if (component->gameObject()->_isAsset) return;
    // Only flagged and queued, since the caller may be one of this component's own hooks. The flag
    // also stops a second queueing.
    component->_destroying = true;
    _routines.StopAll(component, true);
    _destroyComponents.push_back(component);
}

void Scene::ProcessDestroyQueue() {
    // OnDestroy may destroy more; loop until nothing is left.
    while (!_destroyObjects.empty() || !_destroyComponents.empty()) {
        // A Destroy made by a hook below lands in the emptied member queues and waits for the next
        // round, so the local lists do not change while they are walked.
        auto comps = std::move(_destroyComponents);
        _destroyComponents.clear();
        auto objs = std::move(_destroyObjects);
        _destroyObjects.clear();
        // Components of objects that are being destroyed too are left to DestroyNow, which runs
        // their hooks.
        for (Component* c : comps)
            if (!c->gameObject()->_destroying) DestroyComponentNow(c);
        for (GameObject* go : objs) DestroyNow(go);
        SweepDestroyed();
    }
    if (_needsCompact) Compact();
}

// OnDestroy is paired with Awake: a component that never awoke, because its object was never
// active, leaves without hooks.
void Scene::DestroyComponentNow(Component* c) {
    if (c->gameObject()->_live && c->_awoken) {
        DisableComponent(c);
        Guarded(c, "OnDestroy", [c] { c->OnDestroy(); });
    }
    // Destroy stopped the routines already, but the hooks above may have started new ones.
    _routines.StopAll(c, true);
    // The scene's own pointers to the component go before the erase below frees it.
    ForgetBehaviour(c);
    std::erase(_pendingStarts, c);
    auto& list = c->gameObject()->_components;
    for (auto i = list.begin(); i != list.end(); ++i) {
        if (i->get() == c) {
            list.erase(i);
            break;
        }
    }
    _needsCompact = true;
}

// Expects MarkDestroying to have run on the tree. The tree is collected first because hooks can
// change the hierarchy, and all hooks run before the root is detached. Nothing is freed here;
// clearing _live tells SweepDestroyed that the hooks are done.
void Scene::DestroyNow(GameObject* root) {
    std::vector<GameObject*> doomed;
    ForEachPreOrder(root, [&](GameObject* go) { doomed.push_back(go); });
    for (GameObject* go : doomed) {
        if (!go->_live) continue;
        for (size_t i = 0; i < go->_components.size(); ++i) {
            Component* c = go->_components[i].get();
            if (!c->IsBehaviour() || !c->_awoken) continue;
            DisableComponent(c);
            Guarded(c, "OnDestroy", [c] { c->OnDestroy(); });
        }
    }
    root->transform()->DetachFromParent();
    for (GameObject* go : doomed) {
        go->_live = false;
        for (auto& c : go->_components) {
            _routines.StopAll(c.get(), true);
            c->_destroying = true;
        }
    }
    _needsSweep = true;
}

// Drops the scene's lists' pointers into the objects destroyed since the last sweep, then frees them:
// once per batch of destroyed objects, so destroying many costs each the same.
void Scene::SweepDestroyed() {
    if (!_needsSweep) return;
    _needsSweep = false;
    // Both flags count: an object marked by an OnDestroy in this batch is _destroying but still
    // _live, and must stay until its own hooks have run. Lists are cleaned before objects are
    // freed, because the test reads through the component.
    std::erase_if(_pendingStarts,
                  [](Component* c) { return c->gameObject()->_destroying && !c->gameObject()->_live; });
    for (auto* list : {&_behaviours, &_fixedUpdaters, &_updaters, &_lateUpdaters})
        for (Component*& c : *list)
            if (c && c->gameObject()->_destroying && !c->gameObject()->_live) c = nullptr;
    auto doomed = [](const std::unique_ptr<GameObject>& go) { return go->_destroying && !go->_live; };
    if (_keepObjectsAtTeardown) {
        for (auto& go : _objects)
            if (doomed(go)) KeptUntilExit().push_back(std::move(go));
        // The moves above left null pointers behind.
        std::erase(_objects, nullptr);
    } else {
        std::erase_if(_objects, doomed);
    }
    _needsCompact = true;
}

void Scene::Compact() {
    for (auto* list : {&_behaviours, &_fixedUpdaters, &_updaters, &_lateUpdaters}) std::erase(*list, nullptr);
    _needsCompact = false;
}

// ---------------------------------------------------------------- finding

GameObject* Scene::Find(const std::string& name) const {
    for (auto& go : _objects)
        if (go->_activeInHierarchy && go->_name == name) return go.get();
    return nullptr;
}

GameObject* Scene::FindByPath(const std::string& path) const {
    // For "A/b/c" the root name is "A" and its transform looks up "b/c"; without a slash the whole
    // path is the root name. When several roots share the name, a failed look-up under one goes on
    // to the next.
    size_t slash = path.find('/');
    std::string rootName = path.substr(0, slash);
    for (auto& go : _objects) {
        // The name first: it sits in the object, while the parent is read through its transform.
        if (go->_name != rootName || go->_destroying || go->transform()->parent()) continue;
        if (slash == std::string::npos) return go.get();
        if (Transform* t = go->transform()->Find(std::string_view(path).substr(slash + 1)))
            return t->gameObject();
    }
    return nullptr;
}

GameObject* Scene::FindWithTag(const std::string& tag) const {
    for (auto& go : _objects)
        if (go->_activeInHierarchy && go->_tag == tag) return go.get();
    return nullptr;
}

std::vector<GameObject*> Scene::FindGameObjectsWithTag(const std::string& tag) const {
    std::vector<GameObject*> out;
    for (auto& go : _objects)
        if (go->_activeInHierarchy && go->_tag == tag) out.push_back(go.get());
    return out;
}

std::vector<GameObject*> Scene::RootObjects() const {
    std::vector<GameObject*> out;
    for (auto& go : _objects)
        if (!go->transform()->parent() && !go->_destroying) out.push_back(go.get());
    return out;
}

// ---------------------------------------------------------------- layers

const std::string& Scene::LayerName(int layer) const {
    if (layer < 0 || layer > 31) return kEmpty;
    return _layerNames[static_cast<size_t>(layer)];
}

void Scene::SetLayerName(int layer, std::string name) {
    if (layer >= 0 && layer <= 31) _layerNames[static_cast<size_t>(layer)] = std::move(name);
}

int Scene::NameToLayer(const std::string& name) const {
    // Layers without a name hold an empty string, so an empty name would otherwise match the first
    // of them, layer 3 by default.
    if (name.empty()) return -1;
    for (int i = 0; i < 32; ++i)
        if (_layerNames[static_cast<size_t>(i)] == name) return i;
    return -1;
}

bool Scene::LayersCollide(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return (_collision[static_cast<size_t>(a)] >> b) & 1u;
}

void Scene::SetLayersCollide(int a, int b, bool collide) {
    if (a < 0 || a > 31 || b < 0 || b > 31) return;
    // Both rows are written to keep the matrix symmetric: for layers 4 and 5, bit 5 of row 4 and
    // bit 4 of row 5.
    auto set = [&](int x, int y) {
        if (collide)
            _collision[static_cast<size_t>(x)] |= 1u << y;
        else
            _collision[static_cast<size_t>(x)] &= ~(1u << y);
    };
    set(a, b);
    set(b, a);
}

// ---------------------------------------------------------------- the frame

void Scene::RunPendingStarts() {
    // Repeats until no Start has queued another, so components enabled by a Start get theirs in
    // the same call.
    while (!_pendingStarts.empty()) {
        // Swapped with a kept list, so both keep their capacity and a first Start in play does not allocate.
        std::vector<Component*>& batch = _startBatch;
        batch.clear();
        batch.swap(_pendingStarts);
        for (size_t i = 0; i < batch.size(); ++i) {
            Component* c = batch[i];
            // Cleared before the checks, so a component skipped because it is off is queued again
            // by its next EnableComponent.
            c->_pendingStart = false;
            if (c->_started || c->_destroying || !c->_enabled || !c->gameObject()->_activeInHierarchy)
                continue;
            c->_started = true;
            Guarded(c, "Start", [c] { c->Start(); });
        }
        // Components destroyed during these Starts were dropped from _pendingStarts, not from batch;
        // batch is not read again, so nothing dangles.
    }
}

void Scene::RunBehaviours(std::vector<Component*>& list, void (Component::*hook)(), const char* hookName) {
    // The count is taken once: a behaviour that joins during the pass waits for the next one.
    // Access is by index because joining can reallocate the list.
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        // A behaviour, its object and its transform are blocks of their own: each is loaded a few
        // behaviours ahead, once the block that points to it has arrived (see Prefetch.h).
        if (i + 4 < n && list[i + 4]) PrefetchRange(list[i + 4], 128);
        if (i + 2 < n && list[i + 2]) list[i + 2]->gameObject()->PrefetchFlags();
        if (i + 1 < n && list[i + 1]) list[i + 1]->gameObject()->transform()->PrefetchPose();
        Component* c = list[i];
        // The _started test keeps per-frame hooks from running before Start: a component created
        // during Update gets its first Update next frame.
        if (!c || !c->_started || !c->_enabled || c->_destroying || !c->gameObject()->_activeInHierarchy)
            continue;
        Guarded(c, hookName, [c, hook] { (c->*hook)(); });
    }
}

void Scene::Step(double delta) {
    RunFrame(_lastRealtime + delta);
}

void Scene::RunFrame(double realtime) {
    Scene* previousActive = s_active;
    if (!s_active) s_active = this;
    // A clock that went backwards counts as no time passed.
    double unscaled = std::max(0.0, realtime - _lastRealtime);
    _lastRealtime = realtime;
    TimeControl::SetRealtime(realtime);
    // The cut comes before the scaling: with a maximum of 0.1 and a time scale of 2, a gap of 0.5
    // s gives a dt of 0.2, while unscaled stays 0.5.
    double dt = std::min<double>(unscaled, Time::maximumDeltaTime) * Time::timeScale();
    TimeControl::BeginFrame(dt, unscaled);
    ++_frames;

    // 1. platform events
    if (platformEventPump) platformEventPump();
    // Indexed here and in the later steps, since a callback may create a module through GetModule
    // and reallocate _modules.
    for (size_t i = 0; i < _modules.size(); ++i) _modules[i]->OnPlatformEvents();
    // 2. pending Starts
    RunPendingStarts();
    // 3. physics steps
    _accumulator += dt;
    const double fixed = Time::fixedDeltaTime();
    // With a fixed step of 0.02, an accumulated 0.05 runs two steps and leaves 0.01 for the next
    // frame. A step of zero would never use up the accumulator, hence the first test.
    while (fixed > 0 && _accumulator + kStepSlack >= fixed) {
        _accumulator -= fixed;
        TimeControl::AdvanceFixed(fixed);
        TimeControl::SetInFixedStep(true);
        RunBehaviours(_fixedUpdaters, &Component::FixedUpdate, "FixedUpdate");
        for (size_t i = 0; i < _modules.size(); ++i) _modules[i]->OnFixedStep(static_cast<float>(fixed));
        TimeControl::SetInFixedStep(false);
        ++_physicsSteps;
    }
    // The slack can let the last step take slightly more than was there.
    if (_accumulator < 0) _accumulator = 0;
    // 4. user interface
    for (size_t i = 0; i < _modules.size(); ++i) _modules[i]->OnUIDispatch();
    // 5. Update
    RunBehaviours(_updaters, &Component::Update, "Update");
    // 6. routines and delayed calls
    _routines.Run(Time::frameCount());
    // 7. animation
    for (size_t i = 0; i < _modules.size(); ++i) _modules[i]->OnAnimate(static_cast<float>(dt));
    // 8. LateUpdate
    RunBehaviours(_lateUpdaters, &Component::LateUpdate, "LateUpdate");
    // 9. end of frame
    ProcessDestroyQueue();
    for (size_t i = 0; i < _modules.size(); ++i) _modules[i]->OnEndOfFrame();
    // Restores the scene active on entry; if there was none, this one stays active.
    s_active = previousActive ? previousActive : this;
}

void Scene::SendApplicationPause(bool paused) {
    const size_t n = _behaviours.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = _behaviours[i];
        if (!c || !c->isActiveAndEnabled()) continue;
        Guarded(c, "OnApplicationPause", [c, paused] { c->OnApplicationPause(paused); });
    }
}

void Scene::SendApplicationQuit() {
    const size_t n = _behaviours.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = _behaviours[i];
        if (!c || !c->isActiveAndEnabled()) continue;
        Guarded(c, "OnApplicationQuit", [c] { c->OnApplicationQuit(); });
    }
}

void Scene::Teardown() {
    if (_tearingDown) return;
    _tearingDown = true;
    // Finishes what was already queued; RootObjects leaves those objects out because they are
    // marked.
    ProcessDestroyQueue();
    for (GameObject* root : RootObjects()) {
        MarkDestroying(root);
        DestroyNow(root);
    }
    // Destroys that the hooks above asked for go first, while what they name still exists.
    ProcessDestroyQueue();
    // The loop above calls DestroyNow directly, and ProcessDestroyQueue sweeps only when something
    // was queued, so the roots may still be waiting.
    SweepDestroyed();
    for (auto& m : _modules) m->OnSceneTeardown();
    _routines.Clear();
    // The sweeps handle only _objects, so templates are moved over here.
    if (_keepObjectsAtTeardown)
        for (auto& go : _assets) KeptUntilExit().push_back(std::move(go));
    _objects.clear();
    _assetsByKey.clear();
    _assets.clear();
    _behaviours.clear();
    _fixedUpdaters.clear();
    _updaters.clear();
    _lateUpdaters.clear();
    _pendingStarts.clear();
    _modules.clear();
    _moduleIndex.clear();
    // Static look-ups must not keep pointing at a scene that has been emptied.
    if (s_active == this) s_active = nullptr;
}

void Scene::TeardownAtProcessExit() {
    // Set before Teardown, because the sweeps inside it read the flag to choose between keeping
    // and freeing. The destructor's later Teardown then returns at once.
    _keepObjectsAtTeardown = true;
    Teardown();
}

}  // namespace engine
