// The renderer's CPU side: primitive meshes, culling, text layout and how canvases turn into shapes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "engine/assets/Resources.h"
#include "engine/assets/SceneLoader.h"
#include "engine/backends/sdl/SdlFile.h"
#include "engine/core/QualitySettings.h"
#include "engine/core/Screen.h"
#include "engine/platform/Application.h"
#include "engine/render/CanvasPainter.h"
#include "engine/render/FontAtlas.h"
#include "engine/render/Frustum.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderScale.h"
#include "engine/render/TextLayout.h"
#include "engine/render/UiGeometry.h"
#include "engine/runtime/EngineModule.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichText.h"
#include "support/TestSupport.h"

using namespace engine;

namespace {

// Sums signed tetrahedra between the origin and each triangle, a·(b×c)/6, so the winding of a face
// decides the sign of its share. For a centred unit box each of the 12 triangles adds 1/12 and the
// total is 1. The index count must be a multiple of 3, since the loop reads three at a time, and
// the sum is kept in double so that many small terms do not drift.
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

// One atlas is shared by the tests here and loaded on first use. A failed load is recorded but
// does not stop the caller, and the next call tries again, so tests that need glyphs assert
// loaded() themselves.
FontAtlas& Font() {
    static FontAtlas font;
    if (!font.loaded()) {
        std::string error;
        auto bytes = SdlFile::ReadFont(ZORB_FIXTURES_DIR, &error);
        EXPECT_TRUE(bytes) << error;
        if (bytes) {
            EXPECT_TRUE(font.Load(*bytes, &error)) << error;
        }
    }
    return font;
}

}  // namespace

TEST(Primitives, AreOutwardFacingSolidsOfTheDocumentedSize) {
    const float pi = math::kPi;
    // The expected volumes follow from a radius of 0.5. The capsule, 2 high, is a cylinder of
    // height 1 (pi * 0.25) plus two half spheres (pi / 6). The cylinder is pi * 0.25 * 2, and the
    // cone a third of pi * 0.25.
    struct Case {
        PrimitiveType type;
        Vector3 size;
        float volume;  // 0: not a closed solid
        // A fraction of the volume, not an absolute amount: the rounded box may differ from 0.96
        // by 0.96 * 0.03, about 0.029. The round shapes need the slack because flat facets only
        // approximate them.
        float tolerance;
    } cases[] = {
        {PrimitiveType::Box, {1, 1, 1}, 1.0f, 1e-4f},
        {PrimitiveType::RoundedBox, {1, 1, 1}, 0.96f, 0.03f},
        {PrimitiveType::Sphere, {1, 1, 1}, pi / 6, 0.02f},
        {PrimitiveType::Capsule, {1, 2, 1}, pi * 0.25f + pi / 6, 0.02f},
        {PrimitiveType::Cylinder, {1, 2, 1}, pi * 0.5f, 0.02f},
        {PrimitiveType::Cone, {1, 1, 1}, pi / 12, 0.02f},
        {PrimitiveType::Plane, {1, 0, 1}, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(EnumNames<PrimitiveType>::values[static_cast<int>(c.type)].first);
        const MeshData& m = PrimitiveMesh(c.type);
        // Addresses are compared, not contents: a second call has to return the very same object.
        EXPECT_EQ(&m, &PrimitiveMesh(c.type)) << "built once and shared";
        ASSERT_FALSE(m.indices.empty());
        ASSERT_EQ(m.indices.size() % 3, 0u);
        // The loops below and Volume index the vertices without a check, so a bad index has to end
        // the test here.
        for (uint16_t i : m.indices) ASSERT_LT(i, m.vertices.size());
        Vector3 size = m.bounds.max - m.bounds.min;
        EXPECT_NEAR(size.x, c.size.x, 1e-4f);
        EXPECT_NEAR(size.y, c.size.y, 1e-4f);
        EXPECT_NEAR(size.z, c.size.z, 1e-4f);
        // With the size already checked, a centre at the origin fixes the extents too: the box
        // must span -0.5 to 0.5 on each axis.
        EXPECT_LT(glm::length(m.bounds.center()), 1e-4f);
        int inward = 0;
        for (size_t i = 0; i < m.indices.size(); i += 3) {
            const MeshVertex& a = m.vertices[m.indices[i]];
            const MeshVertex& b = m.vertices[m.indices[i + 1]];
            const MeshVertex& d = m.vertices[m.indices[i + 2]];
            // The cross product of two edges gives the side the winding faces. It is compared with
            // the sum of the corner normals because on a curved surface no single corner's normal
            // stands for the whole facet. A triangle without area gives 0 and counts as inward.
            Vector3 face = glm::cross(b.position - a.position, d.position - a.position);
            if (glm::dot(face, a.normal + b.normal + d.normal) <= 0) ++inward;
        }
        EXPECT_EQ(inward, 0) << "triangles facing against their normals";
        for (const MeshVertex& v : m.vertices) ASSERT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
        // The enclosed volume is positive only when every face winds outwards and the surface is closed.
        if (c.volume > 0) {
            EXPECT_NEAR(Volume(m), c.volume, c.volume * c.tolerance);
        }
    }
}

TEST(Culling, KeepsWhatTheCameraCanSeeAndDropsTheRest) {
    // A camera at the origin looking along +z, 90 degrees wide, 1 to 100 m.
    Matrix4 vp = glm::perspectiveLH_NO(90.0f * math::Deg2Rad, 1.0f, 1.0f, 100.0f);
    // At 90 degrees and an aspect of 1 the side planes are x = ±z and y = ±z, which makes the
    // cases below easy to work out by hand.
    Frustum f = Frustum::FromMatrix(vp);
    auto box = [](Vector3 c, float half) { return Bounds{c - Vector3(half), c + Vector3(half)}; };
    // The box far to the right spans x 29 to 31 at a depth of at most 11, so all of it lies beyond
    // x = z. The one across the left edge spans x -11.5 to -9.5, and its corner at x = -9.5, z =
    // 11 is inside. The box around the camera has its centre before the near plane but reaches
    // from there to z = 5, so testing centres alone would drop it.
    struct Case {
        const char* what;
        Bounds b;
        bool visible;
    } cases[] = {
        {"straight ahead", box({0, 0, 10}, 1), true},
        {"behind", box({0, 0, -10}, 1), false},
        {"far to the right", box({30, 0, 10}, 1), false},
        {"across the left edge", box({-10.5f, 0, 10}, 1), true},
        {"beyond the far plane", box({0, 0, 120}, 1), false},
        {"around the camera", box({0, 0, 0}, 5), true},
    };
    for (const Case& c : cases) EXPECT_EQ(f.Intersects(c.b), c.visible) << c.what;
}

TEST(TextLayoutTest, AlignsTheBlockInItsRectangle) {
    FontAtlas& font = Font();
    ASSERT_TRUE(font.loaded());
    std::vector<TextRun> runs;
    SplitPlainText("Hello", Color::White(), runs);
    const Rect rect{100, 50, 400, 200};
    // The checks rely on the order of the enum: a % 3 is the column (left, centre, right) and a /
    // 3 the row (upper, middle, lower). Value 5, for example, is right-aligned in the middle row.
    for (int a = 0; a < 9; ++a) {
        auto anchor = static_cast<TextAnchor>(a);
        SCOPED_TRACE(EnumNames<TextAnchor>::values[a].first);
        TextLayoutResult out;
        LayoutText(font, runs, 40, anchor, rect, out);
        ASSERT_EQ(out.quads.size(), 5u);
        ASSERT_EQ(out.lines, 1);
        const Rect& b = out.bounds;
        // The height of a line comes from the font's ascent and descent, scaled from the atlas's
        // base size to 40, and not from the letters in it. Text therefore keeps its place when its
        // characters change.
        EXPECT_NEAR(b.height, 40.0f * (font.ascent() - font.descent()) / FontAtlas::kBasePixelHeight, 0.01f);
        switch (a % 3) {
            case 0:
                EXPECT_NEAR(b.x, rect.x, 0.01f);
                break;
            case 1:
                EXPECT_NEAR(b.center().x, rect.center().x, 0.01f);
                break;
            default:
                EXPECT_NEAR(b.x + b.width, rect.x + rect.width, 0.01f);
                break;
        }
        switch (a / 3) {
            case 0:
                // The interface's y axis points up, so the top edge is y + height and the upper
                // row is the one that touches it.
                EXPECT_NEAR(b.y + b.height, rect.y + rect.height, 0.01f);
                break;
            case 1:
                EXPECT_NEAR(b.center().y, rect.center().y, 0.01f);
                break;
            default:
                EXPECT_NEAR(b.y, rect.y, 0.01f);
                break;
        }
        // Quads carry the distance field's padding around the ink, and no more.
        const float pad = FontAtlas::kPadding * 40.0f / FontAtlas::kBasePixelHeight + 1;
        for (const GlyphQuad& q : out.quads) {
            EXPECT_GE(q.min.x, rect.x - pad);
            EXPECT_LE(q.max.x, rect.x + rect.width + pad);
        }
    }
}

TEST(TextLayoutTest, BreaksAtLineFeedsAndWrapsAtSpaces) {
    FontAtlas& font = Font();
    ASSERT_TRUE(font.loaded());
    // Lays the text out in a rectangle of the given width. A width of 1e6 is wide enough that only
    // line feeds can break the text.
    auto lines = [&](const char* text, float width) {
        std::vector<TextRun> runs;
        ParseRichText(text, Color::White(), runs);
        TextLayoutResult out;
        LayoutText(font, runs, 20, TextAnchor::UpperLeft, {0, 0, width, 100}, out);
        return out;
    };
    // The widths below are multiples of a measured word rather than fixed numbers, so the test
    // does not depend on the metrics of the font.
    float wordWidth = lines("Income", 1e6f).bounds.width;
    EXPECT_EQ(lines("Income per second", 1e6f).lines, 1);
    // One and a half times the first word holds any single word of the three, but neither \"Income
    // per\" nor \"per second\".
    EXPECT_EQ(lines("Income per second", wordWidth * 1.5f).lines, 3) << "each word on its own line";
    EXPECT_EQ(lines("Income", wordWidth * 0.5f).lines, 1) << "a word too long still stays whole";
    EXPECT_EQ(lines("Level\n<color=red>12</color>", 1e6f).lines, 2);
    auto twoLines = lines("A\nB", 1e6f);
    ASSERT_EQ(twoLines.quads.size(), 2u);
    // With y up, the lowest point of the first line's quad lies above the highest point of the
    // second's. The 1 allows for the quads' padding, which may make them touch or overlap
    // slightly.
    EXPECT_GT(twoLines.quads[0].min.y, twoLines.quads[1].max.y - 1) << "the second line sits below the first";
    // Trailing spaces do not push right-aligned text off its edge.
    std::vector<TextRun> runs;
    SplitPlainText("Hi   ", Color::White(), runs);
    TextLayoutResult right;
    LayoutText(font, runs, 20, TextAnchor::UpperRight, {0, 0, 300, 50}, right);
    ASSERT_EQ(right.quads.size(), 2u);
    // The ink has to end within 10 units of the right edge at 300. If the three trailing spaces
    // counted towards the width, the letters would be pushed left by them.
    EXPECT_GT(right.quads[1].max.x, 290.0f);
}

TEST(TextLayoutTest, KeepsTheColouredRunsAndScalesWithTheFontSize) {
    FontAtlas& font = Font();
    ASSERT_TRUE(font.loaded());
    std::vector<TextRun> runs;
    ParseRichText("Coins <color=#ffd23f>1.5K</color>", Color::White(), runs);
    TextLayoutResult small, big;
    LayoutText(font, runs, 20, TextAnchor::MiddleLeft, {0, 0, 1000, 100}, small);
    LayoutText(font, runs, 40, TextAnchor::MiddleLeft, {0, 0, 1000, 100}, big);
    // Five quads for \"Coins\" and four for \"1.5K\". Quads follow the order of the text, so
    // indices 0 to 4 are the white run and 5 to 8 the coloured one.
    ASSERT_EQ(small.quads.size(), 9u);  // the space has no ink
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(small.quads[i].color, Color::White());
    Color gold;
    // The expected colour is parsed from the same hex text, so the two can be compared exactly
    // without rounding by hand.
    ASSERT_TRUE(ParseHexColor("#ffd23f", gold));
    for (size_t i = 5; i < 9; ++i) EXPECT_EQ(small.quads[i].color, gold);
    EXPECT_NEAR(big.bounds.width, small.bounds.width * 2, 0.5f);
}

TEST(TextLayoutTest, DecodesUtf8AndSurvivesBadBytesAndBadFonts) {
    std::vector<uint32_t> codes;
    // One character each of one, two, three and four bytes. For the second, 0xC3 gives the bits 3
    // and 0xA9 the bits 0x29, and 3 * 64 + 0x29 is 0xE9.
    DecodeUtf8("a\xc3\xa9\xe2\x82\xac\xf0\x9f\x99\x82", codes);
    EXPECT_EQ(codes, (std::vector<uint32_t>{'a', 0xE9, 0x20AC, 0x1F642}));
    codes.clear();
    // The literal is split because a hex escape takes in every hex digit that follows: written
    // together, the b would become part of the escape. 0xFF can never occur in UTF-8, and 0xC3 at
    // the end lacks its second byte. Each becomes U+FFFD, while the b between them survives.
    DecodeUtf8(
        "\xff"
        "b\xc3",
        codes);
    EXPECT_EQ(codes, (std::vector<uint32_t>{0xFFFD, 'b', 0xFFFD}));

    FontAtlas broken;
    std::string error;
    EXPECT_FALSE(broken.Load("definitely not a font", &error));
    EXPECT_FALSE(error.empty());
    std::vector<TextRun> runs;
    SplitPlainText("text", Color::White(), runs);
    TextLayoutResult out;
    // An atlas that failed to load can still be passed to the layout, which then gives no quads.
    LayoutText(broken, runs, 20, TextAnchor::UpperLeft, {0, 0, 100, 100}, out);
    EXPECT_TRUE(out.quads.empty());

    // A character the font lacks still takes space and never stops the rest.
    SplitPlainText(
        "a\xe4\xb8\x80"
        "b",
        Color::White(), runs);
    LayoutText(Font(), runs, 20, TextAnchor::UpperLeft, {0, 0, 500, 100}, out);
    // Only the two letters are certain to have ink. Whether the character between them draws a
    // replacement is left open, hence at least 2.
    EXPECT_GE(out.quads.size(), 2u);
}

namespace {

// From painted geometry: the colour of the filled rectangle of the given half size (the button's face), the
// strongest glyph alpha, and how many rings and glyphs there are.
struct Painted {
    // Stays fully transparent when no rectangle of the wanted size is found, so a missing face
    // shows up as zeros in the tests.
    Color face{0, 0, 0, 0};
    float glyphAlpha = 0;
    int rings = 0;
    int glyphs = 0;
};

// The first vertex of each shape: a shape is a quad (4 vertices, 6 indices) or, with a hole left out, a
// frame (8 vertices, 24 indices).
std::vector<size_t> ShapeStarts(const UiGeometry& g) {
    std::vector<size_t> starts;
    // The condition keeps six indices readable from k on, which is what the quad check below looks
    // at.
    for (size_t k = 0; k + 5 < g.indices.size();) {
        // The first index of a shape is taken as its lowest vertex. A painter that began a shape
        // with another corner would break both this walk and the lookup in Inspect.
        const uint32_t base = g.indices[k];
        starts.push_back(base);
        // A quad uses only base to base + 3, whereas a frame has to reach one of its inner
        // vertices, base + 4 or higher, within its first six indices. That is the only thing that
        // tells the two apart here, and a wrong guess would put every later shape out of step.
        const bool quad = std::all_of(g.indices.begin() + static_cast<std::ptrdiff_t>(k),
                                      g.indices.begin() + static_cast<std::ptrdiff_t>(k + 6),
                                      [base](uint32_t i) { return i >= base && i < base + 4; });
        k += quad ? 6 : 24;
    }
    return starts;
}

// Looks at just the first vertex of each shape, as colour and shape values are taken to be the
// same for the whole shape. A negative shape[0] marks a glyph and a positive shape[3] a ring; a
// filled rectangle has 0 in shape[3] and its half size in the first two values. Other shapes are
// ignored, and if several faces match, the last one painted wins.
Painted Inspect(const UiGeometry& g, Vector2 faceHalfSize) {
    Painted p;
    for (size_t i : ShapeStarts(g)) {
        const UiVertex& v = g.vertices[i];
        Color c(v.color[0] / 255.0f, v.color[1] / 255.0f, v.color[2] / 255.0f, v.color[3] / 255.0f);
        if (v.shape[0] < 0) {
            p.glyphAlpha = std::max(p.glyphAlpha, c.a);
            ++p.glyphs;
        } else if (v.shape[3] > 0) {
            ++p.rings;
        } else if (v.shape[3] == 0 && std::fabs(v.shape[0] - faceHalfSize.x) < 0.01f &&
                   std::fabs(v.shape[1] - faceHalfSize.y) < 0.01f) {
            p.face = c;
        }
    }
    return p;
}

// A canvas scene on an 800 x 600 screen, made active and stepped once; null (and a failure) if it
// does not load.
std::unique_ptr<Scene> PainterScene(const char* json, const char* file) {
    testsupport::ResetEngineClock();
    RegisterEngine();
    // Set before the scene is loaded and stepped, so that the canvas is laid out for this size.
    // The positions expected by the tests depend on it.
    Screen::SetSize(800, 600);
    std::string error;
    auto scene = SceneLoader::LoadText(json, file, &error);
    if (!scene) {
        ADD_FAILURE() << error;
        return nullptr;
    }
    // The active scene is handed over as a plain pointer while the caller owns the object, so each
    // test sets the active scene back to null at its end.
    Scene::SetActive(scene.get());
    scene->Step(1.0 / 60);
    return scene;
}

}  // namespace

TEST(CanvasPainterTest, ButtonsShowPressedAndDisabledAndTheStickIsARingAndKnob) {
    auto scene = PainterScene(R"({"objects": [
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Button", "components": [
           {"type": "RectTransform", "sizeDelta": [200, 80]},
           {"type": "Image", "color": "#4080ff", "cornerRadius": 20}, {"type": "Button"}],
         "children": [{"name": "Label", "components": [
           {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
           {"type": "Text", "text": "GO", "fontSize": 40, "alignment": "MiddleCenter"}]}]},
        {"name": "Stick", "components": [
           {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "anchoredPosition": [150, 150],
            "sizeDelta": [240, 240]},
           {"type": "Image", "color": "#00000000"},
           {"type": "Joystick", "background": {"ref": "Canvas/Stick/Ring"}, "knob": {"ref": "Canvas/Stick/Ring/Knob"}}],
         "children": [{"name": "Ring", "components": [
           {"type": "RectTransform", "sizeDelta": [200, 200]}, {"type": "Image", "color": "#ffffffaa"}],
           "children": [{"name": "Knob", "components": [
             {"type": "RectTransform", "sizeDelta": [90, 90]}, {"type": "Image", "color": "#ffffff"}]}]}]}
      ]}]})",
                              "painter.json");
    ASSERT_TRUE(scene);
    CanvasPainter painter(Font());
    // Each call paints into fresh geometry with the same painter and no step in between, so
    // changes made to the button have to show at once. The half size 100 x 40 belongs to the
    // button's sizeDelta of 200 x 80.
    auto paint = [&] {
        UiGeometry g;
        painter.PaintScreen(*scene, g);
        return Inspect(g, {100, 40});
    };
    Button* button = scene->FindByPath("Canvas/Button")->GetComponent<Button>();

    Painted normal = paint();
    // The blue of #4080ff is 255, so 1.0 here also proves that the face was found: Painted starts
    // with 0.
    EXPECT_NEAR(normal.face.b, 1.0f, 0.01f);
    EXPECT_GT(normal.glyphs, 0);
    EXPECT_EQ(normal.rings, 1) << "the stick's background is drawn as a ring";

    PointerEventData press;
    press.pointerId = 0;
    button->OnPointerDown(press);
    Painted pressed = paint();
    // The channels of the normal face add up to (64 + 128 + 255) / 255, about 1.75, so the pressed
    // one has to come out below about 1.58.
    EXPECT_LT(pressed.face.r + pressed.face.g + pressed.face.b,
              (normal.face.r + normal.face.g + normal.face.b) * 0.9f);
    // Released before the button is disabled, so the darker pressed look cannot mix with the
    // disabled one.
    button->OnPointerUp(press);

    button->interactable = false;
    Painted disabled = paint();
    // The gap between the strongest and weakest channel, a simple measure of how colourful
    // something is; grey gives 0. The normal face has (255 - 64) / 255, about 0.75, so the
    // disabled one must stay below about 0.45.
    auto spread = [](const Color& c) { return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}); };
    EXPECT_LT(spread(disabled.face), spread(normal.face) * 0.6f) << "a disabled button loses its colour";
    EXPECT_LT(disabled.glyphAlpha, normal.glyphAlpha * 0.8f) << "and its label fades";

    // Motion changes what is drawn, the label with its button: half the size, moved right, half as opaque.
    button->interactable = true;
    // These fields act on painting alone: the scene is not stepped again before it is painted, and
    // the size in the layout stays 200 x 80.
    auto* rt = button->GetComponent<RectTransform>();
    rt->motionScale = 0.5f;
    rt->motionOffset = Vector2(100, 0);
    rt->motionAlpha = 0.5f;
    UiGeometry g;
    painter.PaintScreen(*scene, g);
    // Half of the 100 x 40 used before, because motionScale shrinks the painted rectangle. With
    // the old half size the face would not be found.
    Painted moved = Inspect(g, {50, 20});
    EXPECT_NEAR(moved.face.a, normal.face.a * 0.5f, 0.02f);
    EXPECT_NEAR(moved.glyphAlpha, normal.glyphAlpha * 0.5f, 0.02f);
    // The mean x of the face's corners is its centre. The button sits in the middle of the 800
    // wide screen, at 400, and the offset of 100 moves it to 500.
    float x = 0.0f;
    int corners = 0;
    for (const UiVertex& v : g.vertices)
        if (v.shape[3] == 0 && std::fabs(v.shape[0] - 50) < 0.01f && std::fabs(v.shape[1] - 20) < 0.01f) {
            x += v.position[0];
            ++corners;
        }
    ASSERT_GT(corners, 0) << "no face of half the size";
    EXPECT_NEAR(x / static_cast<float>(corners), 500.0f, 1.0f);
    Scene::SetActive(nullptr);
}

// The painter keeps its canvases across frames: one that wakes, comes or goes later must still be
// followed, in the frame it happens.
TEST(CanvasPainterTest, CanvasesThatWakeComeOrGoLaterArePaintedOrNotInThatFrame) {
    auto scene = PainterScene(R"({"objects": [
      {"name": "Red", "components": [{"type": "Canvas"}], "children": [{"name": "Panel", "components": [
         {"type": "RectTransform", "sizeDelta": [100, 50]}, {"type": "Image", "color": "#ff0000"}]}]},
      {"name": "Green", "active": false, "components": [{"type": "Canvas"}], "children": [{"name": "Panel",
         "components": [{"type": "RectTransform", "sizeDelta": [100, 50]}, {"type": "Image", "color": "#00ff00"}]}]}
      ]})",
                              "kept.json");
    ASSERT_TRUE(scene);
    // One painter serves the whole test on purpose. A new one for each paint would have nothing
    // kept from earlier frames and could not show a stale list.
    CanvasPainter painter(Font());
    // Panels painted per colour: red, green.
    auto paint = [&] {
        UiGeometry g;
        painter.PaintScreen(*scene, g);
        std::pair<int, int> n{0, 0};
        for (size_t i : ShapeStarts(g)) {
            const UiVertex& v = g.vertices[i];
            // Exact byte values with full alpha, so only the two panels' own colours count.
            if (v.color[0] == 255 && v.color[1] == 0 && v.color[3] == 255) ++n.first;
            if (v.color[0] == 0 && v.color[1] == 255 && v.color[3] == 255) ++n.second;
        }
        return n;
    };
    GameObject* green = scene->FindByPath("Green");
    EXPECT_EQ(paint(), std::make_pair(1, 0));
    // No step runs between this and the paint, so the painter itself has to notice the change.
    green->SetActive(true);
    EXPECT_EQ(paint(), std::make_pair(1, 1)) << "a canvas that was inactive when first painted";
    GameObject* copy = scene->Instantiate(scene->FindByPath("Red"));
    EXPECT_EQ(paint(), std::make_pair(2, 1)) << "a canvas made after the first paint";
    scene->Destroy(copy);
    // Destroy has been called but the scene has not been stepped yet, so the copy may still exist.
    // It must already be left out, and the paint after the step checks that the painter does not
    // hold on to it.
    EXPECT_EQ(paint(), std::make_pair(1, 1)) << "a canvas being destroyed";
    scene->Step(1.0 / 60);
    EXPECT_EQ(paint(), std::make_pair(1, 1)) << "and once it is gone";
    green->SetActive(false);
    EXPECT_EQ(paint(), std::make_pair(1, 0));
    scene.reset();
    Scene::SetActive(nullptr);
}

namespace {

// The distance from a rounded rectangle's edge as the interface shader measures it (negative inside).
float RoundedRectDistance(Vector2 p, const Rect& r, float radius) {
    const Vector2 half = r.size() * 0.5f;
    // A radius larger than half the shorter side would make the corner arcs overlap.
    radius = std::clamp(radius, 0.0f, std::min(half.x, half.y));
    // Folds the point into one quadrant and measures it from the centre of that corner's arc. For
    // the 120 x 120 disc of radius 60, the centre gives q = (0, 0) and a distance of -60, and the
    // middle of an edge gives q = (60, 0) and 0.
    const Vector2 q = glm::abs(p - r.center()) - half + Vector2(radius);
    // The first term counts where q is positive on some axis, the second only where it is negative
    // on both, so at most one of them is non-zero.
    return glm::length(glm::max(q, Vector2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - radius;
}

}  // namespace

// A drop shadow under an opaque face, and a ring, leave out the middle nothing of theirs would show in:
// the cut must stay inside the face (and the ring's inner edge) with room for the anti-aliasing, or the
// picture changes.
TEST(UiGeometryTest, ShadowsAndRingsLeaveOutOnlyWhatCannotShow) {
    // The default mapping leaves positions in the coordinates of the rectangles, which is why
    // vertices can be compared with them directly below.
    const PlaneMapping screen;
    struct Case {
        const char* name;
        Rect face;
        float radius;
    };
    const Case cases[] = {
        {"disc", {100, 100, 120, 120}, 60},
        {"rounded key", {40, 300, 230, 78}, 39},
        {"square corners", {10, 10, 200, 50}, 0},
        {"small corners", {300, 20, 160, 90}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rect shadow = c.face;
        // The shadow is offset from the face, so the cut has to respect two different rectangles:
        // it must be hidden by the face and also lie within the shadow's own quad.
        shadow.y -= 6;
        UiGeometry g;
        g.SoftShadow(screen, shadow, c.radius, 7, {0, 0, 0, 0.22f}, &c.face, c.radius);
        // Four outer corners come first and four inner ones after them; the checks below rely on
        // this order. The 24 indices are eight triangles, two for each side of the frame.
        ASSERT_EQ(g.vertices.size(), 8u) << "a frame around the hidden middle";
        ASSERT_EQ(g.indices.size(), 24u);
        UiGeometry whole;
        // The same shadow without a face gives the uncut quad to compare with. Its corners must
        // match exactly, since cutting the middle may not move the outside.
        whole.SoftShadow(screen, shadow, c.radius, 7, {0, 0, 0, 0.22f});
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(g.vertices[k].position[0], whole.vertices[k].position[0]) << "the outside is unchanged";
            EXPECT_EQ(g.vertices[k].position[1], whole.vertices[k].position[1]);
            const Vector2 inner(g.vertices[4 + k].position[0], g.vertices[4 + k].position[1]);
            // Checking the corners is enough: a rounded rectangle is convex, so if all four
            // corners of the hole are at least 1.5 inside, so is everything between them.
            EXPECT_LE(RoundedRectDistance(inner, c.face, c.radius), -1.5f) << "the face hides the cut";
            // How far the corner lies beyond the shadow's rectangle on each axis, negative when
            // inside. The quad may exceed it by the softness of 7; a hole reaching further would
            // turn the frame inside out.
            const Vector2 off = glm::abs(inner - shadow.center()) - shadow.size() * 0.5f;
            EXPECT_LE(std::max(off.x, off.y), 7.0f + 1e-3f) << "the cut is within the shadow's quad";
        }

        const float thickness = 6;
        UiGeometry ring;
        ring.Ring(screen, c.face, c.radius, thickness, Color::White());
        ASSERT_EQ(ring.vertices.size(), 8u);
        for (int k = 4; k < 8; ++k) {
            const Vector2 inner(ring.vertices[k].position[0], ring.vertices[k].position[1]);
            // The ring's inner edge is 6 inside the face's outline, so the hole may start only 7.5
            // inside it.
            EXPECT_LE(RoundedRectDistance(inner, c.face, c.radius), -thickness - 1.5f)
                << "only the ring's empty middle is cut";
        }
    }

    // Without a face on top, or with one too small to cut, the shadow is the plain quad.
    UiGeometry g;
    g.SoftShadow(screen, {0, 0, 50, 50}, 8, 4, {0, 0, 0, 0.2f});
    const Rect tiny(0, 0, 3, 3);
    // In a 3 x 3 face with radius 1 only the centre point is 1.5 deep, which leaves no area to
    // cut.
    g.SoftShadow(screen, tiny, 1, 4, {0, 0, 0, 0.2f}, &tiny, 1);
    // Both shadows went into the same geometry: two quads have 8 vertices and 12 indices. A single
    // frame also has 8 vertices, so the index count is what tells them apart.
    EXPECT_EQ(g.vertices.size(), 8u);
    EXPECT_EQ(g.indices.size(), 12u);
}

TEST(Primitives, CoarserLevelsHaveFewerTrianglesAndStayWithinTheirError) {
    const PrimitiveType round[] = {PrimitiveType::Sphere, PrimitiveType::Capsule, PrimitiveType::Cylinder,
                                   PrimitiveType::Cone, PrimitiveType::RoundedBox};
    for (PrimitiveType type : round) {
        SCOPED_TRACE(EnumNames<PrimitiveType>::values[static_cast<int>(type)].first);
        // Starts at 1 because each level is compared with the next finer one. Level 0 has nothing
        // to be compared with.
        for (int level = 1; level < kDetailLevels; ++level) {
            const MeshData& finer = PrimitiveMesh(type, level - 1);
            const MeshData& m = PrimitiveMesh(type, level);
            ASSERT_TRUE(HasOwnMesh(type, level));
            EXPECT_LT(m.indices.size(), finer.indices.size()) << "level " << level;
            EXPECT_GT(m.error, finer.error) << "level " << level;
            EXPECT_GT(Volume(m), 0.0f) << "closed and outward at level " << level;
            for (uint16_t i : m.indices) ASSERT_LT(i, m.vertices.size());
        }
    }
    // The error is a real bound: no facet's centre of a sphere lies further inside than it says.
    for (int level = 0; level < kDetailLevels; ++level) {
        const MeshData& m = PrimitiveMesh(PrimitiveType::Sphere, level);
        float deepest = 0;
        for (size_t i = 0; i < m.indices.size(); i += 3) {
            Vector3 c = (m.vertices[m.indices[i]].position + m.vertices[m.indices[i + 1]].position +
                         m.vertices[m.indices[i + 2]].position) /
                        3.0f;
            // The sphere has a radius of 0.5 and its corners lie on the surface, so the middle of
            // a flat facet sinks below it. The average of the three corners is taken as that
            // middle.
            deepest = std::max(deepest, 0.5f - glm::length(c));
        }
        EXPECT_LE(deepest, m.error) << "level " << level;
    }
    // Flat-sided meshes have one shape for every level.
    for (PrimitiveType type : {PrimitiveType::Box, PrimitiveType::Plane}) {
        EXPECT_FALSE(HasOwnMesh(type, 2));
        EXPECT_EQ(&PrimitiveMesh(type, 3), &PrimitiveMesh(type, 0));
    }
    // A level past the last is clamped to the coarsest mesh instead of reading beyond the table.
    EXPECT_EQ(&PrimitiveMesh(PrimitiveType::Sphere, 99),
              &PrimitiveMesh(PrimitiveType::Sphere, kDetailLevels - 1));
}

TEST(Primitives, DetailLevelIsTheCoarsestWithinTheTolerance) {
    const float coarsest = PrimitiveMesh(PrimitiveType::Sphere, kDetailLevels - 1).error;
    const float finest = PrimitiveMesh(PrimitiveType::Sphere, 0).error;
    // A mesh's error times unitsToPixels is its error on screen in pixels. For the speck even the
    // coarsest comes to 0.5, within 1; for the full screen even the finest comes to 2, so level 0
    // is the fallback. With a tolerance of 0 and a size of 0 the product would pass at every
    // level, yet the finest is wanted. A comparison with NaN is false, which must not lead to a
    // coarse mesh either.
    struct Case {
        const char* what;
        PrimitiveType type;
        float unitsToPixels, tolerance;
        int level;
    } cases[] = {
        {"a speck", PrimitiveType::Sphere, 0.5f / coarsest, 1.0f, kDetailLevels - 1},
        {"filling the screen", PrimitiveType::Sphere, 2.0f / finest, 1.0f, 0},
        {"no tolerance: always the finest", PrimitiveType::Sphere, 0.0f, 0.0f, 0},
        {"a bad size", PrimitiveType::Sphere, std::nanf(""), 1.0f, 0},
        {"a box has one level", PrimitiveType::Box, 0.0f, 1.0f, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DetailLevel(c.type, c.unitsToPixels, c.tolerance), c.level) << c.what;
    // In between, the level chosen keeps the error within the tolerance (level 0 is the fallback) and the
    // next coarser would not.
    for (float px : {20.0f, 60.0f, 200.0f, 600.0f}) {
        const int level = DetailLevel(PrimitiveType::Sphere, px, 1.0f);
        if (level > 0) {
            EXPECT_LE(PrimitiveMesh(PrimitiveType::Sphere, level).error * px, 1.0f) << px;
        }
        // Without this guard the coarsest level would be compared with itself, as PrimitiveMesh
        // clamps the level.
        if (level + 1 < kDetailLevels) {
            EXPECT_GT(PrimitiveMesh(PrimitiveType::Sphere, level + 1).error * px, 1.0f);
        }
    }
}

TEST(RenderScale, CapsPixelsPerPointAndTheShortSideThenAppliesTheDynamicScale) {
    const QualityBudget medium = QualitySettings::Of(QualityLevel::Medium);
    const QualityBudget lowest = QualitySettings::Of(QualityLevel::Lowest);
    // A copy of medium with both caps at 0, which means no cap rather than a size of nothing.
    QualityBudget uncapped = medium;
    uncapped.maxPixelsPerPoint = 0;
    uncapped.maxShortSide = 0;
    // The phone has 1170 / 3 = 390 points across. At two pixels a point that is 780, and 2532
    // shrinks by the same factor to 1688. The lowered request has 936 / 390 = 2.4 pixels a point,
    // so it is scaled by 2 / 2.4: 2025 becomes 1687.5 and is expected as 1687. The 4K window is
    // halved by its short side, 2160 to 1080. A dynamic scale of 0.1 is raised to the budget's
    // 0.5.
    struct Case {
        const char* what;
        int w, h, drawableWidth;
        float ratio;
        // A reference, so the budgets above must outlive the table; a temporary placed in a row
        // would not.
        const QualityBudget& budget;
        float dynamic;
        TargetSize size;
    } cases[] = {
        {"a desktop window as it is", 1280, 720, 1280, 1.0f, medium, 1.0f, {1280, 720}},
        {"the game's own lower resolution", 1024, 576, 1280, 1.0f, medium, 1.0f, {1024, 576}},
        {"a phone page at ratio 3: two pixels a point", 1170, 2532, 1170, 3.0f, medium, 1.0f, {780, 1688}},
        {"a lowered request at ratio 3 is capped the same", 936, 2025, 1170, 3.0f, medium, 1.0f, {780, 1687}},
        {"a 4K desktop: short side 1080", 3840, 2160, 3840, 1.0f, medium, 1.0f, {1920, 1080}},
        {"lowest: one pixel a point", 1170, 2532, 1170, 3.0f, lowest, 1.0f, {390, 844}},
        {"lowest: short side 720", 1920, 1080, 1920, 1.0f, lowest, 1.0f, {1280, 720}},
        {"dynamic resolution halves it", 1280, 720, 1280, 1.0f, medium, 0.5f, {640, 360}},
        {"never below the budget's least scale", 1280, 720, 1280, 1.0f, medium, 0.1f, {640, 360}},
        {"no caps", 4000, 3000, 1000, 4.0f, uncapped, 1.0f, {4000, 3000}},
        {"nonsense stays drawable", 0, -5, 0, 0.0f, medium, std::nanf(""), {1, 1}},
    };
    for (const Case& c : cases) {
        TargetSize s = CappedTargetSize(c.w, c.h, c.drawableWidth, c.ratio, c.budget, c.dynamic);
        EXPECT_EQ(s.width, c.size.width) << c.what;
        EXPECT_EQ(s.height, c.size.height) << c.what;
    }
}

TEST(RenderScale, DynamicResolutionStepsDownWhileFramesRunLongAndSettles) {
    const float budget = 1.0f / 60.0f, least = 0.5f;
    // Feeds the same frame time a number of times and returns the scale. The object is passed by
    // reference, so consecutive calls on it continue one history.
    auto run = [&](DynamicResolution& d, float frame, int frames) {
        for (int i = 0; i < frames; ++i) d.Update(frame, budget, least);
        return d.scale();
    };
    {
        DynamicResolution d;
        EXPECT_FLOAT_EQ(run(d, budget, 600), 1.0f) << "frames on time change nothing";
        EXPECT_FLOAT_EQ(run(d, 0.0f, 600), 1.0f) << "a clock that stands still says nothing";
    }
    {
        DynamicResolution d;
        EXPECT_FLOAT_EQ(run(d, budget * 3, DynamicResolution::kWarmupFrames), 1.0f) << "start-up frames";
        // 40 long frames are enough for a first step down but too few to reach the least scale.
        const float first = run(d, budget * 3, 40);
        EXPECT_LT(first, 1.0f);
        EXPECT_GT(first, least) << "one step at a time";
        EXPECT_FLOAT_EQ(run(d, budget * 3, 600), least) << "down to the budget's least, no further";
        // Fine frames bring it back up, a step after each wait.
        EXPECT_FLOAT_EQ(run(d, budget, 60), least) << "not at once";
        EXPECT_GT(run(d, budget, 240), least);
        // 3600 frames, a minute at 60 a second, give room for all the waits on the way back to
        // full size.
        EXPECT_FLOAT_EQ(run(d, budget, 60 * 60), 1.0f);
    }
    {
        // A raise that makes frames long again is undone, and the next raise waits twice as long.
        DynamicResolution d;
        // 200 long frames cover the warm-up and leave the scale lowered, which gives the raise
        // below something to start from.
        run(d, budget * 3, 200);
        const float low = d.scale();
        int framesToRaise = 0;
        // The limit ends the loop if the scale never rises; the assertion after it then reports
        // that.
        while (d.scale() <= low && framesToRaise < 10000) {
            d.Update(budget, budget, least);
            ++framesToRaise;
        }
        ASSERT_GT(d.scale(), low);
        // Long frames right after the raise, so it counts as a failed one and the scale returns to
        // exactly where it was.
        run(d, budget * 3, 40);
        EXPECT_FLOAT_EQ(d.scale(), low);
        int framesToRaiseAgain = 0;
        while (d.scale() <= low && framesToRaiseAgain < 10000) {
            d.Update(budget, budget, least);
            ++framesToRaiseAgain;
        }
        // Half as long again is asked for, not the full double, which leaves room for frames
        // counted differently around the second raise.
        EXPECT_GT(framesToRaiseAgain, framesToRaise * 3 / 2);
    }
    {
        DynamicResolution d;
        EXPECT_FLOAT_EQ(run(d, budget * 5, 600), least);
        // With a least scale of 1 a single update has to restore full size, even though the frame
        // was long and no waiting time has passed.
        d.Update(budget * 5, budget, 1.0f);
        EXPECT_FLOAT_EQ(d.scale(), 1.0f) << "a budget without dynamic resolution";
    }
}

TEST(QualityLevels, EachLevelSpendsNoMoreThanTheNext) {
    const QualityBudget lowest = QualitySettings::Of(QualityLevel::Lowest);
    EXPECT_FALSE(lowest.shadows);
    EXPECT_EQ(lowest.shadowMapSize, 0);
    EXPECT_LE(lowest.maxShortSide, 720);
    EXPECT_EQ(lowest.msaaSamples, 0);
    // Compares neighbours only; the order of all levels follows from that. Count is the end marker
    // and not a level.
    for (int l = 1; l < static_cast<int>(QualityLevel::Count); ++l) {
        const QualityBudget a = QualitySettings::Of(static_cast<QualityLevel>(l - 1));
        const QualityBudget b = QualitySettings::Of(static_cast<QualityLevel>(l));
        SCOPED_TRACE(QualitySettings::Name(static_cast<QualityLevel>(l)));
        EXPECT_TRUE(b.shadows);
        EXPECT_LE(a.shadowMapSize, b.shadowMapSize);
        EXPECT_LE(a.shadowFilterTaps, b.shadowFilterTaps);
        // A higher minimum size means fewer casters are drawn, so the comparison runs the other
        // way. It is skipped when the lower level has no shadows, as its value then has no effect.
        if (a.shadows) {
            EXPECT_GE(a.minShadowCasterSize, b.minShadowCasterSize);
        }
        EXPECT_LE(a.msaaSamples, b.msaaSamples);
        // For these two caps 0 means unlimited, so a higher level that lifted a cap with 0 would
        // fail here although it spends more.
        EXPECT_LE(a.maxPixelsPerPoint, b.maxPixelsPerPoint);
        EXPECT_LE(a.maxShortSide, b.maxShortSide);
        EXPECT_GE(a.detailPixels, b.detailPixels) << "coarser meshes at lower levels";
    }
    // These are upper limits only, but the table in the RenderScale test is worked out from
    // medium's exact values of 2, 1080 and 0.5. Lowering one of them passes here and changes the
    // sizes expected there.
    const QualityBudget medium = QualitySettings::Of(QualitySettings::kDefault);
    EXPECT_EQ(QualitySettings::kDefault, QualityLevel::Medium);
    EXPECT_LE(medium.maxPixelsPerPoint, 2.0f);
    EXPECT_LE(medium.maxShortSide, 1080);
    EXPECT_LE(medium.minDynamicScale, 0.5f);
}
