#pragma once
// A rigid body: Bullet moves its object, with every solid (non-trigger) collider on the object and its
// children, down to the next rigid body, as its shape. After each physics step a dynamic body's pose is
// written to its transform. Moving the transform by code teleports a dynamic body at the next step,
// keeping its velocity; a kinematic body travels there during the step, pushing what is in the way.
//
// Velocity, forces and teleports are kept here and handed to Bullet at the next step; velocity() reads
// back what the last step produced or what was set since. Bodies never sleep, so a body that code moves
// or that rests under a moving collider always responds.
//
// Fields may change at run time and take effect at the next step. The body's contacts use its own object's
// layer; trigger messages and queries use each collider's.
#include <optional>
#include <utility>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {

class PhysicsWorld;

namespace detail {
struct BodyRecord;
}

// Axes a body may not move or turn along. FreezeRotation is the same as the freezeRotation flag.
enum class RigidbodyConstraints : int {
    None = 0,
    FreezeRotation = 1,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezePosition = 14,
    FreezeAll = 15,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr bool HasFlag(RigidbodyConstraints set, RigidbodyConstraints flag) {
    return (static_cast<int>(set) & static_cast<int>(flag)) == static_cast<int>(flag);
}

enum class ForceMode {
    Force,          // newtons, over the next step
    Acceleration,   // m/s², over the next step, whatever the mass
    Impulse,        // N·s, at once at the next step
    VelocityChange  // m/s, at once at the next step, whatever the mass
};

class Rigidbody : public Component {
public:
    ~Rigidbody() override;

    float mass = 1.0f;          // kg; must be positive
    float drag = 0.0f;          // linear damping per second: each step velocity /= 1 + drag × dt
    float angularDrag = 0.05f;  // the same for spin
    bool useGravity = true;     // feel Physics::gravity
    bool isKinematic = false;  // moved only by code (transform or MovePosition); pushes others, feels nothing
    bool freezeRotation = false;  // never turned by contacts (the player's capsule)
    RigidbodyConstraints constraints = RigidbodyConstraints::None;

    Vector3 velocity() const { return _velocity; }
    void SetVelocity(const Vector3& v);
    Vector3 angularVelocity() const { return _angularVelocity; }  // radians per second
    void SetAngularVelocity(const Vector3& w);

    // The object's pose as the body will have it at the next step: a pending teleport, else the transform's.
    Vector3 position() const;
    Quaternion rotation() const;
    // Teleport at the next step: the object goes there with its velocity kept; no sweep in between.
    void SetPosition(const Vector3& p);
    void SetRotation(const Quaternion& q);
    // A kinematic body travels there during the next step, pushing dynamic bodies on the way; for a
    // dynamic body this is SetPosition / SetRotation.
    void MovePosition(const Vector3& p);
    void MoveRotation(const Quaternion& q);
    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);

    bool rotationFrozen() const {
        return freezeRotation || HasFlag(constraints, RigidbodyConstraints::FreezeRotation);
    }

    void OnEnable() override;
    void OnDisable() override;

    template <class R>
    static void Reflect(R& r) {
        r.Field("mass", &Rigidbody::mass);
        r.Field("drag", &Rigidbody::drag);
        r.Field("angularDrag", &Rigidbody::angularDrag);
        r.Field("useGravity", &Rigidbody::useGravity);
        r.Field("isKinematic", &Rigidbody::isKinematic);
        r.Field("freezeRotation", &Rigidbody::freezeRotation);
        r.Field("constraints", &Rigidbody::constraints);
    }

private:
    friend class PhysicsWorld;
    PhysicsWorld* _world = nullptr;
    detail::BodyRecord* _record = nullptr;
    Vector3 _velocity{0.0f};
    Vector3 _angularVelocity{0.0f};
    bool _velocityChanged = false;  // set by code since the last step
    std::optional<Vector3> _pendingPosition;
    std::optional<Quaternion> _pendingRotation;
    bool _pendingIsMove = false;  // kinematic travel rather than a teleport
    // Pushes gathered for the next step, by kind, so the mass then in force applies.
    Vector3 _force{0.0f};           // N
    Vector3 _acceleration{0.0f};    // m/s²
    Vector3 _impulse{0.0f};         // N·s
    Vector3 _velocityChange{0.0f};  // m/s
};

template <typename E>
struct EnumNames;

template <>
struct EnumNames<RigidbodyConstraints> {
    static constexpr std::pair<const char*, RigidbodyConstraints> values[] = {
        {"None", RigidbodyConstraints::None},
        {"FreezeRotation", RigidbodyConstraints::FreezeRotation},
        {"FreezePositionX", RigidbodyConstraints::FreezePositionX},
        {"FreezePositionY", RigidbodyConstraints::FreezePositionY},
        {"FreezePositionZ", RigidbodyConstraints::FreezePositionZ},
        {"FreezePosition", RigidbodyConstraints::FreezePosition},
        {"FreezeAll", RigidbodyConstraints::FreezeAll},
    };
};

}  // namespace engine
