#include "engine/physics/PhysicsShape.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace engine {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kTiny = 1e-12f;

float Dot(const Vector3& a, const Vector3& b) {
    return glm::dot(a, b);
}

Vector3 Unit(const Vector3& v, const Vector3& fallback) {
    float l2 = Dot(v, v);
    return l2 > kTiny ? v / std::sqrt(l2) : fallback;
}

Vector3 ClosestOnSegment(const Vector3& p, const Vector3& a, const Vector3& b) {
    Vector3 ab = b - a;
    float f = Dot(ab, ab);
    if (f <= kTiny) return a;
    float t = std::clamp(Dot(p - a, ab) / f, 0.0f, 1.0f);
    return a + ab * t;
}

float SqDistPointSegment(const Vector3& p, const Vector3& a, const Vector3& b) {
    Vector3 v = p - ClosestOnSegment(p, a, b);
    return Dot(v, v);
}

// Closest points of two segments; returns the squared distance between them.
float SqDistSegmentSegment(const Vector3& p1, const Vector3& q1, const Vector3& p2, const Vector3& q2) {
    Vector3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    float a = Dot(d1, d1), e = Dot(d2, d2), f = Dot(d2, r);
    float s = 0, t = 0;
    if (a <= kTiny && e <= kTiny) {
        // both points
    } else if (a <= kTiny) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        float c = Dot(d1, r);
        if (e <= kTiny) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            float b = Dot(d1, d2);
            float denom = a * e - b * b;
            // Parallel segments: any s works; 0 is as good as another.
            s = denom > 1e-9f * a * e ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            if (t < 0) {
                t = 0;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1) {
                t = 1;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    Vector3 v = (p1 + d1 * s) - (p2 + d2 * t);
    return Dot(v, v);
}

float SqDistPointBox(const Vector3& p, const Vector3& h) {
    float s = 0;
    for (int i = 0; i < 3; ++i) {
        if (p[i] < -h[i]) {
            s += (p[i] + h[i]) * (p[i] + h[i]);
        } else if (p[i] > h[i]) {
            s += (p[i] - h[i]) * (p[i] - h[i]);
        }
    }
    return s;
}

bool SegmentCrossesBox(const Vector3& a, const Vector3& b, const Vector3& h) {
    Vector3 d = b - a;
    float t0 = 0, t1 = 1;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < kTiny) {
            if (a[i] < -h[i] || a[i] > h[i]) return false;
            continue;
        }
        float inv = 1.0f / d[i];
        float ta = (-h[i] - a[i]) * inv, tb = (h[i] - a[i]) * inv;
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) return false;
    }
    return true;
}

// The squared distance to a box is convex along a segment, so a golden-section search finds its minimum.
float SqDistSegmentBox(const Vector3& a, const Vector3& b, const Vector3& h) {
    if (SegmentCrossesBox(a, b, h)) return 0;
    Vector3 d = b - a;
    auto f = [&](float t) { return SqDistPointBox(a + d * t, h); };
    float best = std::min(f(0), f(1));
    if (Dot(d, d) <= kTiny) return best;
    constexpr float g = 0.61803398875f;
    float lo = 0, hi = 1;
    float x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
    float f1 = f(x1), f2 = f(x2);
    for (int i = 0; i < 60 && hi - lo > 1e-7f; ++i) {
        if (f1 < f2) {
            hi = x2;
            x2 = x1;
            f2 = f1;
            x1 = hi - g * (hi - lo);
            f1 = f(x1);
        } else {
            lo = x1;
            x1 = x2;
            f1 = f2;
            x2 = lo + g * (hi - lo);
            f2 = f(x2);
        }
    }
    return std::min({best, f1, f2});
}

// Ray (origin o, unit direction d) into the box [-h, h] of its own frame, from outside or its surface.
bool RayBox(const Vector3& o, const Vector3& d, const Vector3& h, float maxT, float& t, Vector3& normal) {
    float tNear = -kInf, tFar = kInf, sign = 0;
    int axis = -1;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < kTiny) {
            if (o[i] < -h[i] || o[i] > h[i]) return false;
            continue;
        }
        float inv = 1.0f / d[i];
        float t1 = (-h[i] - o[i]) * inv, t2 = (h[i] - o[i]) * inv;
        float s = -1.0f;  // entering through the face at -h
        if (t1 > t2) {
            std::swap(t1, t2);
            s = 1.0f;
        }
        if (t1 > tNear) {
            tNear = t1;
            axis = i;
            sign = s;
        }
        tFar = std::min(tFar, t2);
        if (tNear > tFar) return false;
    }
    if (axis < 0 || tNear < 0 || tNear > maxT) return false;  // starts inside, or too far
    t = tNear;
    normal = Vector3(0.0f);
    normal[axis] = sign;
    return true;
}

// Entry of a ray into a sphere, improving `best` (the nearest entry found so far).
bool RaySphere(const Vector3& o, const Vector3& d, const Vector3& c, float r, float& best, Vector3& normal) {
    Vector3 m = o - c;
    float b = Dot(m, d), cc = Dot(m, m) - r * r;
    if (cc < 0 || b >= 0) return false;  // inside, or not moving towards it
    float disc = b * b - cc;
    if (disc < 0) return false;
    float t = cc / (-b + std::sqrt(disc));  // the stable root
    if (t >= best) return false;
    best = t;
    normal = Unit(m + d * t, -d);
    return true;
}

// Entry of a ray into the capsule around segment a-b (a sphere when a == b); none when it starts inside.
// The capsule is the union of a cylinder and two balls, so its entry is the nearest of theirs.
bool RayCapsule(const Vector3& o, const Vector3& d, const Vector3& a, const Vector3& b, float r, float maxT,
                float& t, Vector3& normal) {
    if (SqDistPointSegment(o, a, b) < r * r) return false;
    float best = kInf;
    Vector3 ab = b - a;
    float l2 = Dot(ab, ab);
    if (l2 > kTiny) {
        float len = std::sqrt(l2);
        Vector3 u = ab / len;
        Vector3 m = o - a;
        float md = Dot(m, u), dd = Dot(d, u);
        Vector3 mp = m - u * md, dp = d - u * dd;
        float qa = Dot(dp, dp), qb = Dot(mp, dp), qc = Dot(mp, mp) - r * r;
        if (qa > kTiny && qc >= 0 && qb < 0) {
            float disc = qb * qb - qa * qc;
            if (disc >= 0) {
                float tc = qc / (-qb + std::sqrt(disc));
                float s = md + tc * dd;
                if (s >= 0 && s <= len) {
                    best = tc;
                    normal = Unit(mp + dp * tc, -d);
                }
            }
        }
    }
    RaySphere(o, d, a, r, best, normal);
    if (l2 > kTiny) RaySphere(o, d, b, r, best, normal);
    if (best > maxT) return false;
    t = best;
    return true;
}

// A swept sphere that only brushes a surface, moving along it rather than into it (the player's own capsule
// resting against a wall, cast downwards), is not stopped by it: such a touch is no hit. The bound lets a
// sphere clip an edge by at most r * 5e-5.
constexpr float kGraze = 1e-2f;
bool Grazes(const Vector3& normal, const Vector3& d) {
    return Dot(normal, d) > -kGraze;
}

// A sphere of radius r swept against the box [-h, h]: a ray against the box rounded by r, which is the
// union of three boxes each grown by r along one axis and twelve capsules along the edges.
bool SphereCastBox(const Vector3& o, const Vector3& d, const Vector3& h, float r, float maxT, float& t,
                   Vector3& normal) {
    // The box grown by r on every axis holds the rounded box. From outside it, a ray that misses it
    // misses, and one that enters it through the flat part of a face has found its hit.
    Vector3 grown = h + Vector3(r);
    if (std::fabs(o.x) > grown.x || std::fabs(o.y) > grown.y || std::fabs(o.z) > grown.z) {
        float tg;
        Vector3 ng;
        if (!RayBox(o, d, grown, maxT, tg, ng)) return false;
        Vector3 p = o + d * tg;
        int outside = (std::fabs(p.x) > h.x) + (std::fabs(p.y) > h.y) + (std::fabs(p.z) > h.z);
        if (outside <= 1) {
            t = tg;
            normal = ng;
            return true;
        }
    }
    float best = kInf;
    for (int i = 0; i < 3; ++i) {
        Vector3 grown = h;
        grown[i] += r;
        float ti;
        Vector3 ni;
        // Only the two faces this box was grown out to belong to the rounded box. Its others lie inside
        // it, behind an edge capsule: a sphere a hair into a side face would otherwise land on the top.
        if (RayBox(o, d, grown, maxT, ti, ni) && ti < best && ni[i] != 0.0f) {
            best = ti;
            normal = ni;
        }
    }
    if (r > 0) {
        for (int i = 0; i < 3; ++i) {
            int j = (i + 1) % 3, k = (i + 2) % 3;
            for (float sj : {-1.0f, 1.0f}) {
                for (float sk : {-1.0f, 1.0f}) {
                    Vector3 p0, p1;
                    p0[i] = -h[i];
                    p1[i] = h[i];
                    p0[j] = p1[j] = sj * h[j];
                    p0[k] = p1[k] = sk * h[k];
                    float ti;
                    Vector3 ni;
                    if (RayCapsule(o, d, p0, p1, r, maxT, ti, ni) && ti < best && !Grazes(ni, d)) {
                        best = ti;
                        normal = ni;
                    }
                }
            }
        }
    }
    if (best > maxT) return false;
    t = best;
    return true;
}

bool BoxesOverlap(const Vector3* axA, const Vector3& hA, const Vector3& cA, const Vector3* axB,
                  const Vector3& hB, const Vector3& cB) {
    float R[3][3], absR[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            R[i][j] = Dot(axA[i], axB[j]);
            // The epsilon keeps near-parallel edge pairs from producing a null cross-product axis.
            absR[i][j] = std::fabs(R[i][j]) + 1e-6f;
        }
    }
    Vector3 tw = cB - cA;
    float t[3] = {Dot(tw, axA[0]), Dot(tw, axA[1]), Dot(tw, axA[2])};
    for (int i = 0; i < 3; ++i) {
        float rb = hB[0] * absR[i][0] + hB[1] * absR[i][1] + hB[2] * absR[i][2];
        if (std::fabs(t[i]) > hA[i] + rb) return false;
    }
    for (int j = 0; j < 3; ++j) {
        float ra = hA[0] * absR[0][j] + hA[1] * absR[1][j] + hA[2] * absR[2][j];
        if (std::fabs(t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j]) > ra + hB[j]) return false;
    }
    for (int i = 0; i < 3; ++i) {
        int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            float ra = hA[i1] * absR[i2][j] + hA[i2] * absR[i1][j];
            float rb = hB[j1] * absR[i][j2] + hB[j2] * absR[i][j1];
            if (std::fabs(t[i2] * R[i1][j] - t[i1] * R[i2][j]) > ra + rb) return false;
        }
    }
    return true;
}

}  // namespace

PhysicsShape::PhysicsShape(const LocalShape& local, const Vector3& position, const Quaternion& rotation)
    : _kind(local.kind), _rotation(rotation) {
    _centre = position + rotation * local.centre;
    for (int i = 0; i < 3; ++i) {
        Vector3 e(0.0f);
        e[i] = 1.0f;
        _axes[i] = rotation * e;
    }
    if (_kind == ShapeKind::Box) {
        _half = local.halfExtents;
        _a = _b = _centre;
        return;
    }
    _radius = local.radius;
    float hl = _kind == ShapeKind::Capsule ? local.halfLength : 0.0f;
    int axis = std::clamp(local.axis, 0, 2);
    _a = _centre - _axes[axis] * hl;
    _b = _centre + _axes[axis] * hl;
}

PhysicsShape PhysicsShape::Sphere(const Vector3& centre, float radius) {
    PhysicsShape s;
    s._kind = ShapeKind::Sphere;
    s._centre = s._a = s._b = centre;
    s._radius = radius;
    return s;
}

PhysicsShape PhysicsShape::Capsule(const Vector3& a, const Vector3& b, float radius) {
    PhysicsShape s;
    s._kind = ShapeKind::Capsule;
    s._centre = (a + b) * 0.5f;
    s._a = a;
    s._b = b;
    s._radius = radius;
    return s;
}

Vector3 PhysicsShape::ToLocal(const Vector3& p) const {
    Vector3 v = p - _centre;
    return Vector3(Dot(v, _axes[0]), Dot(v, _axes[1]), Dot(v, _axes[2]));
}

Vector3 PhysicsShape::ToWorldDir(const Vector3& d) const {
    return _axes[0] * d.x + _axes[1] * d.y + _axes[2] * d.z;
}

void PhysicsShape::GetBounds(Vector3& min, Vector3& max) const {
    if (_kind == ShapeKind::Box) {
        Vector3 e(0.0f);
        for (int i = 0; i < 3; ++i)
            e[i] = std::fabs(_axes[0][i]) * _half.x + std::fabs(_axes[1][i]) * _half.y +
                   std::fabs(_axes[2][i]) * _half.z;
        min = _centre - e;
        max = _centre + e;
        return;
    }
    min = glm::min(_a, _b) - Vector3(_radius);
    max = glm::max(_a, _b) + Vector3(_radius);
}

bool PhysicsShape::Raycast(const Vector3& origin, const Vector3& dir, float maxDistance,
                           ShapeHit& hit) const {
    float t;
    Vector3 n;
    if (_kind == ShapeKind::Box) {
        Vector3 o = ToLocal(origin);
        Vector3 d(Dot(dir, _axes[0]), Dot(dir, _axes[1]), Dot(dir, _axes[2]));
        if (!RayBox(o, d, _half, maxDistance, t, n)) return false;
        n = ToWorldDir(n);
    } else if (!RayCapsule(origin, dir, _a, _b, _radius, maxDistance, t, n)) {
        return false;
    }
    hit.distance = t;
    hit.point = origin + dir * t;
    hit.normal = n;
    return true;
}

bool PhysicsShape::SphereCast(const Vector3& origin, float radius, const Vector3& dir, float maxDistance,
                              ShapeHit& hit) const {
    float t;
    Vector3 n;
    if (_kind == ShapeKind::Box) {
        Vector3 o = ToLocal(origin);
        if (SqDistPointBox(o, _half) < radius * radius) return false;
        Vector3 d(Dot(dir, _axes[0]), Dot(dir, _axes[1]), Dot(dir, _axes[2]));
        if (!SphereCastBox(o, d, _half, radius, maxDistance, t, n)) return false;
        n = ToWorldDir(n);
    } else if (!RayCapsule(origin, dir, _a, _b, _radius + radius, maxDistance, t, n) || Grazes(n, dir)) {
        return false;
    }
    hit.distance = t;
    hit.normal = n;
    hit.point = origin + dir * t - n * radius;
    return true;
}

float PhysicsShape::Distance(const Vector3& p) const {
    return DistanceToSegment(p, p);
}

float PhysicsShape::DistanceToSegment(const Vector3& a, const Vector3& b) const {
    if (_kind == ShapeKind::Box) return std::sqrt(SqDistSegmentBox(ToLocal(a), ToLocal(b), _half));
    return std::max(0.0f, std::sqrt(SqDistSegmentSegment(a, b, _a, _b)) - _radius);
}

bool PhysicsShape::Overlaps(const PhysicsShape& other) const {
    if (_kind == ShapeKind::Box && other._kind == ShapeKind::Box)
        return BoxesOverlap(_axes, _half, _centre, other._axes, other._half, other._centre);
    if (_kind == ShapeKind::Box) return DistanceToSegment(other._a, other._b) <= other._radius;
    if (other._kind == ShapeKind::Box) return other.DistanceToSegment(_a, _b) <= _radius;
    float r = _radius + other._radius;
    return SqDistSegmentSegment(_a, _b, other._a, other._b) <= r * r;
}

Vector3 PhysicsShape::ClosestPoint(const Vector3& p) const {
    if (_kind == ShapeKind::Box) {
        Vector3 q = glm::clamp(ToLocal(p), -_half, _half);
        return _centre + ToWorldDir(q);
    }
    Vector3 q = ClosestOnSegment(p, _a, _b);
    Vector3 v = p - q;
    float l2 = Dot(v, v);
    if (l2 <= _radius * _radius) return p;
    return q + v * (_radius / std::sqrt(l2));
}

}  // namespace engine
