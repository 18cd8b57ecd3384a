// Shapes built from their descriptions: closed and facing out, coarser by level with honest error
// figures, inside their cheap bounds, and bad files refused naming the file and the field.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <tuple>

#include "engine/assets/ContentError.h"
#include "engine/assets/Resources.h"
#include "engine/core/Log.h"
#include "engine/render/Shapes.h"

using namespace engine;

namespace {

// Builds meshes from JSON descriptions and checks geometry, detail levels, error messages and the
// lookup by name. The table of sample shapes drives the broadest test, which takes each
// description through its bounds and then through every detail level, carrying the triangle count
// and error figure from one level to the next. The two helpers judge a finished mesh only by its
// positions and indices, so they work the same for every kind of shape. Later tests use shapes
// whose true surface, vertex count or faulty field is known beforehand. The lookup test writes
// real files and moves the process-wide content root, which it has to put back.
struct ShapeCase {
    const char* what;
    const char* json;
    bool closed;  // watertight: every edge shared by exactly two faces, once each way
};

// The grid is the one open case, being a sheet with a border. Its 4 by 2 cells have 5 by 3
// corners, hence 15 heights and 15 colours.
const ShapeCase kShapes[] = {
    {"lathe closed on the axis at both ends, squashed and coloured",
     R"({"kind": "lathe", "profile": [[0, 0], [0.4, 0.1], [0.5, 0.5], [0.3, 0.9], [0, 1]], "segments": 20,
         "scale": [1.2, 0.8], "colors": ["#ff0000", "#00ff00", "#0000ff", "#ffffff", "#000000"]})",
     true},
    {"lathe with corners and open ends (lidded)",
     R"({"kind": "lathe", "profile": [[0.5, 0], [0.5, 0.4], [0.2, 0.6], [0.2, 1]], "smooth": false})", true},
    {"tube along a bend with round ends",
     R"({"kind": "tube", "points": [[0, 0, 0, 0.1], [0.3, 0.4, 0, 0.08], [0.3, 0.8, 0.3, 0.04]], "sides": 8})",
     true},
    {"tube with flat ends", R"({"kind": "tube", "points": [[0, 0, 0, 0.2], [0, 1, 0, 0.1]], "caps": false})",
     true},
    {"blob of a body, a snout and a cheek",
     R"({"kind": "blob", "parts": [[0, 0.5, 0, 0.5, 0.45, 0.4], [0, 0.45, 0.4, 0.2, 0.15, 0.2],
         [0.3, 0.6, 0.2, 0.12, 0.12, 0.12]], "blend": 0.15, "resolution": 24,
         "colors": ["#ffaa00", "#ffffff", "#ff6688"]})",
     true},
    {"grid with heights and colours",
     R"({"kind": "grid", "size": [4, 2], "cells": [4, 2],
         "heights": [0, 0.1, 0.3, 0.1, 0, 0, 0.2, 0.5, 0.2, 0, 0, 0.1, 0.2, 0.1, 0],
         "colors": ["ffffff", "eeeeee", "dddddd", "cccccc", "bbbbbb", "aaaaaa", "999999", "888888",
                    "777777", "666666", "555555", "444444", "333333", "222222", "11111180"]})",
     false},
};

// Sums the signed volumes of the tetrahedra between the origin and each triangle. Faces turned
// away from the origin add and faces turned towards it subtract, so a closed mesh wound outward
// gives its real volume wherever it stands, and one wound inward gives the negative. On an open
// mesh the sum would depend on where the origin lies.
float Volume(const MeshData& m) {
    double v = 0;
    for (size_t i = 0; i < m.indices.size(); i += 3) {
        const Vector3& a = m.vertices[m.indices[i]].position;
        const Vector3& b = m.vertices[m.indices[i + 1]].position;
        const Vector3& c = m.vertices[m.indices[i + 2]].position;
        v += glm::dot(a, glm::cross(b, c)) / 6.0;
    }
    return static_cast<float>(v);
}

// Edges whose two faces are not one each way, after welding vertices that stand in one place (seams
// and poles repeat a position with another normal).
int OpenEdges(const MeshData& m) {
    // Positions are keyed in steps of 1e-4, because copies of one point may differ by rounding:
    // 0.30001 and 0.30004 both become 3000.
    std::map<std::tuple<long, long, long>, int> weld;
    std::vector<int> id;
    for (const MeshVertex& v : m.vertices) {
        auto key = std::make_tuple(std::lround(v.position.x * 1e4), std::lround(v.position.y * 1e4),
                                   std::lround(v.position.z * 1e4));
        // The size is read before the insertion, so new places are numbered 0, 1, 2 and so on. For
        // a place already seen, emplace inserts nothing and hands back the number given first.
        id.push_back(weld.emplace(key, static_cast<int>(weld.size())).first->second);
    }
    std::map<std::pair<int, int>, int> edges;
    for (size_t i = 0; i < m.indices.size(); i += 3)
        for (int e = 0; e < 3; ++e) {
            const int a = id[m.indices[i + e]], b = id[m.indices[i + (e + 1) % 3]];
            // A side whose two ends weld to one place has no direction, so it cannot be paired and
            // is left out.
            if (a != b) ++edges[{a, b}];
        }
    int open = 0;
    for (const auto& [edge, count] : edges) {
        auto back = edges.find({edge.second, edge.first});
        // Edges are stored with their direction, so two neighbours wound alike give (a, b) and (b,
        // a) once each. A border edge has no way back, and two faces wound against each other give
        // the same direction twice. An edge may be counted under both directions, so only a result
        // of zero has an exact meaning.
        if (count != 1 || back == edges.end() || back->second != 1) ++open;
    }
    return open;
}

}  // namespace

TEST(Shapes, EveryKindBuildsAClosedOutwardMeshAtEveryLevelInsideItsBounds) {
    for (const ShapeCase& c : kShapes) {
        SCOPED_TRACE(c.what);
        const Json json = Json::parse(c.json);
        const Bounds bounds = ShapeBounds(json, "test.json");
        // These starting values let level 0 pass both comparisons with a finer level that does not
        // exist.
        size_t finerTriangles = SIZE_MAX;
        float finerError = -1;
        for (int level = 0; level < kDetailLevels; ++level) {
            SCOPED_TRACE("level " + std::to_string(level));
            const MeshData m = BuildShape(json, "test.json", level);
            ASSERT_FALSE(m.indices.empty());
            // This has to come first and has to be fatal, as the loops below use the indices as
            // subscripts unchecked.
            for (uint16_t i : m.indices) ASSERT_LT(i, m.vertices.size());
            int against = 0;
            for (size_t i = 0; i < m.indices.size(); i += 3) {
                const MeshVertex& a = m.vertices[m.indices[i]];
                const MeshVertex& b = m.vertices[m.indices[i + 1]];
                const MeshVertex& d = m.vertices[m.indices[i + 2]];
                const Vector3 face = glm::cross(b.position - a.position, d.position - a.position);
                // The cross product points to the side from which the triangle runs anticlockwise,
                // and the sum of the corner normals stands for the side meant to be outside. A
                // triangle without area has a zero cross product, so it is counted here too.
                if (glm::dot(face, a.normal + b.normal + d.normal) <= 0) ++against;
            }
            EXPECT_EQ(against, 0) << "triangles wound against their normals";
            for (const MeshVertex& v : m.vertices) {
                ASSERT_NEAR(glm::length(v.normal), 1.0f, 1e-3f);
                // The slack of 1e-4 is for float rounding between the bounds, worked out from the
                // description alone, and the built vertices.
                ASSERT_TRUE(glm::all(glm::greaterThanEqual(v.position, bounds.min - Vector3(1e-4f))) &&
                            glm::all(glm::lessThanEqual(v.position, bounds.max + Vector3(1e-4f))))
                    << "a vertex outside the bounds: " << v.position.x << " " << v.position.y << " "
                    << v.position.z;
            }
            if (c.closed) {
                EXPECT_EQ(OpenEdges(m), 0);
                EXPECT_GT(Volume(m), 0.0f) << "a closed mesh facing out encloses a positive volume";
            }
            const size_t triangles = m.indices.size() / 3;
            // Equal counts and equal errors are allowed from one level to the next, since a shape
            // need not change at every step.
            EXPECT_LE(triangles, finerTriangles) << "a coarser level has no more triangles";
            EXPECT_GE(m.error, finerError) << "the error grows with the level";
            finerTriangles = triangles;
            finerError = m.error;
        }
        if (c.closed) {
            // From the finest level to the coarsest there must be a real change. The grid is left
            // out because it has colours, and a coloured grid keeps all its vertices at each
            // level.
            EXPECT_LT(BuildShape(json, "t", 0).error, BuildShape(json, "t", kDetailLevels - 1).error);
            EXPECT_LT(BuildShape(json, "t", kDetailLevels - 1).indices.size(),
                      BuildShape(json, "t", 0).indices.size());
        }
    }
}

TEST(Shapes, TheErrorFigureCoversHowFarTheFacetsStrayFromTheTrueSurface) {
    // A sphere as a blob (an exact distance field) and as a straight tube: the true surface is known.
    const Json blob =
        Json::parse(R"({"kind": "blob", "parts": [[0, 0, 0, 0.5, 0.5, 0.5]], "resolution": 20})");
    const Json tube =
        Json::parse(R"({"kind": "tube", "points": [[0, 0, 0, 0.3], [0, 1, 0, 0.3]], "caps": false})");
    for (int level = 0; level < kDetailLevels; ++level) {
        SCOPED_TRACE(level);
        const MeshData b = BuildShape(blob, "b", level);
        const MeshData t = BuildShape(tube, "t", level);
        float blobOff = 0, tubeOff = 0;
        for (size_t i = 0; i < b.indices.size(); i += 3) {
            // The middle of a facet is where it strays from a curved surface, while its corners
            // lie on or near it. The middle need not be the worst point, so this measures at most
            // the true deviation.
            const Vector3 mid = (b.vertices[b.indices[i]].position + b.vertices[b.indices[i + 1]].position +
                                 b.vertices[b.indices[i + 2]].position) /
                                3.0f;
            blobOff = std::max(blobOff, std::fabs(glm::length(mid) - 0.5f));
        }
        for (size_t i = 0; i < t.indices.size(); i += 3) {
            const Vector3 mid = (t.vertices[t.indices[i]].position + t.vertices[t.indices[i + 1]].position +
                                 t.vertices[t.indices[i + 2]].position) /
                                3.0f;
            // A lid's middle lies well inside the radius, so counting it would report a large gap
            // where there is none. Wall triangles have corners at different heights, so their
            // middles fall between the ends.
            if (std::fabs(mid.y) < 1e-4f || std::fabs(mid.y - 1) < 1e-4f) continue;  // the lids are exact
            // Wall facets are chords, so they can only lie inside the circle and no absolute value
            // is needed. With 8 sides, say, a wall triangle's middle is about 0.280 from the axis,
            // which is 0.020 off, while the chord's own middle is 0.023 off.
            tubeOff = std::max(tubeOff, 0.3f - glm::length(Vector2(mid.x, mid.z)));
        }
        // Guards against an empty pass: had no facet been measured, the upper limits below would
        // hold trivially.
        EXPECT_GT(blobOff, 0.0f);
        EXPECT_LE(blobOff, b.error * 1.05f);
        EXPECT_LE(tubeOff, t.error * 1.0001f);
        EXPECT_LT(b.error, 0.5f * 0.2f) << "and is no wild over-estimate";
    }
}

TEST(Shapes, BadDescriptionsNameTheFileAndTheField) {
    // The expected paths count from zero, so /points/1/3 is the fourth number of the second point.
    // Faults of a whole list, such as a wrong length or two points in one place, name the list
    // itself. The misspelt "segmnets" is deliberate and shows that unknown keys are refused. The
    // grid of 300 by 300 cells would need 301 * 301 = 90,601 vertices, beyond the reach of a
    // 16-bit index.
    const struct {
        const char* json;
        const char* field;
    } cases[] = {
        {R"({"profile": [[0, 0], [1, 1]]})", "/kind"},
        {R"({"kind": "cone"})", "/kind"},
        {R"({"kind": "lathe", "profile": [[0, 0]]})", "/profile"},
        {R"({"kind": "lathe", "profile": [[0, 0], [-1, 1]]})", "/profile/1/0"},
        {R"({"kind": "lathe", "profile": [[0, 0], [1, "a"]]})", "/profile/1/1"},
        {R"({"kind": "lathe", "profile": [[0, 0], [1, 1]], "segments": 2})", "/segments"},
        {R"({"kind": "lathe", "profile": [[0, 0], [1, 1]], "colors": ["#ff0000"]})", "/colors"},
        {R"({"kind": "lathe", "profile": [[0, 0], [1, 1]], "segmnets": 12})", "/segmnets"},
        {R"({"kind": "tube", "points": [[0, 0, 0, 0.1], [0, 1, 0, 0]]})", "/points/1/3"},
        {R"({"kind": "tube", "points": [[0, 0, 0, 0.1], [0, 0, 0, 0.1]]})", "/points"},
        {R"({"kind": "blob", "parts": []})", "/parts"},
        {R"({"kind": "blob", "parts": [[0, 0, 0, 1, 0, 1]]})", "/parts/0/4"},
        {R"({"kind": "blob", "parts": [[0, 0, 0, 1, 1, 1]], "colors": ["#zz0000"]})", "/colors/0"},
        {R"({"kind": "grid", "size": [1, 1], "cells": [2, 2], "heights": [0, 0]})", "/heights"},
        {R"({"kind": "grid", "size": [1, 1], "cells": [300, 300]})", "/cells"},
        {R"({"kind": "grid", "size": [0, 1], "cells": [1, 1]})", "/size/0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            BuildShape(Json::parse(c.json), "shapes/Bad.json");
            ADD_FAILURE() << "accepted";
        } catch (const ContentError& e) {
            EXPECT_EQ(e.file(), "shapes/Bad.json");
            EXPECT_EQ(e.path(), c.field) << e.what();
        }
    }
}

TEST(Shapes, FoundByNameOnceAndAMissingOrBadFileIsLoggedAndGivesNone) {
    namespace fs = std::filesystem;
    // The process id keeps test processes running at the same time out of each other's folder.
    const fs::path root = fs::temp_directory_path() / ("zorb-shapes-" + std::to_string(::getpid()));
    fs::create_directories(root / "shapes");
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before Find reads it.
    std::ofstream(root / "shapes" / "Pot.json") << R"({"kind": "lathe", "profile": [[0.3, 0], [0.4, 0.5]]})";
    std::ofstream(root / "shapes" / "Broken.json") << R"({"kind": "lathe", "profile": 3})";
    const std::string saved = Resources::ContentRoot();
    Resources::SetContentRoot(root.string());
    LogCapture log;
    const int pot = Shapes::Find("Pot");
    EXPECT_GE(pot, 0);
    EXPECT_EQ(Shapes::Find("Pot"), pot) << "shared";
    // Comparing addresses shows that the second call returns the stored mesh instead of building
    // another.
    EXPECT_EQ(&Shapes::Mesh(pot, 1), &Shapes::Mesh(pot, 1));
    EXPECT_NEAR(Shapes::Info(pot).bounds.max.y, 0.5f, 1e-5f);
    EXPECT_EQ(Shapes::Find("Nowhere"), -1);
    // The repeated lookup is what gives the count below its meaning: a failure that was not
    // remembered would be logged twice.
    EXPECT_EQ(Shapes::Find("Nowhere"), -1);
    EXPECT_EQ(log.Count(LogLevel::Error, "shapes/Nowhere.json"), 1) << "logged once";
    EXPECT_EQ(Shapes::Find("Broken"), -1);
    EXPECT_EQ(log.Count(LogLevel::Error, "shapes/Broken.json: /profile"), 1);
    Resources::SetContentRoot(saved);
    fs::remove_all(root);
}

TEST(Shapes, AGridCoarsensByItsHeightsButNeverBlursItsColours) {
    Json hills = {{"kind", "grid"}, {"size", {8, 8}}, {"cells", {8, 8}}};
    Json heights = Json::array(), colours = Json::array();
    for (int z = 0; z <= 8; ++z)
        for (int x = 0; x <= 8; ++x) {
            // Heights go row by row, with x running fastest. The product stays between -0.3 and
            // 0.3, which is where the limit of 0.6 further down comes from.
            heights.push_back(0.3 * std::sin(x * 0.7) * std::cos(z * 0.5));
            // Neighbouring corners never share a colour, so dropping any vertex would visibly
            // change the pattern.
            colours.push_back((x + z) % 2 ? "ffffff" : "202020");
        }
    hills["heights"] = heights;
    const MeshData fine = BuildShape(hills, "g", 0), coarse = BuildShape(hills, "g", kDetailLevels - 1);
    // 8 by 8 cells have 9 by 9 corners. The finest level uses every given height as it is, so its
    // error is exactly zero.
    EXPECT_EQ(fine.vertices.size(), 81u);
    EXPECT_LT(coarse.vertices.size(), fine.vertices.size());
    EXPECT_EQ(fine.error, 0.0f);
    EXPECT_GT(coarse.error, 0.05f) << "the hills it flattens";
    EXPECT_LE(coarse.error, 0.6f) << "no more than their whole height";
    hills["colors"] = colours;
    for (int level = 0; level < kDetailLevels; ++level)
        EXPECT_EQ(BuildShape(hills, "g", level).vertices.size(), 81u) << level;
}

TEST(Shapes, ABlobTooFineForSixteenBitIndicesIsBuiltCoarserInstead) {
    // Eight separate balls at the corners of a cube: at 128 cells across, about 100k surface vertices.
    Json parts = Json::array();
    // Each bit of i picks the sign on one axis: 5 is binary 101, giving (0.5, -0.5, 0.5).
    // Neighbouring centres are 1 apart and the radii are 0.45, so a gap of 0.1 keeps the balls
    // separate.
    for (int i = 0; i < 8; ++i)
        parts.push_back({i & 1 ? 0.5 : -0.5, i & 2 ? 0.5 : -0.5, i & 4 ? 0.5 : -0.5, 0.45, 0.45, 0.45});
    const Json fine = {{"kind", "blob"}, {"parts", parts}, {"blend", 0}, {"resolution", 128}};
    const MeshData m = BuildShape(fine, "b", 0);
    // The two limits work together: the upper one keeps the indices within 16 bits, and the lower
    // one catches a builder that falls back much further than needed.
    EXPECT_GT(m.vertices.size(), 40000u) << "coarsened no more than it must";
    EXPECT_LE(m.vertices.size(), 65535u);
    EXPECT_EQ(OpenEdges(m), 0);
}
