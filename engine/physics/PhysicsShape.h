#pragma once
// A collider's shape placed in the world (an oriented box, a sphere or a capsule) and the exact tests that
// queries and trigger volumes run on it. Bullet's own casts stop within about a millimetre of the surface
// and give sphere normals a few degrees off; for three primitives the closed forms are cheap and exact to
// float precision, so queries use these while Bullet keeps the simulation.
#include "engine/core/Math.h"

namespace engine {

enum class ShapeKind : int { Box = 0, Sphere = 1, Capsule = 2 };

// A collider's shape in its transform's frame with the transform's scale applied: the centre offset, the
// box's half extents, or the radius and the half length of a capsule's core segment along `axis`
// (0 x, 1 y, 2 z). A sphere, and a capsule no taller than its width, has halfLength 0.
struct LocalShape {
    ShapeKind kind = ShapeKind::Box;
    Vector3 centre{0.0f};
    Vector3 halfExtents{0.5f};
    float radius = 0.5f;
    float halfLength = 0.0f;
    int axis = 1;
    bool operator==(const LocalShape&) const = default;
};

struct ShapeHit {
    float distance = 0;
    Vector3 point{0.0f};   // on the shape's surface
    Vector3 normal{0.0f};  // the surface's outward normal there
};

class PhysicsShape {
public:
    PhysicsShape() = default;
    PhysicsShape(const LocalShape& local, const Vector3& position, const Quaternion& rotation);
    static PhysicsShape Sphere(const Vector3& centre, float radius);
    // A capsule given by its core segment: the shape of CheckCapsule.
    static PhysicsShape Capsule(const Vector3& a, const Vector3& b, float radius);

    ShapeKind kind() const { return _kind; }
    const Vector3& centre() const { return _centre; }
    const Quaternion& rotation() const { return _rotation; }
    const Vector3& halfExtents() const { return _half; }
    float radius() const { return _radius; }
    // Ends of the core segment (sphere and capsule; equal for a sphere).
    const Vector3& segmentA() const { return _a; }
    const Vector3& segmentB() const { return _b; }
    void GetBounds(Vector3& min, Vector3& max) const;

    // The first point where a ray from origin along a unit direction enters the shape, within maxDistance.
    // A ray that starts inside does not hit.
    bool Raycast(const Vector3& origin, const Vector3& dir, float maxDistance, ShapeHit& hit) const;
    // A sphere of the given radius swept from origin along a unit direction: where its centre is when it
    // first touches the shape. A sphere that starts overlapping the shape does not hit it.
    bool SphereCast(const Vector3& origin, float radius, const Vector3& dir, float maxDistance,
                    ShapeHit& hit) const;
    // Distance from a point or a segment to the shape (0 when it touches or is inside).
    float Distance(const Vector3& p) const;
    float DistanceToSegment(const Vector3& a, const Vector3& b) const;
    // The two solids share a point (touching counts).
    bool Overlaps(const PhysicsShape& other) const;
    // The point of the shape nearest to p; p itself when it is inside.
    Vector3 ClosestPoint(const Vector3& p) const;

private:
    Vector3 ToLocal(const Vector3& p) const;
    Vector3 ToWorldDir(const Vector3& d) const;

    ShapeKind _kind = ShapeKind::Sphere;
    Vector3 _centre{0.0f};
    Quaternion _rotation{1, 0, 0, 0};
    Vector3 _axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // the box's local axes in world space
    Vector3 _half{0.0f};
    float _radius = 0.0f;
    Vector3 _a{0.0f}, _b{0.0f};
};

}  // namespace engine
