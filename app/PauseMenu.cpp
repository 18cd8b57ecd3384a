/*
 * Places, paints and hit-tests a panel with two buttons over the game. Layout works out the
 * rectangles that both Paint and HitTest read, so it has to run first and again when the window
 * changes size; the overlay's four-argument Paint does so on each call.
 */
#include "app/PauseMenu.h"

#include <algorithm>

namespace app {

using namespace engine;

void PauseMenu::Layout(int windowWidth, int windowHeight) {
    _width = windowWidth;
    _height = windowHeight;
    // Sized from the shorter side, so it reads the same on a phone held either way and on a desktop.
    _unit = static_cast<float>(std::min(windowWidth, windowHeight)) / 720.0f;
    // At 1280 x 720 the unit is 1 and the centre (640, 360): the panel covers y 195 to 525, Resume
    // 340 to 416 and Quit 244 to 320. Y grows upwards, so Resume is the upper one.
    const float w = 420.0f * _unit, h = 330.0f * _unit;
    const Vector2 c(static_cast<float>(windowWidth) * 0.5f, static_cast<float>(windowHeight) * 0.5f);
    _panel = {c.x - w * 0.5f, c.y - h * 0.5f, w, h};
    const float bw = 300.0f * _unit, bh = 76.0f * _unit;
    _resume = {c.x - bw * 0.5f, c.y - 20.0f * _unit, bw, bh};
    _quit = {c.x - bw * 0.5f, c.y - 116.0f * _unit, bw, bh};
}

PauseMenu::Choice PauseMenu::HitTest(Vector2 p) const {
    if (_resume.Contains(p)) return Choice::Resume;
    if (_quit.Contains(p)) return Choice::Quit;
    return Choice::None;
}

void PauseMenu::Paint(FontAtlas& font, UiGeometry& out) {
    const PlaneMapping screen;
    const float u = _unit;
    out.RoundedRect(screen, {0, 0, static_cast<float>(_width), static_cast<float>(_height)}, 0,
                    {0.05f, 0.08f, 0.16f, 0.5f});
    Rect shadow = _panel;
    shadow.y -= 8 * u;
    out.SoftShadow(screen, shadow, 36 * u, 18 * u, {0, 0, 0, 0.3f});
    out.RoundedRect(screen, _panel, 36 * u, Color::FromBytes(255, 250, 240));

    // Every label lays out into the same _layout, so its glyphs are handed to out before the next
    // one overwrites them.
    auto label = [&](const char* text, const Rect& r, float size, const Color& color) {
        std::vector<TextRun> runs{{text, color, 0, false}};
        LayoutText(font, runs, size, TextAnchor::MiddleCenter, r, _layout);
        out.Glyphs(screen, _layout.quads, 1.0f, 0.0f, 0.0f);
    };
    Rect title{_panel.x, _panel.y + _panel.height - 96 * u, _panel.width, 80 * u};
    label("Paused", title, 52 * u, Color::FromBytes(60, 64, 92));

    auto button = [&](const Rect& r, const Color& face, const char* text) {
        Rect s = r;
        s.y -= 5 * u;
        out.SoftShadow(screen, s, 26 * u, 7 * u, {0, 0, 0, 0.22f});
        out.RoundedRect(screen, r, 26 * u, face);
        label(text, r, 38 * u, Color::White());
    };
    button(_resume, Color::FromBytes(76, 196, 92), "Resume");
    button(_quit, Color::FromBytes(236, 92, 84), "Quit");
}

}  // namespace app
