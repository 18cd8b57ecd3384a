/*
 * Builds a scene object around its Transform, attaches components and reports activity and parent
 * changes to the scene. Templates keep their components and flags but skip registration and
 * hierarchy updates. The static finds ask the active scene and return null or an empty list when
 * there is none.
 */
#include "engine/scene/GameObject.h"

#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"

namespace engine {

GameObject::GameObject(Scene* scene, std::string name, bool isAsset)
    : _name(std::move(name)), _isAsset(isAsset), _scene(scene) {
    auto t = std::make_unique<Transform>();
    _transform = t.get();
    // Linked by hand because the transform bypasses Attach: it is always the first component and
    // gets no registration or Awake here.
    _transform->_gameObject = this;
    _components.push_back(std::move(t));
}

GameObject::~GameObject() {
    // Components go first (last added first), the transform last.
    while (!_components.empty()) _components.pop_back();
}

Component* GameObject::AddComponent(std::unique_ptr<Component> component) {
    return Attach(std::move(component));
}

Component* GameObject::Attach(std::unique_ptr<Component> component) {
    Component* c = component.get();
    c->_gameObject = this;
    _components.push_back(std::move(component));
    if (!_isAsset && c->IsBehaviour()) _scene->Register(c);
    // On a live, active object Awake runs before AddComponent returns. Otherwise the component is
    // only stored and, outside templates, registered.
    if (_live && activeInHierarchy()) {
        c->_awoken = true;
        _scene->Guarded(c, "Awake", [c] { c->Awake(); });
        // Checked again because Awake may have disabled the component, deactivated the object or
        // begun destruction; enabling is then skipped.
        if (c->_enabled && activeInHierarchy() && !c->_destroying) _scene->EnableComponent(c);
    }
    return c;
}

void GameObject::SetActive(bool active) {
    if (_activeSelf == active) return;
    // Stored before UpdateHierarchy so the scene works from the new value. For a template this
    // flag is all that changes.
    _activeSelf = active;
    if (_isAsset) return;
    _scene->UpdateHierarchy(this);
}

void GameObject::OnParentChanged() {
    if (_isAsset) return;
    _scene->UpdateHierarchy(this);
}

int GameObject::ChildCount() const {
    return _transform->childCount();
}
GameObject* GameObject::ChildAt(int index) const {
    Transform* t = _transform->GetChild(index);
    return t ? t->gameObject() : nullptr;
}
GameObject* GameObject::ParentObject() const {
    Transform* p = _transform->parent();
    return p ? p->gameObject() : nullptr;
}

GameObject* GameObject::Find(const std::string& name) {
    return Scene::Active() ? Scene::Active()->Find(name) : nullptr;
}

GameObject* GameObject::FindWithTag(const std::string& tag) {
    return Scene::Active() ? Scene::Active()->FindWithTag(tag) : nullptr;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(const std::string& tag) {
    return Scene::Active() ? Scene::Active()->FindGameObjectsWithTag(tag) : std::vector<GameObject*>{};
}

}  // namespace engine
