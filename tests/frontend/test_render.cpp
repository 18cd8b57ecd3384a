// The renderer's CPU side: primitive meshes, culling, text layout and how canvases turn into shapes.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/assets/Resources.h"
#include "engine/assets/SceneLoader.h"
#include "engine/backends/sdl/SdlFile.h"
#include "engine/core/Screen.h"
#include "engine/platform/Application.h"
#include "engine/render/CanvasPainter.h"
#include "engine/render/FontAtlas.h"
#include "engine/render/Frustum.h"
#include "engine/render/Mesh.h"
#include "engine/render/TextLayout.h"
#include "engine/runtime/EngineModule.h"
#include "engine/ui/Button.h"
#include "engine/ui/RichText.h"
#include "support/TestSupport.h"

using namespace engine;

namespace {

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
    struct Case {
        PrimitiveType type;
        Vector3 size;
        float volume;  // 0: not a closed solid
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
        EXPECT_EQ(&m, &PrimitiveMesh(c.type)) << "built once and shared";
        ASSERT_FALSE(m.indices.empty());
        ASSERT_EQ(m.indices.size() % 3, 0u);
        for (uint16_t i : m.indices) ASSERT_LT(i, m.vertices.size());
        Vector3 size = m.bounds.max - m.bounds.min;
        EXPECT_NEAR(size.x, c.size.x, 1e-4f);
        EXPECT_NEAR(size.y, c.size.y, 1e-4f);
        EXPECT_NEAR(size.z, c.size.z, 1e-4f);
        EXPECT_LT(glm::length(m.bounds.center()), 1e-4f);
        int inward = 0;
        for (size_t i = 0; i < m.indices.size(); i += 3) {
            const MeshVertex& a = m.vertices[m.indices[i]];
            const MeshVertex& b = m.vertices[m.indices[i + 1]];
            const MeshVertex& d = m.vertices[m.indices[i + 2]];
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
    Frustum f = Frustum::FromMatrix(vp);
    auto box = [](Vector3 c, float half) { return Bounds{c - Vector3(half), c + Vector3(half)}; };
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
    for (int a = 0; a < 9; ++a) {
        auto anchor = static_cast<TextAnchor>(a);
        SCOPED_TRACE(EnumNames<TextAnchor>::values[a].first);
        TextLayoutResult out;
        LayoutText(font, runs, 40, anchor, rect, out);
        ASSERT_EQ(out.quads.size(), 5u);
        ASSERT_EQ(out.lines, 1);
        const Rect& b = out.bounds;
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
    auto lines = [&](const char* text, float width) {
        std::vector<TextRun> runs;
        ParseRichText(text, Color::White(), runs);
        TextLayoutResult out;
        LayoutText(font, runs, 20, TextAnchor::UpperLeft, {0, 0, width, 100}, out);
        return out;
    };
    float wordWidth = lines("Income", 1e6f).bounds.width;
    EXPECT_EQ(lines("Income per second", 1e6f).lines, 1);
    EXPECT_EQ(lines("Income per second", wordWidth * 1.5f).lines, 3) << "each word on its own line";
    EXPECT_EQ(lines("Income", wordWidth * 0.5f).lines, 1) << "a word too long still stays whole";
    EXPECT_EQ(lines("Level\n<color=red>12</color>", 1e6f).lines, 2);
    auto twoLines = lines("A\nB", 1e6f);
    ASSERT_EQ(twoLines.quads.size(), 2u);
    EXPECT_GT(twoLines.quads[0].min.y, twoLines.quads[1].max.y - 1) << "the second line sits below the first";
    // Trailing spaces do not push right-aligned text off its edge.
    std::vector<TextRun> runs;
    SplitPlainText("Hi   ", Color::White(), runs);
    TextLayoutResult right;
    LayoutText(font, runs, 20, TextAnchor::UpperRight, {0, 0, 300, 50}, right);
    ASSERT_EQ(right.quads.size(), 2u);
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
    ASSERT_EQ(small.quads.size(), 9u);  // the space has no ink
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(small.quads[i].color, Color::White());
    Color gold;
    ASSERT_TRUE(ParseHexColor("#ffd23f", gold));
    for (size_t i = 5; i < 9; ++i) EXPECT_EQ(small.quads[i].color, gold);
    EXPECT_NEAR(big.bounds.width, small.bounds.width * 2, 0.5f);
}

TEST(TextLayoutTest, DecodesUtf8AndSurvivesBadBytesAndBadFonts) {
    std::vector<uint32_t> codes;
    DecodeUtf8("a\xc3\xa9\xe2\x82\xac\xf0\x9f\x99\x82", codes);
    EXPECT_EQ(codes, (std::vector<uint32_t>{'a', 0xE9, 0x20AC, 0x1F642}));
    codes.clear();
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
    LayoutText(broken, runs, 20, TextAnchor::UpperLeft, {0, 0, 100, 100}, out);
    EXPECT_TRUE(out.quads.empty());

    // A character the font lacks still takes space and never stops the rest.
    SplitPlainText(
        "a\xe4\xb8\x80"
        "b",
        Color::White(), runs);
    LayoutText(Font(), runs, 20, TextAnchor::UpperLeft, {0, 0, 500, 100}, out);
    EXPECT_GE(out.quads.size(), 2u);
}

namespace {

// From painted geometry: the colour of the filled rectangle of the given half size (the button's face), the
// strongest glyph alpha, and how many rings and glyphs there are.
struct Painted {
    Color face{0, 0, 0, 0};
    float glyphAlpha = 0;
    int rings = 0;
    int glyphs = 0;
};

Painted Inspect(const UiGeometry& g, Vector2 faceHalfSize) {
    Painted p;
    for (size_t i = 0; i + 3 < g.vertices.size(); i += 4) {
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

}  // namespace

TEST(CanvasPainterTest, ButtonsShowPressedAndDisabledAndTheStickIsARingAndKnob) {
    testsupport::ResetEngineClock();
    RegisterEngine();
    Screen::SetSize(800, 600);
    std::string error;
    auto scene = SceneLoader::LoadText(R"({"objects": [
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
                                       "painter.json", &error);
    ASSERT_TRUE(scene) << error;
    Scene::SetActive(scene.get());
    scene->Step(1.0 / 60);
    CanvasPainter painter(Font());
    auto paint = [&] {
        UiGeometry g;
        painter.PaintScreen(*scene, g);
        return Inspect(g, {100, 40});
    };
    Button* button = scene->FindByPath("Canvas/Button")->GetComponent<Button>();

    Painted normal = paint();
    EXPECT_NEAR(normal.face.b, 1.0f, 0.01f);
    EXPECT_GT(normal.glyphs, 0);
    EXPECT_EQ(normal.rings, 1) << "the stick's background is drawn as a ring";

    PointerEventData press;
    press.pointerId = 0;
    button->OnPointerDown(press);
    Painted pressed = paint();
    EXPECT_LT(pressed.face.r + pressed.face.g + pressed.face.b,
              (normal.face.r + normal.face.g + normal.face.b) * 0.9f);
    button->OnPointerUp(press);

    button->interactable = false;
    Painted disabled = paint();
    auto spread = [](const Color& c) { return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}); };
    EXPECT_LT(spread(disabled.face), spread(normal.face) * 0.6f) << "a disabled button loses its colour";
    EXPECT_LT(disabled.glyphAlpha, normal.glyphAlpha * 0.8f) << "and its label fades";
    Scene::SetActive(nullptr);
}
