#pragma once
// The pause overlay the desktop and phone builds share (Escape, or the phone's back button): the game
// dims behind a panel with Resume and Quit. It lives outside the scene because the scene is paused while
// it shows.
#include "engine/render/FontAtlas.h"
#include "engine/render/UiGeometry.h"
#include "engine/ui/Rect.h"

namespace engine {

class PauseMenu {
public:
    enum class Choice { None, Resume, Quit };

    // Everything in window pixels, origin bottom-left.
    void Layout(int windowWidth, int windowHeight);
    const Rect& panel() const { return _panel; }
    const Rect& resumeButton() const { return _resume; }
    const Rect& quitButton() const { return _quit; }
    Choice HitTest(Vector2 pixel) const;

    void Paint(FontAtlas& font, UiGeometry& out);

private:
    int _width = 0, _height = 0;
    float _unit = 1.0f;
    Rect _panel, _resume, _quit;
    TextLayoutResult _layout;
};

}  // namespace engine
