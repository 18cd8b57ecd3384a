#pragma once
// Shows or hides one highlight object on a toggle button (the run and crouch buttons carry one), so the
// button can show that it is switched on. The scene should start with the highlight inactive.
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace game {

class ButtonHighlighter : public engine::Component {
public:
    void ShowHighlighter();
    void HideHighlighter();
    bool IsShown() const { return _highlighter && _highlighter->activeSelf(); }

    template <class R>
    static void Reflect(R& r) {
        r.Field("_highlighter", &ButtonHighlighter::_highlighter,
                "the highlight graphic; active = highlighted");
    }

private:
    engine::Ref<engine::GameObject> _highlighter;
};

}  // namespace game
