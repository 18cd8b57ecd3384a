/*
 * Gives a component access to its object and scene, and forwards enabling, routines and delayed
 * calls to the scene. The component keeps its own flags, while the scene runs the hooks and holds
 * the routines. Before it is attached to a GameObject it has no scene: lookups return null or an
 * empty string, and requests that need a scene are dropped.
 */
#include "engine/scene/Component.h"

#include <typeinfo>

#include "engine/core/Log.h"
#include "engine/scene/Scene.h"

namespace engine {

Component::Component() = default;
Component::~Component() = default;

Transform* Component::transform() const {
    return _gameObject ? _gameObject->transform() : nullptr;
}
Scene* Component::scene() const {
    return _gameObject ? _gameObject->scene() : nullptr;
}

const std::string& Component::name() const {
    // The function returns a reference, so the unattached case needs a string that outlives the
    // call.
    static const std::string empty;
    return _gameObject ? _gameObject->name() : empty;
}

const std::string& Component::tag() const {
    static const std::string empty;
    return _gameObject ? _gameObject->tag() : empty;
}

bool Component::CompareTag(const std::string& tag) const {
    return _gameObject && _gameObject->tag() == tag;
}

bool Component::isActiveAndEnabled() const {
    return _enabled && !_destroying && _gameObject && _gameObject->activeInHierarchy();
}

void Component::SetEnabled(bool enabled) {
    if (_enabled == enabled) return;
    _enabled = enabled;
    // The flag is already stored here, so a change made before the object is live still counts:
    // GameObject::Attach reads it before enabling.
    if (!IsBehaviour() || !_gameObject || !_gameObject->_live || _destroying) return;
    if (!_gameObject->activeInHierarchy()) return;
    if (enabled)
        scene()->EnableComponent(this);
    else
        scene()->DisableComponent(this);
}

RoutineHandle Component::StartRoutine(Routine routine) {
    // Tests the object's activity and not _enabled, so a disabled component on an active object
    // can still start routines.
    if (!_gameObject || !_gameObject->activeInHierarchy() || _destroying) {
        Log::Warning(std::string("A routine cannot start on \"") + name() +
                     "\": the object is inactive or being destroyed");
        return {};
    }
    return scene()->Routines().Start(this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) {
    if (scene()) scene()->Routines().Stop(handle);
}

void Component::StopAllRoutines() {
    if (scene()) scene()->Routines().StopAll(this, false);
}

void Component::Invoke(std::function<void()> callback, float seconds) {
    // Unlike StartRoutine, this accepts an inactive object, and it drops a refused call without a
    // warning.
    if (!scene() || _destroying) return;
    scene()->Routines().Invoke(this, std::move(callback), seconds);
}

void Component::CancelInvoke() {
    if (scene()) scene()->Routines().CancelInvokes(this);
}

namespace {
// Set by the component registry, which sits above the scene: names as the content files spell them.
Component::TypeNameLookup typeNameLookup = nullptr;
}  // namespace

void Component::SetTypeNameLookup(TypeNameLookup lookup) {
    typeNameLookup = lookup;
}

const char* Component::TypeName() const {
    // The first answer is cached, so a name asked for before the lookup is installed stays the C++
    // one. Only the pointer is kept: a name from the lookup must live as long as the component.
    if (!_typeName) {
        const char* name = typeNameLookup ? typeNameLookup(typeid(*this)) : nullptr;
        _typeName = name ? name : typeid(*this).name();
    }
    return _typeName;
}

}  // namespace engine
