/*
 * Turns JSON descriptions of four kinds of shape (a turned profile, a swept tube, blended
 * ellipsoids, a height grid) into indexed triangle meshes at several levels of detail, each with
 * an error in model units. Parse checks the JSON and throws ContentError, so the builders rely on
 * its limits instead of checking again. Shapes::Find stores a parsed description and its bounds in
 * one process-wide table, keyed by content root and name. The meshes of all levels are built
 * together on the first request for a mesh or a detail level, and DetailLevel then weighs their
 * errors against a tolerance in pixels. The table takes no lock, so its callers must not overlap.
 */
#include "engine/render/Shapes.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <unordered_map>
#include <vector>

#include "engine/assets/ContentError.h"
#include "engine/assets/Resources.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

constexpr float kPi = math::kPi;
// Indices are 16 bits wide; this many vertices are numbered 0 to 65534.
constexpr size_t kMaxVertices = 65535;

using Rgba = std::array<uint8_t, 4>;
constexpr Rgba kWhite = {255, 255, 255, 255};

// Per level, finest first: steps per span of a smooth curve, and how much of the authored count of
// segments around (or blob cells across) a level keeps.
constexpr std::array<int, kDetailLevels> kSpanSteps = {8, 4, 2, 1};
// An authored count of 24 becomes 24, 16, 11 and 7 over the four levels, after rounding in Around.
constexpr std::array<float, kDetailLevels> kAroundShare = {1.0f, 0.65f, 0.45f, 0.3f};
// Rings between the pole and the rim of a tube's round end, per level.
constexpr std::array<int, kDetailLevels> kCapSteps = {4, 3, 2, 1};

// The greatest gap between an arc of radius r and its chord, found at the arc's middle. For r = 1
// and 24 segments the angle is 15 degrees, so the gap is 1 - cos(7.5 degrees), about 0.0086.
float ChordError(float r, float angle) {
    return r * (1.0f - std::cos(angle * 0.5f));
}

// Scales a count for a level but not below `least`, unless the author asked for fewer. With least
// = 4, 10 sides at level 3 round to 3 and are raised to 4, while an authored 3 stays 3 at each
// level.
int Around(int authored, int level, int least) {
    const int n = static_cast<int>(std::lround(static_cast<float>(authored) * kAroundShare[level]));
    return std::max(std::min(least, authored), n);
}

// Blends channel by channel, alpha included. t must lie in 0..1, or the rounded result may not fit
// a byte.
Rgba Mix(const Rgba& a, const Rgba& b, float t) {
    Rgba out;
    for (size_t i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(std::lround(a[i] + (static_cast<float>(b[i]) - a[i]) * t));
    return out;
}

// ---- The descriptions, checked field by field ----

struct Lathe {
    std::vector<Vector2> profile;  // (radius, y)
    int segments = 24;
    bool smooth = true;
    // Stretches the circle along x and z. The normals are divided by these values, so neither may
    // be zero.
    Vector2 scale{1.0f};
    // Either empty, which means white, or exactly one per profile point.
    std::vector<Rgba> colors;
};
struct Tube {
    std::vector<Vector4> points;  // (x, y, z, radius)
    int sides = 10;
    bool caps = true;
};
struct Blob {
    struct Part {
        Vector3 centre, radii;
    };
    std::vector<Part> parts;
    // How far apart two distances may be and still melt together; 0 gives a plain union with
    // creases.
    float blend = 0.15f;
    // Cells along the longest side of the bounds at the finest level.
    int resolution = 28;
    std::vector<Rgba> colors;
};
struct Grid {
    Vector2 size{1.0f};
    int nx = 1, nz = 1;
    // One height per vertex, x running fastest, so vertex (ix, iz) is at iz * (nx + 1) + ix. Empty
    // means flat at 0.
    std::vector<float> heights;
    std::vector<Rgba> colors;
};
enum class Kind { Lathe, Tube, Blob, Grid };
// Only the member that `kind` names is filled in by Parse; the others keep their defaults and must
// not be read.
struct Desc {
    Kind kind = Kind::Lathe;
    Lathe lathe;
    Tube tube;
    Blob blob;
    Grid grid;
};

// Typed reads of JSON values. Each takes the value's slash-separated path, so that a ContentError
// points at the exact element, such as "/profile/3/0".
class Reader {
public:
    explicit Reader(const std::string& file) : _file(file) {}
    // Being noreturn lets Colour end in a call to this without a return value after it.
    [[noreturn]] void Fail(const std::string& path, const std::string& what) const {
        throw ContentError(_file, path, what);
    }

    float Number(const Json& j, const std::string& path) const {
        if (!j.is_number()) Fail(path, "expected a number");
        // Checked as a double before narrowing, so a value too large for a float is refused and
        // never turns into infinity.
        const double d = j.get<double>();
        if (!std::isfinite(d) || std::fabs(d) > 1e6) Fail(path, "expected a finite number of sensible size");
        return static_cast<float>(d);
    }
    int Int(const Json& j, const std::string& path, int lo, int hi) const {
        // A number written as 3.0 is refused here, as JSON stores it as floating point.
        if (!j.is_number_integer())
            Fail(path, "expected a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
        // Read as 64 bits so the range check sees the real value: 4294967299 is refused, where a
        // 32-bit read could wrap it to 3.
        const auto v = j.get<int64_t>();
        if (v < lo || v > hi)
            Fail(path, "expected a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
        return static_cast<int>(v);
    }
    bool Bool(const Json& j, const std::string& path) const {
        if (!j.is_boolean()) Fail(path, "expected true or false");
        return j.get<bool>();
    }
    // An array of exactly n numbers.
    std::vector<float> Numbers(const Json& j, const std::string& path, size_t n, const char* what) const {
        if (!j.is_array() || j.size() != n) Fail(path, std::string("expected ") + what);
        std::vector<float> out;
        for (size_t i = 0; i < n; ++i) out.push_back(Number(j[i], path + "/" + std::to_string(i)));
        return out;
    }
    // Checks the list and its least length only; the caller checks the elements. The result refers
    // into j, so it lives only as long as j does.
    const Json& Array(const Json& j, const std::string& path, size_t least, const char* what) const {
        if (!j.is_array() || j.size() < least) Fail(path, std::string("expected ") + what);
        return j;
    }
    // "#rrggbb", "rrggbb", with or without an alpha pair.
    Rgba Colour(const Json& j, const std::string& path) const {
        if (j.is_string()) {
            std::string s = j.get<std::string>();
            // The '#' is taken off and put back below so that both spellings meet the same length
            // test, which lets through 6 or 8 digits and no short forms.
            if (!s.empty() && s[0] == '#') s.erase(0, 1);
            Color c;
            if ((s.size() == 6 || s.size() == 8) && ParseHexColor("#" + s, c))
                return {static_cast<uint8_t>(std::lround(c.r * 255)),
                        static_cast<uint8_t>(std::lround(c.g * 255)),
                        static_cast<uint8_t>(std::lround(c.b * 255)),
                        static_cast<uint8_t>(std::lround(c.a * 255))};
        }
        Fail(path, "expected a colour \"#rrggbb\" or \"rrggbbaa\"");
    }
    std::vector<Rgba> Colours(const Json& j, const std::string& path, size_t n,
                              const std::string& what) const {
        if (!j.is_array() || j.size() != n)
            Fail(path, "expected " + std::to_string(n) + " colours, " + what + " (found " +
                           (j.is_array() ? std::to_string(j.size()) : std::string("no list")) + ")");
        std::vector<Rgba> out;
        for (size_t i = 0; i < n; ++i) out.push_back(Colour(j[i], path + "/" + std::to_string(i)));
        return out;
    }
    // Refuses a field the kind does not have: a misspelt one would otherwise be silently ignored.
    void OnlyFields(const Json& j, std::initializer_list<const char*> known) const {
        // Iterates by key, so j must already be known to be an object; Parse checks that first.
        for (auto it = j.begin(); it != j.end(); ++it) {
            bool ok = false;
            for (const char* k : known) ok = ok || it.key() == k;
            if (!ok) Fail("/" + it.key(), "unknown field of a shape of this kind");
        }
    }

private:
    // A reference, not a copy: the string passed in must outlive the Reader.
    const std::string& _file;
};

// Gives a complete description or throws; optional fields that are absent keep the defaults of
// their struct. The builders depend on what is enforced here: two or more points, radii and scales
// they can divide by, and lists of matching length.
Desc Parse(const Json& j, const std::string& file) {
    Reader in(file);
    if (!j.is_object()) in.Fail("", "expected an object with a \"kind\"");
    if (!j.contains("kind") || !j["kind"].is_string())
        in.Fail("/kind", "expected one of \"lathe\", \"tube\", \"blob\", \"grid\"");
    const std::string kind = j["kind"].get<std::string>();
    Desc d;
    if (kind == "lathe") {
        d.kind = Kind::Lathe;
        in.OnlyFields(j, {"kind", "profile", "segments", "smooth", "scale", "colors"});
        if (!j.contains("profile")) in.Fail("/profile", "missing: at least 2 points [radius, y]");
        const Json& p = in.Array(j["profile"], "/profile", 2, "at least 2 points [radius, y]");
        for (size_t i = 0; i < p.size(); ++i) {
            const std::string path = "/profile/" + std::to_string(i);
            auto v = in.Numbers(p[i], path, 2, "a point [radius, y]");
            // Zero is allowed and meaningful: an end of radius 0 lies on the axis and closes to a
            // pole without a lid.
            if (v[0] < 0) in.Fail(path + "/0", "a radius cannot be negative");
            d.lathe.profile.push_back({v[0], v[1]});
        }
        if (j.contains("segments")) d.lathe.segments = in.Int(j["segments"], "/segments", 3, 256);
        if (j.contains("smooth")) d.lathe.smooth = in.Bool(j["smooth"], "/smooth");
        if (j.contains("scale")) {
            auto s = in.Numbers(j["scale"], "/scale", 2, "[sx, sz]");
            for (size_t i = 0; i < 2; ++i)
                if (!(s[i] > 0)) in.Fail("/scale/" + std::to_string(i), "expected a positive number");
            d.lathe.scale = {s[0], s[1]};
        }
        if (j.contains("colors"))
            d.lathe.colors = in.Colours(j["colors"], "/colors", p.size(), "one per profile point");
    } else if (kind == "tube") {
        d.kind = Kind::Tube;
        in.OnlyFields(j, {"kind", "points", "sides", "caps"});
        if (!j.contains("points")) in.Fail("/points", "missing: at least 2 points [x, y, z, radius]");
        const Json& p = in.Array(j["points"], "/points", 2, "at least 2 points [x, y, z, radius]");
        for (size_t i = 0; i < p.size(); ++i) {
            const std::string path = "/points/" + std::to_string(i);
            auto v = in.Numbers(p[i], path, 4, "a point [x, y, z, radius]");
            if (!(v[3] > 0)) in.Fail(path + "/3", "expected a positive radius");
            d.tube.points.push_back({v[0], v[1], v[2], v[3]});
        }
        // Neighbouring points may coincide, as TubeFrames then reuses the last direction, but a
        // path of no length at all has no direction to sweep along. Two equal points followed by
        // one a unit away have length 1 and pass.
        float length = 0;
        for (size_t i = 1; i < d.tube.points.size(); ++i)
            length += glm::length(Vector3(d.tube.points[i]) - Vector3(d.tube.points[i - 1]));
        if (!(length > 1e-5f)) in.Fail("/points", "the points all stand in one place");
        if (j.contains("sides")) d.tube.sides = in.Int(j["sides"], "/sides", 3, 64);
        if (j.contains("caps")) d.tube.caps = in.Bool(j["caps"], "/caps");
    } else if (kind == "blob") {
        d.kind = Kind::Blob;
        in.OnlyFields(j, {"kind", "parts", "blend", "resolution", "colors"});
        if (!j.contains("parts")) in.Fail("/parts", "missing: at least 1 ellipsoid [x, y, z, rx, ry, rz]");
        const Json& p = in.Array(j["parts"], "/parts", 1, "at least 1 ellipsoid [x, y, z, rx, ry, rz]");
        for (size_t i = 0; i < p.size(); ++i) {
            const std::string path = "/parts/" + std::to_string(i);
            auto v = in.Numbers(p[i], path, 6, "an ellipsoid [x, y, z, rx, ry, rz]");
            // EllipsoidDistance divides by the radii and by their squares, so tiny ones are
            // refused along with zero and negative ones.
            for (size_t k = 3; k < 6; ++k)
                if (!(v[k] > 1e-4f)) in.Fail(path + "/" + std::to_string(k), "expected a positive radius");
            d.blob.parts.push_back({{v[0], v[1], v[2]}, {v[3], v[4], v[5]}});
        }
        if (j.contains("blend")) {
            d.blob.blend = in.Number(j["blend"], "/blend");
            if (d.blob.blend < 0) in.Fail("/blend", "cannot be negative");
        }
        if (j.contains("resolution")) d.blob.resolution = in.Int(j["resolution"], "/resolution", 4, 128);
        if (j.contains("colors"))
            d.blob.colors = in.Colours(j["colors"], "/colors", p.size(), "one per part");
    } else if (kind == "grid") {
        d.kind = Kind::Grid;
        in.OnlyFields(j, {"kind", "size", "cells", "heights", "colors"});
        if (!j.contains("size")) in.Fail("/size", "missing: [width, depth]");
        auto s = in.Numbers(j["size"], "/size", 2, "[width, depth]");
        for (size_t i = 0; i < 2; ++i)
            if (!(s[i] > 0)) in.Fail("/size/" + std::to_string(i), "expected a positive number");
        d.grid.size = {s[0], s[1]};
        if (!j.contains("cells")) in.Fail("/cells", "missing: [nx, nz]");
        const Json& c = j["cells"];
        if (!c.is_array() || c.size() != 2) in.Fail("/cells", "expected [nx, nz]");
        d.grid.nx = in.Int(c[0], "/cells/0", 1, 4096);
        d.grid.nz = in.Int(c[1], "/cells/1", 1, 4096);
        // Widened before multiplying, with each side capped at 4096 cells. 254 by 256 cells make
        // 255 * 257 = 65535 vertices and just fit; 255 by 255 make 65536 and are refused.
        const size_t n = static_cast<size_t>(d.grid.nx + 1) * static_cast<size_t>(d.grid.nz + 1);
        if (n > kMaxVertices)
            in.Fail("/cells", "(nx + 1) * (nz + 1) = " + std::to_string(n) + " vertices; at most 65535");
        if (j.contains("heights")) {
            const Json& h = j["heights"];
            if (!h.is_array() || h.size() != n)
                in.Fail("/heights", "expected " + std::to_string(n) + " numbers, (nx + 1) * (nz + 1)");
            for (size_t i = 0; i < n; ++i)
                d.grid.heights.push_back(in.Number(h[i], "/heights/" + std::to_string(i)));
        }
        if (j.contains("colors"))
            d.grid.colors = in.Colours(j["colors"], "/colors", n, "one per vertex, (nx + 1) * (nz + 1)");
    } else {
        in.Fail("/kind", "unknown kind \"" + kind + "\" (one of: lathe, tube, blob, grid)");
    }
    return d;
}

// ---- Building ----

class Builder {
public:
    MeshData mesh;

    // Appends a vertex and returns its index. The normal may have any length, and one of no length
    // becomes straight up. The index has 16 bits, so it is unambiguous only while the mesh stays
    // within that range.
    uint16_t Vertex(Vector3 p, Vector3 n, Rgba c = kWhite) {
        const float len = glm::length(n);
        mesh.vertices.push_back({p, len > 1e-12f ? n / len : Vector3(0, 1, 0), c});
        return static_cast<uint16_t>(mesh.vertices.size() - 1);
    }
    // Adds a triangle wound counter-clockwise as seen from the side `outward` points to, swapping
    // two corners when they come the other way. Only the sign of the dot product matters, so
    // `outward` need not be of unit length.
    void Triangle(uint16_t a, uint16_t b, uint16_t c, Vector3 outward) {
        const auto& v = mesh.vertices;
        const Vector3 ab = v[b].position - v[a].position, ac = v[c].position - v[a].position;
        const Vector3 n = glm::cross(ab, ac);
        // A sliver at a pole (its corners in one place, or in a line) is dropped.
        const float longest = std::max({glm::dot(ab, ab), glm::dot(ac, ac), math::SqrMagnitude(ac - ab)});
        // Both sides grow with the square of the triangle's size, so small and large shapes are
        // judged alike. Legs of length 1 at a right angle give 1 against 0.000002 and stay; two
        // equal corners give 0 and go. The negated form also drops NaN.
        if (!(glm::length(n) > 1e-6f * longest)) return;
        if (glm::dot(n, outward) < 0) std::swap(b, c);
        mesh.indices.insert(mesh.indices.end(), {a, b, c});
    }
    // A quad already wound outward, split along the diagonal whose halves best follow the normals.
    void SplitQuad(const int (&q)[4]) {
        // Scores a facet by its unit normal against the sum of its corners' normals: near 3 when
        // they all agree, negative when it faces away, 0 for a facet without area.
        const auto& v = mesh.vertices;
        auto agreement = [&](int a, int b, int c) {
            const Vector3 n = glm::cross(v[b].position - v[a].position, v[c].position - v[a].position);
            const float len = glm::length(n);
            return len > 0 ? glm::dot(n / len, v[a].normal + v[b].normal + v[c].normal) : 0.0f;
        };
        // Each diagonal is as good as its worse half, so one well-placed triangle cannot hide a
        // folded one beside it. A tie goes to the diagonal from corner 0 to corner 2.
        const float first = std::min(agreement(q[0], q[1], q[2]), agreement(q[0], q[2], q[3]));
        const float second = std::min(agreement(q[0], q[1], q[3]), agreement(q[1], q[2], q[3]));
        auto add = [&](int a, int b, int c) {
            mesh.indices.insert(mesh.indices.end(), {static_cast<uint16_t>(a), static_cast<uint16_t>(b),
                                                     static_cast<uint16_t>(c)});
        };
        if (first >= second) {
            add(q[0], q[1], q[2]);
            add(q[0], q[2], q[3]);
        } else {
            add(q[0], q[1], q[3]);
            add(q[1], q[2], q[3]);
        }
    }
    // Each half faces along its corners' average normal.
    void Quad(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
        // The corners go round the quad and the diagonal runs from a to c. Where one edge has
        // shrunk to a point, Triangle drops the empty half and the other still closes the surface.
        const auto& v = mesh.vertices;
        Triangle(a, b, c, v[a].normal + v[b].normal + v[c].normal);
        Triangle(a, c, d, v[a].normal + v[c].normal + v[d].normal);
    }
    // Call last, once all vertices are in: the bounds are taken from the positions present now.
    void Finish(float error) {
        mesh.error = error;
        if (mesh.vertices.empty()) return;
        mesh.bounds.min = mesh.bounds.max = mesh.vertices[0].position;
        for (const auto& v : mesh.vertices) {
            mesh.bounds.min = glm::min(mesh.bounds.min, v.position);
            mesh.bounds.max = glm::max(mesh.bounds.max, v.position);
        }
    }
};

// A Catmull-Rom curve through points, with a made-up point beyond each end.
class Curve {
public:
    // Needs at least two points. `before` and `after` only shape the end spans; the curve does not
    // reach them.
    Curve(std::vector<Vector4> points, Vector4 before, Vector4 after) : _p(std::move(points)) {
        _p.insert(_p.begin(), before);
        _p.push_back(after);
    }
    // Each span uses four stored points: 4 authored points plus the 2 made-up ones are 6, which
    // leaves 3 spans.
    int spans() const { return static_cast<int>(_p.size()) - 3; }
    // u from 0 to spans().
    Vector4 At(float u) const {
        auto [i, t] = Locate(u);
        const Vector4 &p0 = _p[i], &p1 = _p[i + 1], &p2 = _p[i + 2], &p3 = _p[i + 3];
        const float t2 = t * t, t3 = t2 * t;
        // This gives p1 at t = 0 and p2 at t = 1, so the curve passes through each authored point.
        return 0.5f * (2.0f * p1 + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                       (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t3);
    }
    // The derivative by u, not by length. At an authored point it is half the step from its
    // previous to its next neighbour, so closely spaced points give a short vector and callers
    // must normalise it.
    Vector4 Slope(float u) const {
        auto [i, t] = Locate(u);
        const Vector4 &p0 = _p[i], &p1 = _p[i + 1], &p2 = _p[i + 2], &p3 = _p[i + 3];
        return 0.5f * ((p2 - p0) + 2.0f * (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t +
                       3.0f * (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t * t);
    }
    // How far the polyline through `steps` samples per span strays from the curve (an upper bound:
    // each dense point is compared with the point at the same parameter on its chord). `weigh` maps a
    // difference to a distance.
    template <class F>
    float PolylineError(int steps, F weigh) const {
        float worst = 0;
        constexpr int kDense = 12;
        for (int s = 0; s < spans(); ++s)
            for (int k = 0; k < steps; ++k) {
                const float u0 = s + static_cast<float>(k) / steps,
                            u1 = s + static_cast<float>(k + 1) / steps;
                const Vector4 a = At(u0), b = At(u1);
                // The ends are left out because the chord meets the curve there and the difference
                // is zero.
                for (int d = 1; d < kDense; ++d) {
                    const float f = static_cast<float>(d) / kDense;
                    worst = std::max(worst, weigh(At(u0 + (u1 - u0) * f) - (a + (b - a) * f)));
                }
            }
        return worst;
    }

private:
    // Splits u into a span and a position within it. The very end belongs to the last span: with 3
    // spans, u = 3 gives span 2 and t = 1, since a span 3 would read past the stored points.
    std::pair<size_t, float> Locate(float u) const {
        const int last = spans() - 1;
        int i = std::clamp(static_cast<int>(std::floor(u)), 0, last);
        return {static_cast<size_t>(i), std::clamp(u - static_cast<float>(i), 0.0f, 1.0f)};
    }
    std::vector<Vector4> _p;
};

// --- lathe ---

struct RingSample {
    float radius, y;
    Vector2 normal;  // (outward, up)
    Rgba color;
};

// The radius and height travel in x and y; z and w stay zero so the curve class can be shared with
// the tube.
Curve LatheCurve(const Lathe& l) {
    std::vector<Vector4> pts;
    for (const Vector2& p : l.profile) pts.push_back({p.x, p.y, 0, 0});
    // An end on the axis is mirrored across it, so the curve meets the axis square and the pole is round.
    auto ghost = [](const Vector4& end, const Vector4& next) {
        // For an end (0, 1) followed by (0.5, 0.8) the made-up point is (-0.5, 0.8), so the slope
        // at the end is (0.5, 0), level across the axis. An end off the axis is carried on in a
        // straight line instead.
        return end.x <= 0.0f ? Vector4(-next.x, next.y, 0, 0) : 2.0f * end - next;
    };
    const size_t n = pts.size();
    return Curve(pts, ghost(pts[0], pts[1]), ghost(pts[n - 1], pts[n - 2]));
}

Rgba LatheColour(const Lathe& l, float u) {
    if (l.colors.empty()) return kWhite;
    // Stops at the last pair of colours, so at the profile's end the second colour is taken in
    // full rather than reading beyond the list. This needs at least two colours, which Parse
    // guarantees.
    const size_t i = std::min(static_cast<size_t>(std::max(0.0f, std::floor(u))), l.colors.size() - 2);
    return Mix(l.colors[i], l.colors[i + 1], std::clamp(u - static_cast<float>(i), 0.0f, 1.0f));
}

// The slope turned a quarter turn, so the order of the points decides the facing: going up, (0, 1)
// gives (1, 0), away from the axis, and going down gives a normal toward the axis. A cup's inner
// wall therefore faces inward when its profile comes back down.
Vector2 ProfileNormal(Vector2 slope, Vector2 fallback) {
    const Vector2 n(slope.y, -slope.x);
    return glm::length(n) > 1e-8f ? glm::normalize(n) : fallback;
}

// Strips of profile samples: a smooth profile is one strip, a cornered one a strip per segment.
std::vector<std::vector<RingSample>> LatheStrips(const Lathe& l, int steps) {
    std::vector<std::vector<RingSample>> strips;
    if (l.smooth) {
        const Curve c = LatheCurve(l);
        std::vector<RingSample> strip;
        // The last sample is included: 3 spans of 8 steps give 25 rings, neighbouring spans
        // sharing one.
        for (int s = 0; s <= c.spans() * steps; ++s) {
            const float u = static_cast<float>(s) / steps;
            Vector4 p = c.At(u);
            const Vector4 d = c.Slope(u);
            // The authored points exactly, so an end on the axis closes to one point.
            if (s % steps == 0) p = Vector4(l.profile[static_cast<size_t>(s / steps)], 0, 0);
            // Between authored points the curve can swing across the axis. A negative radius would
            // put the ring's points on the opposite side, so it is held at zero.
            strip.push_back({std::max(0.0f, p.x), p.y, ProfileNormal({d.x, d.y}, {1, 0}), LatheColour(l, u)});
        }
        strips.push_back(std::move(strip));
        return strips;
    }
    // Each inner point appears in two strips with two different normals, which is what keeps its
    // edge sharp in the shading.
    for (size_t i = 0; i + 1 < l.profile.size(); ++i) {
        const Vector2 a = l.profile[i], b = l.profile[i + 1];
        const Vector2 n = ProfileNormal(b - a, {1, 0});
        const Rgba ca = l.colors.empty() ? kWhite : l.colors[i],
                   cb = l.colors.empty() ? kWhite : l.colors[i + 1];
        strips.push_back({{a.x, a.y, n, ca}, {b.x, b.y, n, cb}});
    }
    return strips;
}

// Turns each strip into rings about the y axis, joins neighbouring rings with quads, then closes
// open ends with lids. A ring has one vertex more than it has segments, the last standing on the
// first, so the quads need no wrap-around.
MeshData BuildLathe(const Lathe& l, int level) {
    const int segments = Around(l.segments, level, 5);
    const int steps = l.smooth ? kSpanSteps[static_cast<size_t>(level)] : 1;
    const auto strips = LatheStrips(l, steps);
    Builder b;
    auto place = [&](float r, float y, float angle) {
        return Vector3(std::sin(angle) * r * l.scale.x, y, std::cos(angle) * r * l.scale.y);
    };
    // A squashed circle's normals lean by the inverse of the squash.
    auto bend = [&](Vector2 n, float angle) {
        // With a scale of (2, 1) at 45 degrees, the point lies toward (2, 1) but the ellipse's
        // normal toward (1, 2), which is what dividing by the scale yields. Vertex restores the
        // unit length.
        return Vector3(std::sin(angle) * n.x / l.scale.x, n.y, std::cos(angle) * n.x / l.scale.y);
    };
    float rMax = 0;
    for (const auto& strip : strips) {
        // Quads join rings only within a strip; neighbouring strips merely share positions.
        const uint16_t base = static_cast<uint16_t>(b.mesh.vertices.size());
        for (const RingSample& p : strip) {
            rMax = std::max(rMax, p.radius);
            for (int s = 0; s <= segments; ++s) {
                const float a = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
                b.Vertex(place(p.radius, p.y, a), bend(p.normal, a), p.color);
            }
        }
        const int stride = segments + 1;
        for (int r = 0; r + 1 < static_cast<int>(strip.size()); ++r)
            for (int s = 0; s < segments; ++s) {
                // The corner right of a is a + 1, the one on the next ring is c. On a ring of
                // radius 0, a and a + 1 coincide and Triangle removes the half that has no area.
                const auto a = static_cast<uint16_t>(base + r * stride + s);
                const auto c = static_cast<uint16_t>(a + stride);
                b.Quad(a, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(c + 1), c);
            }
    }
    // An end off the axis gets a flat lid, so the solid is closed.
    auto lid = [&](const RingSample& p, float up) {
        if (p.radius <= 1e-6f) return;
        const Vector3 n(0, up, 0);
        // A lid has vertices of its own, because the rim's existing ones carry the side's normals
        // and would round off the edge.
        const uint16_t centre = b.Vertex({0, p.y, 0}, n, p.color);
        const auto first = static_cast<uint16_t>(b.mesh.vertices.size());
        for (int s = 0; s <= segments; ++s)
            b.Vertex(place(p.radius, p.y, 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments)),
                     n, p.color);
        for (int s = 0; s < segments; ++s)
            b.Triangle(centre, static_cast<uint16_t>(first + s), static_cast<uint16_t>(first + s + 1), n);
    };
    const RingSample& bottom = strips.front().front();
    const RingSample& top = strips.back().back();
    // The lid faces away from the rest of the profile.
    const float rest = l.profile.size() > 1 ? l.profile[1].y - l.profile[0].y : 1.0f;
    // The same comparison for the top end. With a profile of (1, 0) and (1, 2) both differences
    // are 2, so the bottom lid faces down and the top one up; a profile authored from top to
    // bottom gets both reversed.
    const float restTop = l.profile[l.profile.size() - 1].y - l.profile[l.profile.size() - 2].y;
    lid(bottom, rest >= 0 ? -1.0f : 1.0f);
    lid(top, restTop >= 0 ? 1.0f : -1.0f);

    // Rounding error around the axis at the widest ring. For a smooth profile the error along the
    // curve is added, since a point can be off in both ways at once.
    float error =
        ChordError(rMax * std::max(l.scale.x, l.scale.y), 2.0f * kPi / static_cast<float>(segments));
    if (l.smooth) {
        // Not less than 1, because heights are not scaled even when the circle is squashed.
        const float sMax = std::max({l.scale.x, l.scale.y, 1.0f});
        error +=
            LatheCurve(l).PolylineError(steps, [&](Vector4 d) { return glm::length(Vector2(d)) * sMax; });
    }
    b.Finish(error);
    // The move is needed: a member of a local object would otherwise be copied on return, with all
    // its vertices.
    return std::move(b.mesh);
}

// Finds the bounds without building a mesh. The finest samples are enough for each level, as the
// step counts 8, 4, 2 and 1 divide one another and a coarser profile uses a subset of the same
// samples.
Bounds LatheBounds(const Lathe& l) {
    const auto strips = LatheStrips(l, kSpanSteps[0]);
    float rMax = 0, yMin = strips.front().front().y, yMax = yMin;
    for (const auto& strip : strips)
        for (const RingSample& p : strip) {
            rMax = std::max(rMax, p.radius);
            yMin = std::min(yMin, p.y);
            yMax = std::max(yMax, p.y);
        }
    return {{-rMax * l.scale.x, yMin, -rMax * l.scale.y}, {rMax * l.scale.x, yMax, rMax * l.scale.y}};
}

// --- tube ---

Curve TubeCurve(const Tube& t) {
    // The radius is the fourth component, so it is smoothed along the path by the same curve as
    // the position. Both ends are continued in a straight line.
    const size_t n = t.points.size();
    return Curve(t.points, 2.0f * t.points[0] - t.points[1], 2.0f * t.points[n - 1] - t.points[n - 2]);
}

// A cross-section of the tube; its ring is drawn in the plane of normal and binormal.
struct Frame {
    Vector3 centre, tangent, normal, binormal;
    float radius, growth;  // growth: radius change per unit of length
};

// Samples the path in order from its start. Each frame takes its normal from the one before, so
// frames cannot be computed alone or out of order.
std::vector<Frame> TubeFrames(const Tube& t, int steps) {
    const Curve c = TubeCurve(t);
    std::vector<Frame> frames;
    Vector3 lastTangent(0, 0, 1);
    for (int s = 0; s <= c.spans() * steps; ++s) {
        const float u = static_cast<float>(s) / steps;
        const Vector4 p = c.At(u), d = c.Slope(u);
        const float speed = glm::length(Vector3(d));
        // Where points coincide the slope can vanish. The previous direction is kept then, or +z
        // if there is none yet, to avoid dividing by zero.
        const Vector3 tangent = speed > 1e-6f ? Vector3(d) / speed : lastTangent;
        // The smoothed radius can dip to zero or below between positive authored ones, so it is
        // held at a small positive value.
        Frame f{Vector3(p), tangent, {}, {}, std::max(p.w, 1e-4f), speed > 1e-6f ? d.w / speed : 0.0f};
        if (frames.empty()) {
            // The hint must not be parallel to the tangent, or the cross product would vanish and
            // could not be normalised. A path that starts out almost vertical uses the x axis.
            const Vector3 hint = std::fabs(tangent.y) < 0.9f ? Vector3(0, 1, 0) : Vector3(1, 0, 0);
            f.normal = glm::normalize(glm::cross(hint, tangent));
        } else {
            // Carried along with as little twist as possible.
            const Vector3 prev = frames.back().normal;
            // Removes the part of the old normal that points along the new tangent. If nothing is
            // left, after a turn straight into the old normal, that normal is used unchanged.
            Vector3 n = prev - tangent * glm::dot(prev, tangent);
            f.normal = glm::length(n) > 1e-6f ? glm::normalize(n) : frames.back().normal;
        }
        f.binormal = glm::cross(tangent, f.normal);
        frames.push_back(f);
        lastTangent = tangent;
    }
    return frames;
}

// Lays down rings from one end to the other, caps included, and stitches them all in one pass. Two
// points with 10 sides at level 0 give 4 cap rings, 9 along the path and 4 more: 17 rings of 11
// vertices.
MeshData BuildTube(const Tube& t, int level) {
    const int sides = Around(t.sides, level, 4);
    const int steps = kSpanSteps[static_cast<size_t>(level)];
    const int capSteps = kCapSteps[static_cast<size_t>(level)];
    const auto frames = TubeFrames(t, steps);
    Builder b;
    const int stride = sides + 1;
    // One ring: a circle at a frame, pushed `along` the tangent and drawn in by `shrink` (for the caps).
    auto ring = [&](const Frame& f, float along, float shrink, float lean) {
        for (int s = 0; s <= sides; ++s) {
            const float a = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(sides);
            const Vector3 radial = f.normal * std::cos(a) + f.binormal * std::sin(a);
            // `lean` is the share of the normal along the tangent. The radial share is the square
            // root of 1 - lean squared, which keeps the whole at unit length.
            const Vector3 n = radial * std::sqrt(std::max(0.0f, 1.0f - lean * lean)) + f.tangent * lean;
            b.Vertex(f.centre + f.tangent * (along * f.radius) + radial * (f.radius * shrink), n);
        }
    };
    int rings = 0;
    // The start's round end, from its pole up to (not including) the path's first ring.
    auto capRings = [&](const Frame& f, bool start) {
        for (int k = 0; k < capSteps; ++k) {
            // With 4 steps phi takes 90, 67.5, 45 and 22.5 degrees. The ring at 0 would repeat the
            // path's first ring, so it is left out.
            const float phi = kPi * 0.5f * static_cast<float>(capSteps - k) / static_cast<float>(capSteps);
            const float sign = start ? -1.0f : 1.0f;
            // The pole's ring is given a radius of exactly zero, as the cosine of a rounded right
            // angle leaves a tiny remainder.
            ring(f, sign * std::sin(phi), k == 0 ? 0.0f : std::cos(phi), sign * std::sin(phi));
            ++rings;
        }
    };
    if (t.caps) capRings(frames.front(), true);
    for (const Frame& f : frames) {
        // The side leans back as the radius grows along the path.
        const float lean = -f.growth / std::sqrt(1.0f + f.growth * f.growth);
        ring(f, 0.0f, 1.0f, lean);
        ++rings;
    }
    if (t.caps) {
        for (int k = 1; k <= capSteps; ++k) {
            // Runs the other way from the start's cap, from just past the rim to the pole, so the
            // rings keep following the path's direction. At the last step phi is exactly 0 and the
            // ring closes to a point.
            const float phi = kPi * 0.5f * static_cast<float>(capSteps - k) / static_cast<float>(capSteps);
            ring(frames.back(), std::sin(kPi * 0.5f - phi), std::sin(phi), std::sin(kPi * 0.5f - phi));
            ++rings;
        }
    }
    for (int r = 0; r + 1 < rings; ++r)
        for (int s = 0; s < sides; ++s) {
            // Relies on the rings being the only vertices so far and all of one stride. The lids
            // below add vertices of another layout and must therefore come after this loop.
            const auto a = static_cast<uint16_t>(r * stride + s);
            const auto c = static_cast<uint16_t>(a + stride);
            b.Quad(a, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(c + 1), c);
        }
    if (!t.caps) {
        // A flat fan with its own vertices, so that the edge between lid and side stays sharp.
        auto lid = [&](const Frame& f, float facing) {
            const Vector3 n = f.tangent * facing;
            const uint16_t centre = b.Vertex(f.centre, n);
            const auto first = static_cast<uint16_t>(b.mesh.vertices.size());
            for (int s = 0; s <= sides; ++s) {
                const float a = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(sides);
                b.Vertex(f.centre + (f.normal * std::cos(a) + f.binormal * std::sin(a)) * f.radius, n);
            }
            for (int s = 0; s < sides; ++s)
                b.Triangle(centre, static_cast<uint16_t>(first + s), static_cast<uint16_t>(first + s + 1), n);
        };
        lid(frames.front(), -1.0f);
        lid(frames.back(), 1.0f);
    }
    float rMax = 0;
    for (const Frame& f : frames) rMax = std::max(rMax, f.radius);
    // The change of radius is added to the change of position, as a point on the surface can be
    // off by both together.
    float error =
        ChordError(rMax, 2.0f * kPi / static_cast<float>(sides)) +
        TubeCurve(t).PolylineError(steps, [](Vector4 d) { return glm::length(Vector3(d)) + std::fabs(d.w); });
    if (t.caps)
        error = std::max(error, ChordError(rMax, 2.0f * kPi / static_cast<float>(sides)) +
                                    ChordError(rMax, kPi / (2.0f * static_cast<float>(capSteps))));
    b.Finish(error);
    return std::move(b.mesh);
}

// Boxes a sphere around each of the finest frames. Ring and cap points lie exactly one radius from
// their frame's centre, so round ends are covered too, and coarser levels use a subset of these
// frames.
Bounds TubeBounds(const Tube& t) {
    const auto frames = TubeFrames(t, kSpanSteps[0]);
    Bounds out{frames[0].centre, frames[0].centre};
    for (const Frame& f : frames) {
        out.min = glm::min(out.min, f.centre - Vector3(f.radius));
        out.max = glm::max(out.max, f.centre + Vector3(f.radius));
    }
    return out;
}

// --- blob ---

float EllipsoidDistance(const Vector3& p, const Blob::Part& part) {
    // Close to the true distance near the surface, which is where the mesh needs it.
    const Vector3 q = p - part.centre;
    // k0 is 1 on the surface, less inside and more outside; dividing by k1 turns the excess into a
    // length. For a sphere of radius 2 and a point 3 from its centre: 1.5 * 0.5 / 0.75 = 1, the
    // exact distance.
    const float k0 = glm::length(q / part.radii);
    const float k1 = glm::length(q / (part.radii * part.radii));
    // At the centre k1 is zero and cannot be divided by; the depth there is the smallest radius.
    if (k1 < 1e-9f) return -std::min({part.radii.x, part.radii.y, part.radii.z});
    return k0 * (k0 - 1.0f) / k1;
}

// Equals the plain minimum once a and b differ by k or more, and dips lowest where they are equal,
// by k / 4. With a = b = 0.1 and k = 0.4 the result is 0, so the surface bulges out to that point.
// The early return avoids dividing by a zero k.
float SmoothMin(float a, float b, float k) {
    if (k <= 0) return std::min(a, b);
    const float h = std::max(k - std::fabs(a - b), 0.0f) / k;
    return std::min(a, b) - h * h * k * 0.25f;
}

// Negative inside, positive outside, zero on the surface. The parts are folded in one after
// another, and where three or more melt together their order can slightly change the result.
float BlobField(const Blob& blob, const Vector3& p) {
    float d = EllipsoidDistance(p, blob.parts[0]);
    for (size_t i = 1; i < blob.parts.size(); ++i)
        d = SmoothMin(d, EllipsoidDistance(p, blob.parts[i]), blob.blend);
    return d;
}

// Differences over a distance of 2h on each axis, deliberately not divided by it. It points
// outward, as the field grows that way. Callers that need the true slope must divide by 2h
// themselves.
Vector3 BlobGradient(const Blob& blob, const Vector3& p, float h) {
    return {BlobField(blob, p + Vector3(h, 0, 0)) - BlobField(blob, p - Vector3(h, 0, 0)),
            BlobField(blob, p + Vector3(0, h, 0)) - BlobField(blob, p - Vector3(0, h, 0)),
            BlobField(blob, p + Vector3(0, 0, h)) - BlobField(blob, p - Vector3(0, 0, h))};
}

Bounds BlobBounds(const Blob& blob) {
    Bounds out{blob.parts[0].centre, blob.parts[0].centre};
    for (const Blob::Part& part : blob.parts) {
        // The smooth minimum swells the union by up to a quarter of the blend, in the field's units,
        // which stretch with an ellipsoid's elongation.
        const float stretch = std::max({part.radii.x, part.radii.y, part.radii.z}) /
                              std::min({part.radii.x, part.radii.y, part.radii.z});
        // Radii (1, 0.5, 0.5) with a blend of 0.2 have a stretch of 2, so each side gains 0.2 *
        // 0.25 * 2 = 0.1 and the reach is (1.1, 0.6, 0.6).
        const Vector3 reach = part.radii + Vector3(blob.blend * 0.25f * stretch);
        out.min = glm::min(out.min, part.centre - reach);
        out.max = glm::max(out.max, part.centre + reach);
    }
    return out;
}

Rgba BlobColour(const Blob& blob, const Vector3& p) {
    if (blob.colors.empty()) return kWhite;
    // The nearest part's colour, shading into a neighbour's over about the blend's width.
    std::vector<float> d;
    float nearest = std::numeric_limits<float>::infinity();
    for (const Blob::Part& part : blob.parts) {
        d.push_back(EllipsoidDistance(p, part));
        nearest = std::min(nearest, d.back());
    }
    // The lower limit keeps the division below valid when the blend is 0; colours then change
    // almost at once.
    const float width = std::max(blob.blend * 0.25f, 1e-3f);
    float sum = 0;
    Vector4 acc(0.0f);
    for (size_t i = 0; i < d.size(); ++i) {
        // Measured from the nearest part, whose weight is thus exactly 1, so the sum cannot vanish
        // far from the surface. With a width of 0.1, distances 0 and 0.1 weigh 1 and 0.37, a mix
        // of about 73 to 27 percent.
        const float w = std::exp(-(d[i] - nearest) / width);
        sum += w;
        acc += w * Vector4(blob.colors[i][0], blob.colors[i][1], blob.colors[i][2], blob.colors[i][3]);
    }
    acc /= sum;
    return {static_cast<uint8_t>(std::lround(acc.x)), static_cast<uint8_t>(std::lround(acc.y)),
            static_cast<uint8_t>(std::lround(acc.z)), static_cast<uint8_t>(std::lround(acc.w))};
}

// Surface nets: a vertex in every cell the surface crosses (the mean of its edge crossings), a quad
// across every crossed grid edge. Closed whenever the surface stays inside the grid.
MeshData BlobMesh(const Blob& blob, int cellsAcross) {
    // Returns an empty mesh when the vertices would exceed the limit of 16-bit indices; BuildBlob
    // reads that as a request for fewer cells.
    const Bounds bounds = BlobBounds(blob);
    const Vector3 extent = bounds.max - bounds.min;
    // Cells are cubes sized by the longest side. An extent of (2, 1, 1) with 8 cells gives h =
    // 0.25 and, with the 4 cells of air, 12 by 8 by 8.
    const float h = std::max({extent.x, extent.y, extent.z}) / static_cast<float>(cellsAcross);
    // Two cells of air on every side keep the surface off the grid's border.
    const Vector3 origin = bounds.min - Vector3(2.0f * h);
    int n[3];
    for (int a = 0; a < 3; ++a) n[a] = static_cast<int>(std::ceil(extent[a] / h)) + 4;
    // Points number one more than cells along each axis, so this index and cellIndex use different
    // strides and cannot stand in for each other.
    auto pointIndex = [&](int i, int j, int k) {
        return (static_cast<size_t>(k) * static_cast<size_t>(n[1] + 1) + static_cast<size_t>(j)) *
                   static_cast<size_t>(n[0] + 1) +
               static_cast<size_t>(i);
    };
    auto cellIndex = [&](int i, int j, int k) {
        return (static_cast<size_t>(k) * static_cast<size_t>(n[1]) + static_cast<size_t>(j)) *
                   static_cast<size_t>(n[0]) +
               static_cast<size_t>(i);
    };
    std::vector<float> field((static_cast<size_t>(n[0]) + 1) * (static_cast<size_t>(n[1]) + 1) *
                             (static_cast<size_t>(n[2]) + 1));
    for (int k = 0; k <= n[2]; ++k)
        for (int j = 0; j <= n[1]; ++j)
            for (int i = 0; i <= n[0]; ++i)
                field[pointIndex(i, j, k)] = BlobField(blob, origin + Vector3(i, j, k) * h);

    Builder b;
    // The vertex of each cell, or -1 where the surface does not cross it.
    std::vector<int> cellVertex(
        static_cast<size_t>(n[0]) * static_cast<size_t>(n[1]) * static_cast<size_t>(n[2]), -1);
    // Pairs of cell corners. Bits 0, 1 and 2 of a corner's number are its x, y and z offsets, so
    // the first four edges run along x, the next four along y and the last four along z.
    static constexpr int kEdges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                          {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (int k = 0; k < n[2]; ++k)
        for (int j = 0; j < n[1]; ++j)
            for (int i = 0; i < n[0]; ++i) {
                float v[8];
                int inside = 0;
                for (int c = 0; c < 8; ++c) {
                    v[c] = field[pointIndex(i + (c & 1), j + ((c >> 1) & 1), k + ((c >> 2) & 1))];
                    inside += v[c] < 0 ? 1 : 0;
                }
                // A cell whose corners all lie on one side holds no surface and gets no vertex.
                if (inside == 0 || inside == 8) continue;
                Vector3 sum(0.0f);
                int crossings = 0;
                for (const auto& e : kEdges) {
                    const float a = v[e[0]], c = v[e[1]];
                    // Zero counts as outside. The corner count above and the quad pass below use
                    // the same test, and they must agree, or a quad could ask for a cell that has
                    // no vertex.
                    if ((a < 0) == (c < 0)) continue;
                    // Where a straight line between the two values reaches zero: -0.1 and 0.3 give
                    // 0.25, a quarter of the way. The signs differ, so the divisor is not zero.
                    const float t = a / (a - c);
                    const Vector3 pa(e[0] & 1, (e[0] >> 1) & 1, (e[0] >> 2) & 1);
                    const Vector3 pc(e[1] & 1, (e[1] >> 1) & 1, (e[1] >> 2) & 1);
                    sum += pa + (pc - pa) * t;
                    ++crossings;
                }
                const Vector3 p = origin + (Vector3(i, j, k) + sum / static_cast<float>(crossings)) * h;
                if (b.mesh.vertices.size() >= kMaxVertices) return {};  // the caller lowers the resolution
                cellVertex[cellIndex(i, j, k)] = static_cast<int>(b.mesh.vertices.size());
                b.Vertex(p, BlobGradient(blob, p, h * 0.5f), BlobColour(blob, p));
            }
    // Every crossed edge away from the border: the four cells around it make a quad facing outside.
    for (int axis = 0; axis < 3; ++axis) {
        // The next two axes in cyclic order, so that u, w and the axis form a right-handed set and
        // the corner order below turns the same way for x, y and z.
        const int u = (axis + 1) % 3, w = (axis + 2) % 3;
        Vector3 dir(0.0f);
        dir[axis] = 1.0f;
        int p[3];
        for (p[2] = 0; p[2] <= n[2]; ++p[2])
            for (p[1] = 0; p[1] <= n[1]; ++p[1])
                for (p[0] = 0; p[0] <= n[0]; ++p[0]) {
                    // Leaves out edges that would run past the grid and those on its border, which
                    // lack some of the four cells around them. The air around the shape keeps the
                    // surface away from there.
                    if (p[axis] >= n[axis] || p[u] < 1 || p[w] < 1 || p[u] >= n[u] || p[w] >= n[w]) continue;
                    int q[3] = {p[0], p[1], p[2]};
                    const float a = field[pointIndex(p[0], p[1], p[2])];
                    ++q[axis];
                    const float c = field[pointIndex(q[0], q[1], q[2])];
                    if ((a < 0) == (c < 0)) continue;
                    int corner[4];
                    // Visits the four cells around the edge as (-1, -1), (0, -1), (0, 0), (-1, 0),
                    // counter-clockwise seen from the axis's positive end.
                    const int du[4] = {-1, 0, 0, -1}, dw[4] = {-1, -1, 0, 0};
                    for (int m = 0; m < 4; ++m) {
                        int cell[3] = {p[0], p[1], p[2]};
                        cell[u] += du[m];
                        cell[w] += dw[m];
                        // Not -1 here: the crossed edge belongs to all four cells, so each has
                        // corners on both sides and received a vertex.
                        corner[m] = cellVertex[cellIndex(cell[0], cell[1], cell[2])];
                    }
                    // The corners go round +axis; reversed when outside is the edge's lower end. The
                    // winding is set by the grid, never by the facet, so neighbours always agree.
                    if (a >= 0) std::swap(corner[1], corner[3]);
                    // Only the diagonal is chosen here; either split keeps the corners' order.
                    b.SplitQuad(corner);
                }
    }
    // The error is measured: how far the facets' middles and edges stand off the true surface.
    float error = 0;
    const auto& vs = b.mesh.vertices;
    auto off = [&](const Vector3& q) {
        // The differences span h / 2, so this is the field's slope per unit of length. Dividing
        // the field's value by it estimates the distance to the surface; the floor of 0.25 limits
        // that to four times the value where the field is nearly flat.
        const float g = glm::length(BlobGradient(blob, q, h * 0.25f)) / (h * 0.5f);
        return std::fabs(BlobField(blob, q)) / std::max(g, 0.25f);
    };
    for (size_t t = 0; t + 2 < b.mesh.indices.size(); t += 3) {
        const Vector3 &a = vs[b.mesh.indices[t]].position, &c = vs[b.mesh.indices[t + 1]].position,
                      &d = vs[b.mesh.indices[t + 2]].position;
        // Samples the centre, one edge's middle and one corner of each triangle, so this is an
        // estimate and not a strict bound.
        error = std::max({error, off((a + c + d) / 3.0f), off((a + c) * 0.5f), off(a)});
    }
    b.Finish(error);
    return std::move(b.mesh);
}

MeshData BuildBlob(const Blob& blob, int level) {
    // A resolution of 28 gives 28, 18, 13 and 8 cells over the levels; a smaller count than 6 is
    // raised to 6.
    int cells = std::max(
        6, static_cast<int>(std::lround(blob.resolution * kAroundShare[static_cast<size_t>(level)])));
    for (;;) {
        MeshData m = BlobMesh(blob, cells);
        // The count shrinks by a fifth or more each time, 128, 102, 81 and so on, so the loop
        // ends; at 6 cells or fewer the result is returned even if empty.
        if (!m.vertices.empty() || cells <= 6) return m;
        cells = cells * 4 / 5;  // too many vertices for 16-bit indices: coarser
    }
}

// --- grid ---

MeshData BuildGrid(const Grid& g, int level) {
    // Colours baked per vertex (ambient occlusion, paths) would blur away on a coarser grid however flat
    // it is, so a coloured grid keeps every cell at every level.
    const int step = g.colors.empty() ? 1 << level : 1;
    // Grid lines kept at this level. The far edge is added even off the step, so the mesh keeps
    // its full size: 10 cells with a step of 4 give 0, 4, 8, 10, the last strip being narrower.
    auto samples = [&](int cells) {
        std::vector<int> out;
        for (int i = 0; i < cells; i += step) out.push_back(i);
        out.push_back(cells);
        return out;
    };
    const std::vector<int> xs = samples(g.nx), zs = samples(g.nz);
    // The stride of the authored lists, which stays the same at each level; the mesh's own row
    // length is w, below.
    const int row = g.nx + 1;
    auto height = [&](int ix, int iz) {
        return g.heights.empty() ? 0.0f : g.heights[static_cast<size_t>(iz * row + ix)];
    };
    const float dx = g.size.x / static_cast<float>(g.nx), dz = g.size.y / static_cast<float>(g.nz);
    auto position = [&](int ix, int iz) {
        return Vector3(-g.size.x * 0.5f + static_cast<float>(ix) * dx, height(ix, iz),
                       -g.size.y * 0.5f + static_cast<float>(iz) * dz);
    };
    Builder b;
    for (int iz : zs)
        for (int ix : xs) {
            // The finest neighbours give the slope, so every level shades alike.
            const int x0 = std::max(0, ix - 1), x1 = std::min(g.nx, ix + 1);
            const int z0 = std::max(0, iz - 1), z1 = std::min(g.nz, iz + 1);
            // On the border one neighbour is the vertex itself, so the difference spans one cell
            // instead of two. There is at least one cell, so the span is never zero.
            const float sx = (height(x1, iz) - height(x0, iz)) / (static_cast<float>(x1 - x0) * dx);
            const float sz = (height(ix, z1) - height(ix, z0)) / (static_cast<float>(z1 - z0) * dz);
            const Rgba c = g.colors.empty() ? kWhite : g.colors[static_cast<size_t>(iz * row + ix)];
            b.Vertex(position(ix, iz), Vector3(-sx, 1.0f, -sz), c);
        }
    const int w = static_cast<int>(xs.size());
    const Vector3 up(0, 1, 0);
    for (int j = 0; j + 1 < static_cast<int>(zs.size()); ++j)
        for (int i = 0; i + 1 < w; ++i) {
            const auto a = static_cast<uint16_t>(j * w + i), c = static_cast<uint16_t>(a + 1);
            const auto d = static_cast<uint16_t>(a + w), e = static_cast<uint16_t>(d + 1);
            // In this order the corners face down, as x cross z is -y; Triangle finds that against
            // `up` and swaps them.
            b.Triangle(a, c, e, up);
            b.Triangle(a, e, d, up);
        }
    // How far the finest heights stand off the coarse surface (bilinear across each coarse cell).
    float error = 0;
    // Level 0 keeps each height and has no error. Heights 0, 1, 0 along x with a step of 2 leave a
    // flat coarse cell, and the dropped middle gives an error of 1.
    if (level > 0 && !g.heights.empty()) {
        for (size_t j = 0; j + 1 < zs.size(); ++j)
            for (size_t i = 0; i + 1 < xs.size(); ++i)
                for (int iz = zs[j]; iz <= zs[j + 1]; ++iz)
                    for (int ix = xs[i]; ix <= xs[i + 1]; ++ix) {
                        const float fx =
                            static_cast<float>(ix - xs[i]) / static_cast<float>(xs[i + 1] - xs[i]);
                        const float fz =
                            static_cast<float>(iz - zs[j]) / static_cast<float>(zs[j + 1] - zs[j]);
                        const float near =
                            height(xs[i], zs[j]) + (height(xs[i + 1], zs[j]) - height(xs[i], zs[j])) * fx;
                        const float far = height(xs[i], zs[j + 1]) +
                                          (height(xs[i + 1], zs[j + 1]) - height(xs[i], zs[j + 1])) * fx;
                        error = std::max(error, std::fabs(height(ix, iz) - (near + (far - near) * fz)));
                    }
    }
    // Colours are detail too: a coarser level drops whole rows of them (a baked path or shade would
    // smear across its cells), so it counts as off by half its cell.
    if (level > 0 && !g.colors.empty())
        error = std::max(error, 0.5f * static_cast<float>(step) * std::max(dx, dz));
    b.Finish(error);
    return std::move(b.mesh);
}

// Taken over all authored heights. Each level keeps a subset of them, so the box holds for all.
Bounds GridBounds(const Grid& g) {
    float lo = 0, hi = 0;
    if (!g.heights.empty()) {
        lo = *std::min_element(g.heights.begin(), g.heights.end());
        hi = *std::max_element(g.heights.begin(), g.heights.end());
    }
    return {{-g.size.x * 0.5f, lo, -g.size.y * 0.5f}, {g.size.x * 0.5f, hi, g.size.y * 0.5f}};
}

// The level is clamped, so callers may ask for one beyond the coarsest or below 0.
MeshData Build(const Desc& d, int level) {
    level = std::clamp(level, 0, kDetailLevels - 1);
    switch (d.kind) {
        case Kind::Lathe:
            return BuildLathe(d.lathe, level);
        case Kind::Tube:
            return BuildTube(d.tube, level);
        case Kind::Blob:
            return BuildBlob(d.blob, level);
        case Kind::Grid:
            return BuildGrid(d.grid, level);
    }
    return {};
}

// Works from the description alone, which lets Find fill in bounds without building a mesh.
Bounds DescBounds(const Desc& d) {
    switch (d.kind) {
        case Kind::Lathe:
            return LatheBounds(d.lathe);
        case Kind::Tube:
            return TubeBounds(d.tube);
        case Kind::Blob:
            return BlobBounds(d.blob);
        case Kind::Grid:
            return GridBounds(d.grid);
    }
    return {};
}

// One colour with an alpha below 255 is enough. A tube has no colours and is drawn in opaque
// white, so it counts as opaque.
bool Translucent(const Desc& d) {
    const std::vector<Rgba>* colours = d.kind == Kind::Grid    ? &d.grid.colors
                                       : d.kind == Kind::Blob  ? &d.blob.colors
                                       : d.kind == Kind::Lathe ? &d.lathe.colors
                                                               : nullptr;
    if (!colours) return false;
    return std::any_of(colours->begin(), colours->end(), [](const Rgba& c) { return c[3] < 255; });
}

// ---- The shared table ----

struct Entry {
    ShapeMeshes info;
    // Kept after loading because the meshes are built from it later, on first use.
    Desc desc;
    std::array<MeshData, kDetailLevels> meshes;
    // Until this is set, the meshes and info.errors are not filled in.
    bool built = false;
};

struct Table {
    // Held by pointer so that an entry stays in place when the list grows; references handed out
    // by Info and Mesh would otherwise dangle after a later Find.
    std::vector<std::unique_ptr<Entry>> entries;
    // Remembering a failed name means its file is read and its error logged only once.
    std::unordered_map<std::string, int> byKey;  // content root + name; -1 for a name that failed
};

Table& TheTable() {
    static Table table;
    return table;
}

// Stores a checked description under the next free id, which is its index in the list. Entries are
// not removed or reordered, so an id stays good once given out.
int AddEntry(const std::string& key, const std::string& name, const std::string& file, const Desc& desc) {
    Table& t = TheTable();
    auto e = std::make_unique<Entry>();
    e->info.name = name;
    e->info.file = file;
    e->info.bounds = DescBounds(desc);
    e->info.translucent = Translucent(desc);
    e->desc = desc;
    const int id = static_cast<int>(t.entries.size());
    t.entries.push_back(std::move(e));
    t.byKey[key] = id;
    return id;
}

// Builds all levels at once on first use, because DetailLevel needs the error of each to choose
// among them. The first call for a shape can therefore take noticeably longer than later ones.
Entry& Built(int id) {
    Entry& e = *TheTable().entries[static_cast<size_t>(id)];
    if (!e.built) {
        for (int level = 0; level < kDetailLevels; ++level) {
            e.meshes[static_cast<size_t>(level)] = Build(e.desc, level);
            e.info.errors[static_cast<size_t>(level)] = e.meshes[static_cast<size_t>(level)].error;
        }
        e.built = true;
    }
    return e;
}

}  // namespace

// Goes round the shared table: it parses and builds on each call, and a ContentError reaches the
// caller instead of being logged. `file` only names the source in messages.
MeshData BuildShape(const Json& description, const std::string& file, int level) {
    return Build(Parse(description, file), level);
}

Bounds ShapeBounds(const Json& description, const std::string& file) {
    return DescBounds(Parse(description, file));
}

// Gives the id of a shape, loading its description the first time, or -1 if it cannot be had. An
// empty name gives -1 without a message.
int Shapes::Find(const std::string& name) {
    if (name.empty()) return -1;
    Table& t = TheTable();
    // The root is part of the key, so the same name under another content root is a separate
    // shape. The newline keeps the two parts from running together.
    const std::string key = Resources::ContentRoot() + "\n" + name;
    if (auto it = t.byKey.find(key); it != t.byKey.end()) return it->second;
    const std::string file = "shapes/" + name + ".json";
    std::string error;
    auto json = Resources::ReadJson(file, &error);
    if (!json) {
        Log::Error("shape \"" + name + "\": " + error);
        t.byKey[key] = -1;
        return -1;
    }
    try {
        // Parse runs before AddEntry is entered, so a faulty description leaves no half-made entry
        // behind, only the -1 set below.
        return AddEntry(key, name, file, Parse(*json, file));
    } catch (const ContentError& e) {
        Log::Error(e.what());
        t.byKey[key] = -1;
        return -1;
    }
}

// Counts loaded shapes of all content roots; failed names have no entry.
int Shapes::Count() {
    return static_cast<int>(TheTable().entries.size());
}

// The id must come from a successful Find; -1 would turn into a huge index. The errors in the
// result are filled in only once Mesh or DetailLevel has built the shape.
const ShapeMeshes& Shapes::Info(int id) {
    return TheTable().entries[static_cast<size_t>(id)]->info;
}

const MeshData& Shapes::Mesh(int id, int level) {
    // The level is clamped and the mesh is built if need be. The reference stays valid, as entries
    // do not move.
    return Built(id).meshes[static_cast<size_t>(std::clamp(level, 0, kDetailLevels - 1))];
}

int Shapes::DetailLevel(int id, float unitsToPixels, float tolerancePixels) {
    // Written as negations so that NaN, too, ends at the finest level.
    if (!(tolerancePixels > 0.0f) || !(unitsToPixels >= 0.0f)) return 0;
    const Entry& e = Built(id);
    // Tries the coarsest first and takes the first one good enough. With errors 0.001, 0.004, 0.02
    // and 0.1 at 100 pixels per unit and a tolerance of 1, levels 3 and 2 are off by 10 and 2
    // pixels, and level 1 by 0.4, so it is chosen. Level 0 is the fallback whatever its error.
    for (int level = kDetailLevels - 1; level > 0; --level)
        if (e.info.errors[static_cast<size_t>(level)] * unitsToPixels <= tolerancePixels) return level;
    return 0;
}

}  // namespace engine
