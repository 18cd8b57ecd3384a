#pragma once
// A behaviour attached to a GameObject. The scene calls the hooks in the frame order of the engine
// contract; a component overrides the ones it needs.
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "engine/routines/Routine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"

namespace engine {

class GameObject;
class Transform;
class Scene;
class Collider;

class Component : public Object {
public:
    Component();
    ~Component() override;

    GameObject* gameObject() const { return _gameObject; }
    Transform* transform() const;
    Scene* scene() const;
    const std::string& name() const;
    const std::string& tag() const;
    bool CompareTag(const std::string& tag) const;

    bool enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    // Enabled, on an object that is active in the hierarchy, and not being destroyed.
    bool isActiveAndEnabled() const;
    bool IsDestroying() const { return _destroying; }
    bool HasStarted() const { return _started; }

    template <typename T>
    T* GetComponent() const;
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <typename T>
    T* GetComponentInParent() const;

    // Timed routines owned by this component: they end with it (destroyed or its object deactivated).
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();
    // A delayed call in game time, cancelled when the component is destroyed.
    void Invoke(std::function<void()> callback, float seconds);
    void CancelInvoke();

    // The registered type name (set by the component registry; the C++ type name otherwise).
    const char* TypeName() const;
    using TypeNameLookup = const char* (*)(const std::type_info&);
    static void SetTypeNameLookup(TypeNameLookup lookup);

    // Hooks.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}
    virtual void OnApplicationPause(bool) {}
    virtual void OnApplicationQuit() {}

    // Transform is a component but not a behaviour: the scene does not run hooks on it.
    virtual bool IsBehaviour() const { return true; }

    // The per-frame hooks a type overrides. The scene runs each over its own list, so a world of many
    // components that only wait (labels, sounds) costs nothing per frame. A type not known where the
    // component was made, or whose override is private, counts as overriding the hook.
    enum FrameHooks : uint8_t { kFixedUpdate = 1, kUpdate = 2, kLateUpdate = 4, kAllFrameHooks = 7 };
    template <typename T>
    static constexpr uint8_t FrameHooksOf() {
        using Hook = void (Component::*)();
        uint8_t hooks = kAllFrameHooks;
        if constexpr (requires { &T::FixedUpdate; })
            if (std::is_same_v<decltype(&T::FixedUpdate), Hook>) hooks &= ~kFixedUpdate;
        if constexpr (requires { &T::Update; })
            if (std::is_same_v<decltype(&T::Update), Hook>) hooks &= ~kUpdate;
        if constexpr (requires { &T::LateUpdate; })
            if (std::is_same_v<decltype(&T::LateUpdate), Hook>) hooks &= ~kLateUpdate;
        return hooks;
    }
    void SetFrameHooks(uint8_t hooks) { _frameHooks = hooks; }

private:
    friend class GameObject;
    friend class Scene;
    GameObject* _gameObject = nullptr;
    bool _enabled = true;
    bool _awoken = false;
    bool _started = false;
    bool _enabledCalled = false;  // OnEnable has run without a matching OnDisable
    bool _destroying = false;
    bool _pendingStart = false;
    uint8_t _frameHooks = kAllFrameHooks;
    int _routineCount = 0;
    mutable const char* _typeName = nullptr;
};

template <typename T>
T* Component::GetComponent() const {
    return _gameObject->GetComponent<T>();
}
template <typename T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return _gameObject->GetComponentInChildren<T>(includeInactive);
}
template <typename T>
T* Component::GetComponentInParent() const {
    return _gameObject->GetComponentInParent<T>();
}
}  // namespace engine
