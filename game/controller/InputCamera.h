#pragma once
// Sits on a full-screen user-interface element beneath the on-screen controls and turns drags of the
// primary pointer (a touch or the left mouse button) into a resolution-independent drag value: one unit is
// 100 pixels of the canvas's reference resolution, so the same fraction of any screen gives the same value.
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/PointerEvents.h"

namespace game {

class InputCamera : public engine::Component,
                    public engine::IBeginDragHandler,
                    public engine::IDragHandler,
                    public engine::IEndDragHandler {
public:
    // A drag began; the argument is InputDelta, (0, 0) at that moment.
    engine::Event<engine::Vector2> OnBeginDragEvent;
    // The drag moved; the argument is the scaled displacement from the drag's start.
    engine::Event<engine::Vector2> OnDragEvent;
    // The drag ended; the argument is (0, 0).
    engine::Event<engine::Vector2> OnEndDragEvent;

    // Pointer displacement since the drag began x 0.01 / (screen width / reference width).
    engine::Vector2 InputDelta();

    void OnBeginDrag(const engine::PointerEventData& data) override;
    void OnDrag(const engine::PointerEventData& data) override;
    void OnEndDrag(const engine::PointerEventData& data) override;

    template <class R>
    static void Reflect(R& r) {
        r.Field("_canvasScaler", &InputCamera::_canvasScaler,
                "source of the reference resolution; else the "
                "first canvas scaler at or above this object");
    }

private:
    // Screen width / reference width, computed at the first use and kept (also if the screen changes).
    float AspectRatioDelta();
    engine::CanvasScaler* CanvasScaler();

    engine::Ref<engine::CanvasScaler> _canvasScaler;
    engine::Vector2 _inputDelta{0.0f};
    engine::Vector2 _beginDragPoint{0.0f};
    float _aspectRatioDelta = -1.0f;  // not computed yet
};

}  // namespace game
