/*
 * Keeps local position, rotation and scale as the stored truth and derives the world pose from
 * them on demand. The setters write local values, converting through the parent first when given
 * world ones, and finish in MarkDirty, which stamps this transform and the part of its subtree
 * that has been read. Pose reads go through Recompute, which rebuilds the cached matrix and
 * rotation only when the stamps differ. Fields and parent links must be in place before MarkDirty
 * runs, because a watcher may read the pose from inside it.
 */
#include "engine/scene/Transform.h"

#include <algorithm>

#include "engine/scene/GameObject.h"

namespace engine {

void Transform::MarkDirty() {
    Push(*this, ++s_lastStamp);
}

// The whole subtree gets the same stamp. The stamp is written before the watcher is called, so a
// pose read inside the callback sees the move instead of the old cache.
void Transform::Push(Transform& t, uint64_t stamp) {
    t._chainStamp = stamp;
    if (t._watcher) t._watcher->OnTransformMoved(t);
    // Unread since the last push: its stamp and its descendants' already differ from anything read.
    if (!t._observed) return;
    // Cleared before descending; the next move then stops here unless something has read this
    // transform or a descendant in between.
    t._observed = false;
    for (Transform* c : t._children) Push(*c, stamp);
}

void Transform::Recompute() const {
    // Needed even when the cache is still valid: without the mark, the next push would stop above
    // this transform and leave it with a stale pose.
    Observe();
    uint64_t stamp = _chainStamp;
    // The two stamps start out different (0 and all ones), so the first read computes.
    if (stamp == _worldStamp) return;
    // Applied right to left: scale, then rotation, then translation. With position (5,0,0), no
    // rotation and scale 2, the local point (1,0,0) lands at (7,0,0).
    Matrix4 local = glm::translate(Matrix4(1.0f), _localPosition) * glm::mat4_cast(_localRotation) *
                    glm::scale(Matrix4(1.0f), _localScale);
    if (_parent) {
        // Recurses up the chain, but each ancestor does its own stamp check, so only stale ones
        // are rebuilt.
        _world = _parent->localToWorldMatrix() * local;
        // Rotation is combined separately from the matrix, which also carries scale. Normalising
        // keeps rounding errors from building up down the chain.
        _worldRotation = glm::normalize(_parent->rotation() * _localRotation);
    } else {
        _world = local;
        _worldRotation = _localRotation;
    }
    _worldStamp = stamp;
}

// The reference points at the cache, which a later recompute overwrites in place; copy the matrix
// to keep it across a move.
const Matrix4& Transform::localToWorldMatrix() const {
    Recompute();
    return _world;
}

Vector3 Transform::position() const {
    Recompute();
    return Vector3(_world[3]);
}

// Under an unrotated parent at (10,0,0) with scale 2, the world point (14,0,0) is stored as local
// (2,0,0).
void Transform::SetPosition(const Vector3& p) {
    if (_parent) {
        SetLocalPosition(_parent->InverseTransformPoint(p));
    } else {
        SetLocalPosition(p);
    }
}

Quaternion Transform::rotation() const {
    Recompute();
    return _worldRotation;
}

// World rotation is parent times local, so the parent's inverse goes on the left. With a parent
// turned 90 degrees about Y, a world turn of 120 about Y is stored as 30.
void Transform::SetRotation(const Quaternion& q) {
    if (_parent) {
        SetLocalRotation(glm::normalize(glm::inverse(_parent->rotation()) * q));
    } else {
        SetLocalRotation(glm::normalize(q));
    }
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
    // Both at once: neither local value depends on the other.
    if (_parent) {
        _localRotation = glm::normalize(glm::inverse(_parent->rotation()) * q);
        _localPosition = _parent->InverseTransformPoint(p);
    } else {
        _localRotation = glm::normalize(q);
        _localPosition = p;
    }
    // One stamp covers both values, so a watcher does not see the new rotation with the old
    // position.
    MarkDirty();
}

void Transform::SetLocalPosition(const Vector3& p) {
    _localPosition = p;
    MarkDirty();
}

// Stores the quaternion as given; SetRotation and Rotate normalise before calling.
void Transform::SetLocalRotation(const Quaternion& q) {
    _localRotation = q;
    MarkDirty();
}

void Transform::SetLocalPose(const Vector3& position, const Quaternion& rotation, const Vector3& scale) {
    _localPosition = position;
    _localRotation = rotation;
    _localScale = scale;
    MarkDirty();
}

void Transform::SetLocalScale(const Vector3& s) {
    _localScale = s;
    MarkDirty();
}

// Multiplies scales axis by axis and ignores rotation, so it is approximate under a rotated,
// unevenly scaled chain. A child turned 90 degrees about Z below scale (2,1,1) still reports
// (2,1,1), though its own x axis is not stretched.
Vector3 Transform::lossyScale() const {
    Vector3 s = _localScale;
    for (Transform* p = _parent; p; p = p->_parent) s *= p->_localScale;
    return s;
}

Vector3 Transform::TransformPoint(const Vector3& p) const {
    return Vector3(localToWorldMatrix() * Vector4(p, 1.0f));
}

// Inverts the matrix on each call; for many points, take worldToLocalMatrix once.
Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
    return Vector3(glm::inverse(localToWorldMatrix()) * Vector4(p, 1.0f));
}

// The zero w drops the translation, while rotation and scale still apply.
Vector3 Transform::TransformVector(const Vector3& v) const {
    return Vector3(localToWorldMatrix() * Vector4(v, 0.0f));
}

void Transform::Rotate(const Vector3& eulerDegrees, bool worldSpace) {
    Quaternion delta = math::Euler(eulerDegrees);
    if (worldSpace) {
        // Delta on the left turns about the world axes; on the right, as below, about the
        // transform's own axes.
        SetRotation(delta * rotation());
    } else {
        SetLocalRotation(glm::normalize(_localRotation * delta));
    }
}

void Transform::LookAt(const Vector3& worldPoint, const Vector3& worldUp) {
    Vector3 d = worldPoint - position();
    // Closer than about a millionth of a unit there is no usable direction, so the rotation stays.
    if (math::SqrMagnitude(d) < 1e-12f) return;
    SetRotation(math::LookRotation(d, worldUp));
}

Transform* Transform::root() const {
    const Transform* t = this;
    while (t->_parent) t = t->_parent;
    return const_cast<Transform*>(t);
}

void Transform::DetachFromParent() {
    if (!_parent) return;
    ++s_parentChanges;
    auto& siblings = _parent->_children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    // Cleared before the push, so a read from a watcher no longer goes through the old parent.
    _parent = nullptr;
    MarkDirty();  // a new chain: every change of one takes a stamp
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == _parent) return;
    // IsChildOf is also true for the transform itself, so parenting to itself is refused here too.
    if (parent && parent->IsChildOf(this)) return;  // would make a cycle
    // Taken while the old parent is still linked; after the detach the same calls would give
    // different values.
    Vector3 worldPos = position();
    Quaternion worldRot = rotation();
    Vector3 worldScale = lossyScale();
    DetachFromParent();
    // Detaching has already counted once, so a move from one parent to another adds two.
    if (parent) ++s_parentChanges;
    _parent = parent;
    if (parent) parent->_children.push_back(this);
    if (worldPositionStays) {
        if (parent) {
            _localPosition = parent->InverseTransformPoint(worldPos);
            _localRotation = glm::normalize(glm::inverse(parent->rotation()) * worldRot);
            // Undoes the parent's scale per axis: world scale 6 under 2 becomes 3. A zero axis
            // cannot be divided out, so the world value is kept.
            Vector3 ps = parent->lossyScale();
            _localScale = Vector3(ps.x != 0 ? worldScale.x / ps.x : worldScale.x,
                                  ps.y != 0 ? worldScale.y / ps.y : worldScale.y,
                                  ps.z != 0 ? worldScale.z / ps.z : worldScale.z);
        } else {
            _localPosition = worldPos;
            _localRotation = worldRot;
            _localScale = worldScale;
        }
    }
    // Also leaves this subtree marked unread, which keeps the rule that an unread parent has only
    // unread descendants.
    MarkDirty();
    if (gameObject()) gameObject()->OnParentChanged();
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return _children[static_cast<size_t>(index)];
}

int Transform::GetSiblingIndex() const {
    if (!_parent) return 0;
    auto& s = _parent->_children;
    return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!_parent) return;
    auto& s = _parent->_children;
    // Removed first, so the index counts the other siblings: moving A to 1 in A, B, C gives B, A,
    // C. No stamp is taken, since order does not affect the pose.
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
    index = std::clamp(index, 0, static_cast<int>(s.size()));
    s.insert(s.begin() + index, this);
}

void Transform::SetAsLastSibling() {
    // Any index past the end is clamped to the last place.
    SetSiblingIndex(1 << 30);
}

Transform* Transform::Find(std::string_view path) const {
    const Transform* current = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        // Empty parts are skipped, so "a//b" equals "a/b", and an empty path returns this
        // transform.
        if (part.empty()) continue;
        const Transform* next = nullptr;
        for (Transform* c : current->_children) {
            if (c->gameObject() && !c->gameObject()->IsDestroying() && c->gameObject()->name() == part) {
                // The first match wins and is not revisited: if two children are named "a" and
                // only the second holds "b", "a/b" finds nothing.
                next = c;
                break;
            }
        }
        if (!next) return nullptr;
        current = next;
    }
    return const_cast<Transform*>(current);
}

bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t; t = t->_parent)
        if (t == ancestor) return true;
    return false;
}

}  // namespace engine
