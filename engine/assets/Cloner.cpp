// Scene::Instantiate: copies a template through the reflection lists, remapping references into the copy.
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"

namespace engine {

// Copies a tree in two passes: first the objects, transforms and default-built components, noting
// each original with its copy in map, then the reflected fields, whose references are looked up in
// that map. original must not be null, which both Instantiate overloads check. The root is not
// made live here: the caller renames it, may place it, and then decides on MakeLive.
GameObject* Scene::CloneTree(const GameObject* original, Transform* parent) {
    ++_suppressLive;
    CloneMap map;
    std::vector<std::pair<const Component*, Component*>> pairs;
    std::vector<std::pair<const GameObject*, Transform*>> work{{original, nullptr}};
    GameObject* root = nullptr;
    // The whole copy is built before fields are copied, so references between copied objects can be mapped.
    while (!work.empty()) {
        // Taking from the back makes this depth first: for a root with children A (which has a
        // child A1) and B, the copies are made in the order root, A, A1, B.
        auto [src, dstParent] = work.back();
        work.pop_back();
        GameObject* dst = NewObject(src->name(), false);
        if (!root) root = dst;
        if (dstParent) {
            dst->transform()->_parent = dstParent;
            dstParent->_children.push_back(dst->transform());
        }
        dst->_tag = src->_tag;
        dst->_layer = src->_layer;
        dst->_activeSelf = src->_activeSelf;
        const Transform* st = src->transform();
        Transform* dt = dst->transform();
        dt->_localPosition = st->_localPosition;
        dt->_localRotation = st->_localRotation;
        dt->_localScale = st->_localScale;
        dt->MarkDirty();
        map.map[src] = dst;
        map.map[st] = dt;
        for (size_t i = 1; i < src->_components.size(); ++i) {
            const Component* c = src->_components[i].get();
            if (c->IsDestroying()) continue;
            const ComponentType* type = ComponentRegistry::Find(typeid(*c));
            // A component skipped here is in neither map nor pairs. The second pass can therefore
            // use Find without a null check, and a Ref to the skipped component keeps pointing at
            // the original.
            if (!type) {
                Log::Error(std::string("Instantiate: a component of \"") + src->name() + "\" (" +
                           typeid(*c).name() + ") is not registered and was not copied");
                continue;
            }
            auto copy = type->create();
            copy->_enabled = c->enabled();
            Component* raw = dst->Attach(std::move(copy));
            map.map[c] = raw;
            pairs.emplace_back(c, raw);
        }
        // Pushed in reverse so they are popped, created and appended first to last (pre-order).
        auto& children = st->children();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if (!(*it)->gameObject()->_destroying) work.emplace_back((*it)->gameObject(), dt);
    }
    for (auto& [src, dst] : pairs) ComponentRegistry::Find(typeid(*src))->copy(*src, *dst, map);
    --_suppressLive;
    root->transform()->SetParent(parent, false);
    return root;
}

// Only the root gets the suffix; its children keep their names. The copy stays unlive while a
// scene is loading, while another clone is being built, or under a parent that is not live itself.
GameObject* Scene::Instantiate(const GameObject* original, Transform* parent) {
    if (!original) return nullptr;
    GameObject* root = CloneTree(original, parent);
    root->_name += "(Clone)";
    if (!_loading && _suppressLive == 0 && (!parent || parent->gameObject()->_live)) MakeLive(root);
    return root;
}

GameObject* Scene::Instantiate(const GameObject* original, const Vector3& position,
                               const Quaternion& rotation, Transform* parent) {
    if (!original) return nullptr;
    GameObject* root = CloneTree(original, parent);
    root->_name += "(Clone)";
    // Placed after parenting but before MakeLive, so whatever that call starts finds the root
    // where it belongs.
    root->transform()->SetPositionAndRotation(position, rotation);
    if (!_loading && _suppressLive == 0 && (!parent || parent->gameObject()->_live)) MakeLive(root);
    return root;
}

}  // namespace engine
