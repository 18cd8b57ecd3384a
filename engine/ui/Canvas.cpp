/*
 * Gives a canvas its pixel scale, finds the root of nested canvases, and enters the canvas in the
 * scene's EventSystem while it is enabled.
 */
#include "engine/ui/Canvas.h"

#include "engine/scene/Scene.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/EventSystem.h"

namespace engine {

float Canvas::scaleFactor() const {
    if (renderMode == RenderMode::WorldSpace) return 1.0f;
    const CanvasScaler* scaler = GetComponent<CanvasScaler>();
    return scaler && scaler->enabled() ? scaler->scaleFactor() : 1.0f;
}

bool Canvas::isRootCanvas() const {
    return RootCanvasOf(gameObject()) == this;
}

Canvas* Canvas::RootCanvasOf(const GameObject* obj) {
    Canvas* root = nullptr;
    // The walk does not stop at the first canvas: each higher one overwrites root, so the
    // outermost is returned.
    for (; obj; obj = obj->ParentObject())
        if (Canvas* c = obj->GetComponent<Canvas>()) root = c;
    return root;
}

void Canvas::OnEnable() {
    scene()->GetModule<EventSystem>().AddCanvas(this);
}

void Canvas::OnDisable() {
    if (EventSystem* es = scene()->FindModule<EventSystem>()) es->RemoveCanvas(this);
}

}  // namespace engine
