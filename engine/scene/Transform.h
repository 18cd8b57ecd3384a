#pragma once
// Position, rotation and scale in a parent chain. A change takes a stamp from one growing counter and
// pushes it down to the descendants; world values are cached with the stamp they were computed at, so a
// read compares two numbers and never walks the parents. The push stops at a transform nobody has read
// since the last push reached it (its stamp is already newer than anything a reader saw), so moving an
// object many times between reads costs its subtree once. The same stamp lets systems (physics) see that
// code moved an object, and a watcher is told of each move as it happens.
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Prefetch.h"
#include "engine/scene/Component.h"

namespace engine {

class Transform;

// Told when a watched transform's world pose changes (its own move, a parent's, or a new parent). May be
// told more than once per change; must not move transforms from inside the call.
class TransformWatcher {
public:
    virtual void OnTransformMoved(Transform& moved) = 0;

protected:
    ~TransformWatcher() = default;
};

class Transform final : public Component {
public:
    bool IsBehaviour() const override { return false; }

    Vector3 position() const;
    void SetPosition(const Vector3& p);
    Quaternion rotation() const;
    void SetRotation(const Quaternion& q);
    Vector3 eulerAngles() const { return math::EulerAngles(rotation()); }
    void SetEulerAngles(const Vector3& degrees) { SetRotation(math::Euler(degrees)); }
    void SetPositionAndRotation(const Vector3& p, const Quaternion& q);

    const Vector3& localPosition() const { return _localPosition; }
    void SetLocalPosition(const Vector3& p);
    const Quaternion& localRotation() const { return _localRotation; }
    void SetLocalRotation(const Quaternion& q);
    Vector3 localEulerAngles() const { return math::EulerAngles(_localRotation); }
    void SetLocalEulerAngles(const Vector3& degrees) { SetLocalRotation(math::Euler(degrees)); }
    const Vector3& localScale() const { return _localScale; }
    void SetLocalScale(const Vector3& s);
    // All three local values at once.
    void SetLocalPose(const Vector3& position, const Quaternion& rotation, const Vector3& scale);
    Vector3 lossyScale() const;

    Vector3 forward() const { return rotation() * Vector3(0, 0, 1); }
    Vector3 right() const { return rotation() * Vector3(1, 0, 0); }
    Vector3 up() const { return rotation() * Vector3(0, 1, 0); }
    void SetForward(const Vector3& f) { SetRotation(math::LookRotation(f)); }

    const Matrix4& localToWorldMatrix() const;
    Matrix4 worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }
    Vector3 TransformPoint(const Vector3& p) const;
    Vector3 InverseTransformPoint(const Vector3& p) const;
    Vector3 TransformDirection(const Vector3& d) const { return rotation() * d; }
    Vector3 InverseTransformDirection(const Vector3& d) const { return glm::inverse(rotation()) * d; }
    Vector3 TransformVector(const Vector3& v) const;

    void Translate(const Vector3& delta) { SetPosition(position() + delta); }
    // Rotates by Euler degrees, in local space (default) or world space.
    void Rotate(const Vector3& eulerDegrees, bool worldSpace = false);
    void LookAt(const Vector3& worldPoint, const Vector3& worldUp = Vector3(0, 1, 0));

    Transform* parent() const { return _parent; }
    // For loops that pose many transforms: starts loading what a pose write and a read check.
    void PrefetchPose() const {
        PrefetchRange(&_localPosition, static_cast<size_t>(reinterpret_cast<const char*>(&_worldStamp + 1) -
                                                           reinterpret_cast<const char*>(&_localPosition)));
    }
    Transform* root() const;
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(_children.size()); }
    Transform* GetChild(int index) const;
    const std::vector<Transform*>& children() const { return _children; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    // A child path "a/b/c" below this transform; inactive children are found too.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform* ancestor) const;  // true for itself too

    // Grows each time this transform or a parent moves (world pose changed); constant time.
    uint64_t changeCount() const {
        Observe();
        return _chainStamp;
    }
    // The newest stamp of any transform: while it stands still, nothing anywhere has moved.
    static uint64_t LastStamp() { return s_lastStamp; }
    // Grows with every change of any transform's parent.
    static uint64_t ParentChanges() { return s_parentChanges; }

    // One watcher per transform (the physics of its scene); null to stop.
    void SetWatcher(TransformWatcher* watcher) { _watcher = watcher; }
    TransformWatcher* watcher() const { return _watcher; }

private:
    friend class GameObject;
    friend class Scene;
    void MarkDirty();
    static void Push(Transform& t, uint64_t stamp);
    // Marks this transform and its parents as read, so the next push reaches it.
    void Observe() const {
        for (const Transform* t = this; t && !t->_observed; t = t->_parent) t->_observed = true;
    }
    void Recompute() const;
    void DetachFromParent();

    // Main thread only, like the scene. Stamps from one counter make a transform's stamp grow with every
    // move of it or of any parent, and with every change of parent.
    static inline uint64_t s_lastStamp = 0;
    static inline uint64_t s_parentChanges = 0;

    // What a move writes and a read checks comes first and together: a pose write touches one or two lines.
    Vector3 _localPosition{0.0f};
    Quaternion _localRotation{1, 0, 0, 0};
    Vector3 _localScale{1.0f};
    Transform* _parent = nullptr;
    uint64_t _chainStamp = 0;              // newest stamp pushed here (own moves and the parents')
    mutable uint64_t _worldStamp = ~0ull;  // _chainStamp when _world was computed
    // Read since the last push reached it. A read marks the parents too, so an unread transform has
    // only unread descendants and a push may stop there.
    mutable bool _observed = false;
    TransformWatcher* _watcher = nullptr;
    std::vector<Transform*> _children;
    mutable Matrix4 _world{1.0f};
    mutable Quaternion _worldRotation{1, 0, 0, 0};
};

}  // namespace engine
