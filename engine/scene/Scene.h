#pragma once
// The scene: owns every object, runs the lifecycle and one frame in the contract's order:
//   1 platform events, 2 pending Starts, 3 physics steps (FixedUpdate, step, trigger messages),
//   4 user-interface dispatch, 5 Update, 6 routines and delayed calls, 7 animation, 8 LateUpdate,
//   9 end of frame (destruction).
// Engine systems (physics, UI, animation) plug into the frame as modules.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/routines/RoutineScheduler.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace engine {

class Scene;

// A per-scene engine system driven by the frame loop.
class SceneModule {
public:
    virtual ~SceneModule() = default;
    virtual void OnPlatformEvents() {}
    virtual void OnFixedStep(float) {}  // after every FixedUpdate of one physics step
    virtual void OnUIDispatch() {}
    virtual void OnAnimate(float) {}
    virtual void OnEndOfFrame() {}
    // Before any object is destroyed at scene teardown.
    virtual void OnSceneTeardown() {}

protected:
    friend class Scene;
    Scene* _scene = nullptr;
};

class Scene {
public:
    explicit Scene(std::string name = "Scene");
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }

    // The scene that static finds and layer look-ups use.
    static Scene* Active() { return s_active; }
    static void SetActive(Scene* scene) { s_active = scene; }

    // --- objects
    GameObject* CreateGameObject(const std::string& name, Transform* parent = nullptr);
    // Copies a template (a scene object or a prefab asset) with its children and components; references
    // inside the copy point into the copy. Named after the template plus "(Clone)".
    // The copy keeps the template's local position and rotation under the new parent.
    GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr);
    GameObject* Instantiate(const GameObject* original, const Vector3& position, const Quaternion& rotation,
                            Transform* parent = nullptr);
    // Takes effect at the end of the frame; from the call on the object is inactive and not found.
    void Destroy(GameObject* object, float delaySeconds = 0.0f);
    void Destroy(Component* component);

    // --- finding (active objects only, except child paths)
    GameObject* Find(const std::string& name) const;
    // "Root/child/grandchild": the first part names a root object; inactive objects are found too.
    GameObject* FindByPath(const std::string& path) const;
    GameObject* FindWithTag(const std::string& tag) const;
    std::vector<GameObject*> FindGameObjectsWithTag(const std::string& tag) const;
    template <typename T>
    T* FindObjectOfType() const {
        for (Component* c : _behaviours)
            if (c && !c->_destroying && c->gameObject()->activeInHierarchy())
                if (auto* t = dynamic_cast<T*>(c)) return t;
        return nullptr;
    }
    template <typename T>
    std::vector<T*> FindObjectsOfType() const {
        std::vector<T*> out;
        for (Component* c : _behaviours)
            if (c && !c->_destroying && c->gameObject()->activeInHierarchy())
                if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
        return out;
    }
    // The same into a caller's vector (cleared first), so per-frame searches need not allocate.
    template <typename T>
    void FindObjectsOfType(std::vector<T*>& out) const {
        out.clear();
        for (Component* c : _behaviours)
            if (c && !c->_destroying && c->gameObject()->activeInHierarchy())
                if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
    }
    // The same with the inactive ones too: for a search kept across frames and filtered where it is used.
    template <typename T>
    void FindObjectsOfTypeIncludingInactive(std::vector<T*>& out) const {
        out.clear();
        for (Component* c : _behaviours)
            if (c && !c->_destroying)
                if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
    }
    // Grows each time a behaviour joins the scene: a component that keeps what a search by type found
    // searches again only when this moved (or what it kept was destroyed).
    uint64_t behavioursAdded() const { return _behavioursAdded; }
    std::vector<GameObject*> RootObjects() const;
    size_t ObjectCount() const { return _objects.size(); }

    // --- templates loaded from prefab files (kept outside the hierarchy)
    GameObject* CreateAsset(const std::string& name);
    void RegisterAsset(const std::string& key, GameObject* root) { _assetsByKey[key] = root; }
    GameObject* FindAsset(const std::string& key) const;

    // --- layers
    const std::string& LayerName(int layer) const;
    void SetLayerName(int layer, std::string name);
    int NameToLayer(const std::string& name) const;  // -1 when unknown
    bool LayersCollide(int a, int b) const;
    void SetLayersCollide(int a, int b, bool collide);
    // Bit b of row a: layers a and b collide.
    const std::array<uint32_t, 32>& layerCollisionMatrix() const { return _collision; }

    // --- the frame
    // Runs one frame. realtime is the real clock's reading (seconds); the game delta is the change since
    // the previous frame, cut to Time::maximumDeltaTime and scaled by Time::timeScale.
    void RunFrame(double realtime);
    // Convenience for tests and headless runs: advances the real clock by delta and runs a frame.
    void Step(double delta);
    int frameCount() const { return _frames; }
    int physicsStepCount() const { return _physicsSteps; }
    double lastRealtime() const { return _lastRealtime; }
    // Called at frame step 1 (the runner feeds input here).
    std::function<void()> platformEventPump;

    // Lifecycle for loaders: objects created while the scene is loading get no hooks until
    // FinishLoading runs every Awake (then OnEnable) in creation order.
    void BeginLoading() { _loading = true; }
    void FinishLoading();
    bool IsLoading() const { return _loading; }

    // Application notifications to every active, enabled behaviour.
    void SendApplicationPause(bool paused);
    void SendApplicationQuit();

    // Destroys everything (OnDisable, OnDestroy), modules included.
    void Teardown();
    // The same hooks and the same modules torn down, but the objects' memory is kept, reachable, until
    // the process ends: freeing thousands of objects is a real share of a short run, and the system
    // takes it all back at once. Only for the last scene of a process that ends right after.
    void TeardownAtProcessExit();

    RoutineScheduler& Routines() { return _routines; }

    template <typename M>
    M& GetModule() {
        auto it = _moduleIndex.find(std::type_index(typeid(M)));
        if (it != _moduleIndex.end()) return static_cast<M&>(*_modules[it->second]);
        auto m = std::make_unique<M>();
        m->_scene = this;
        M& ref = *m;
        _moduleIndex[std::type_index(typeid(M))] = _modules.size();
        _modules.push_back(std::move(m));
        return ref;
    }
    template <typename M>
    M* FindModule() const {
        auto it = _moduleIndex.find(std::type_index(typeid(M)));
        return it == _moduleIndex.end() ? nullptr : static_cast<M*>(_modules[it->second].get());
    }

    // Hook calls are guarded: an exception from game code is logged as an error and the frame goes on.
    template <typename F>
    void Guarded(Component* c, const char* hook, F&& f);

    // Which hook is being called (for diagnostics and tests).
    static const char* CurrentHook() { return s_currentHook; }

private:
    friend class GameObject;
    friend class Component;
    friend class SceneLoaderImpl;
    void Register(Component* c);
    // Recomputes active-in-hierarchy below root and runs Awake/OnEnable or OnDisable for what changed.
    void UpdateHierarchy(GameObject* root);
    void MakeLive(GameObject* root);
    GameObject* CloneTree(const GameObject* original, Transform* parent);
    void EnableComponent(Component* c);
    void DisableComponent(Component* c);
    void RunPendingStarts();
    void RunBehaviours(std::vector<Component*>& list, void (Component::*hook)(), const char* hookName);
    void ForgetBehaviour(Component* c);
    void ProcessDestroyQueue();
    void DestroyNow(GameObject* go);
    void SweepDestroyed();
    void DestroyComponentNow(Component* c);
    void Compact();
    void MarkDestroying(GameObject* go);
    GameObject* NewObject(const std::string& name, bool isAsset);

    std::string _name;
    std::vector<std::unique_ptr<GameObject>> _objects;
    std::vector<std::unique_ptr<GameObject>> _assets;
    std::unordered_map<std::string, GameObject*> _assetsByKey;
    uint64_t _behavioursAdded = 0;
    std::vector<Component*> _behaviours;  // creation order; null where destroyed (compacted at frame end)
    // The behaviours with each per-frame hook, in the same order and nulled with _behaviours.
    std::vector<Component*> _fixedUpdaters, _updaters, _lateUpdaters;
    std::vector<Component*> _pendingStarts;
    std::vector<Component*> _startBatch;  // the Starts being run, see RunPendingStarts
    std::vector<GameObject*> _destroyObjects;
    std::vector<Component*> _destroyComponents;
    bool _needsCompact = false;
    bool _needsSweep = false;  // DestroyNow ran since the last SweepDestroyed
    bool _loading = false;
    int _suppressLive = 0;  // Instantiate builds the copy before any of its hooks run
    bool _tearingDown = false;
    bool _keepObjectsAtTeardown = false;
    std::array<std::string, 32> _layerNames;
    std::array<uint32_t, 32> _collision;
    RoutineScheduler _routines;
    // Lists reused by UpdateHierarchy, so turning an object on or off does not allocate; a hook that
    // turns another object on or off from inside it takes the next set.
    struct WalkLists {
        std::vector<GameObject*> stack, activated, deactivated;
    };
    std::vector<std::unique_ptr<WalkLists>> _walkLists;
    size_t _walkDepth = 0;
    std::vector<std::unique_ptr<SceneModule>> _modules;
    std::unordered_map<std::type_index, size_t> _moduleIndex;
    double _accumulator = 0.0;
    double _lastRealtime = 0.0;
    bool _firstFrame = true;
    int _frames = 0;
    int _physicsSteps = 0;
    static inline Scene* s_active = nullptr;
    static inline const char* s_currentHook = nullptr;
};

}  // namespace engine

#include <exception>

#include "engine/core/Log.h"

namespace engine {
template <typename F>
void Scene::Guarded(Component* c, const char* hook, F&& f) {
    const char* previous = s_currentHook;
    s_currentHook = hook;
    try {
        f();
    } catch (const std::exception& e) {
        Log::Error(std::string(e.what()) + " (in " + c->TypeName() + "." + hook + " on \"" + c->name() +
                   "\")");
    }
    s_currentHook = previous;
}
}  // namespace engine
