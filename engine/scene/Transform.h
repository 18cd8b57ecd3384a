#pragma once
// Position, rotation and scale in a parent chain. A change takes a stamp from one growing counter; world
// values are cached with the newest stamp up the chain and recomputed when it differs, so moving an
// object costs the same however much hangs below it. The same stamp lets systems (physics) see that code
// moved an object.
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Prefetch.h"
#include "engine/scene/Component.h"

namespace engine {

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

    // Grows each time this transform or a parent moves (world pose changed). Read up the parent chain,
    // so a move costs the same however many objects hang below.
    uint64_t changeCount() const;
    // The newest stamp of any transform: while it stands still, nothing anywhere has moved.
    static uint64_t LastStamp() { return s_lastStamp; }

private:
    friend class GameObject;
    friend class Scene;
    void MarkDirty();
    void Recompute() const;
    void DetachFromParent();

    // Main thread only, like the scene. Stamps from one counter make "the newest stamp up the chain" grow
    // with every move of the transform or of any parent, and with every change of parent.
    static inline uint64_t s_lastStamp = 0;

    // What a move writes and a read checks comes first and together: a pose write touches one or two lines.
    Vector3 _localPosition{0.0f};
    Quaternion _localRotation{1, 0, 0, 0};
    Vector3 _localScale{1.0f};
    Transform* _parent = nullptr;
    uint64_t _moved = 0;                   // stamp of this transform's own last change
    mutable uint64_t _worldStamp = ~0ull;  // the newest stamp up the chain when _world was computed
    std::vector<Transform*> _children;
    mutable Matrix4 _world{1.0f};
    mutable Quaternion _worldRotation{1, 0, 0, 0};
};

}  // namespace engine
