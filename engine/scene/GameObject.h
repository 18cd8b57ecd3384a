#pragma once
// A scene object: name, tag, layer, active flag, a Transform and components in the order they were added.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Prefetch.h"
#include "engine/scene/Object.h"

namespace engine {

class Component;
class Transform;
class Scene;

class GameObject final : public Object {
public:
    ~GameObject() override;

    const std::string& name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    const std::string& tag() const { return _tag; }
    void SetTag(std::string tag) { _tag = std::move(tag); }
    bool CompareTag(const std::string& tag) const { return _tag == tag; }
    int layer() const { return _layer; }
    void SetLayer(int layer) {
        _layer = layer < 0 ? 0 : (layer > 31 ? 31 : layer);
        ++s_layerChanges;
    }
    // Grows with every SetLayer anywhere, so physics reads layers again only after one changed.
    static uint64_t LayerChanges() { return s_layerChanges; }

    bool activeSelf() const { return _activeSelf; }
    // It and all its parents active, and not being destroyed.
    bool activeInHierarchy() const { return _activeInHierarchy; }
    void PrefetchFlags() const { Prefetch(&_activeInHierarchy); }
    void SetActive(bool active);
    bool IsDestroying() const { return _destroying; }
    // A template (prefab asset): never runs hooks, never found.
    bool IsAsset() const { return _isAsset; }

    Transform* transform() const { return _transform; }
    Scene* scene() const { return _scene; }

    template <typename T, typename... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        c->SetFrameHooks(T::template FrameHooksOf<T>());
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    Component* AddComponent(std::unique_ptr<Component> component);

    template <typename T>
    T* GetComponent() const;
    template <typename T>
    std::vector<T*> GetComponents() const;
    // Itself first, then descendants depth-first; only active objects unless includeInactive.
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <typename T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    // Calls f(T*) for the same components, in the same order, without building a list.
    template <typename T, typename F>
    void ForEachComponentInChildren(F&& f, bool includeInactive = false) const;
    template <typename T>
    T* GetComponentInParent() const;

    const std::vector<std::unique_ptr<Component>>& components() const { return _components; }
    int ChildCount() const;
    GameObject* ChildAt(int index) const;
    GameObject* ParentObject() const;

    // Static finds over the active scene.
    static GameObject* Find(const std::string& name);
    static GameObject* FindWithTag(const std::string& tag);
    static std::vector<GameObject*> FindGameObjectsWithTag(const std::string& tag);

private:
    friend class Scene;
    friend class Transform;
    friend class Component;
    GameObject(Scene* scene, std::string name, bool isAsset);
    Component* Attach(std::unique_ptr<Component> component);
    void OnParentChanged();

    std::string _name;
    std::string _tag = "Untagged";
    int _layer = 0;
    static inline uint64_t s_layerChanges = 0;  // main thread only
    bool _activeSelf = true;
    bool _activeInHierarchy = false;  // set by the scene once the object is live
    bool _destroying = false;
    bool _isAsset = false;
    bool _live = false;  // hooks may run (not under construction by a loader)
    Scene* _scene = nullptr;
    Transform* _transform = nullptr;
    std::vector<std::unique_ptr<Component>> _components;
};

namespace detail {
// Component is only declared here (its header includes this one). Written as templates over the
// component's type, these compile where the caller's component type, and so Component, is complete.
template <typename T, typename C>
T* LiveAs(C* c) {
    return c->IsDestroying() ? nullptr : dynamic_cast<T*>(c);
}
}  // namespace detail

template <typename T>
T* GameObject::GetComponent() const {
    for (auto& c : _components)
        if (auto* t = detail::LiveAs<T>(c.get())) return t;
    return nullptr;
}

template <typename T>
std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> out;
    for (auto& c : _components)
        if (auto* t = detail::LiveAs<T>(c.get())) out.push_back(t);
    return out;
}

template <typename T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    std::vector<const GameObject*> stack{this};
    while (!stack.empty()) {
        const GameObject* go = stack.back();
        stack.pop_back();
        if (go->_destroying || (!includeInactive && !go->activeInHierarchy() && !go->_isAsset)) continue;
        if (T* t = go->GetComponent<T>()) return t;
        for (int i = go->ChildCount() - 1; i >= 0; --i) stack.push_back(go->ChildAt(i));
    }
    return nullptr;
}

template <typename T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    ForEachComponentInChildren<T>([&out](T* t) { out.push_back(t); }, includeInactive);
    return out;
}

template <typename T, typename F>
void GameObject::ForEachComponentInChildren(F&& f, bool includeInactive) const {
    // Recursive: hierarchies are a few levels deep, and the walk must not touch the heap.
    if (_destroying || (!includeInactive && !activeInHierarchy() && !_isAsset)) return;
    for (auto& c : _components)
        if (auto* t = detail::LiveAs<T>(c.get())) f(t);
    for (int i = 0; i < ChildCount(); ++i) ChildAt(i)->ForEachComponentInChildren<T>(f, includeInactive);
}

template <typename T>
T* GameObject::GetComponentInParent() const {
    for (const GameObject* go = this; go; go = go->ParentObject())
        if (T* c = go->GetComponent<T>()) return c;
    return nullptr;
}

}  // namespace engine
