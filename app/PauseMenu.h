#pragma once
// The pause overlay the desktop and phone builds share (Escape, or the phone's back button): the game
// dims behind a panel with Resume and Quit. It lives outside the scene because the scene is paused while
// it shows.
#include "engine/render/FontAtlas.h"
#include "engine/render/Renderer.h"
#include "engine/render/UiGeometry.h"
#include "engine/ui/Rect.h"

namespace app {

using engine::FontAtlas;
using engine::Rect;
using engine::UiGeometry;
using engine::Vector2;

class PauseMenu final : public engine::ScreenOverlay {
public:
    enum class Choice { None, Resume, Quit };

    // Everything in window pixels, origin bottom-left.
    void Layout(int windowWidth, int windowHeight);
    const Rect& panel() const { return _panel; }
    const Rect& resumeButton() const { return _resume; }
    const Rect& quitButton() const { return _quit; }
    Choice HitTest(Vector2 pixel) const;

    void Paint(FontAtlas& font, UiGeometry& out);
    void Paint(int windowWidth, int windowHeight, FontAtlas& font, UiGeometry& out) override {
        Layout(windowWidth, windowHeight);
        Paint(font, out);
    }

private:
    int _width = 0, _height = 0;
    float _unit = 1.0f;
    Rect _panel, _resume, _quit;
    engine::TextLayoutResult _layout;
};

}  // namespace app
