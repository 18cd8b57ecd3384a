/*
 * Measures each drag of the primary pointer from its starting point and raises it to listeners as
 * one scaled vector. OnBeginDrag has to come first, because OnDrag subtracts the point it stored.
 * The value is the total since the start, not a step, so a listener that wants movement per event
 * takes differences itself.
 */
#include "game/controller/InputCamera.h"

#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/platform/Application.h"

namespace game {

using engine::PointerButton;
using engine::PointerEventData;
using engine::Vector2;

engine::CanvasScaler* InputCamera::CanvasScaler() {
    if (!_canvasScaler) _canvasScaler = GetComponentInParent<engine::CanvasScaler>();
    return _canvasScaler.Get();
}

float InputCamera::AspectRatioDelta() {
    if (_aspectRatioDelta < 0.0f) {
        engine::CanvasScaler* scaler = CanvasScaler();
        float reference = scaler ? scaler->referenceResolution.x : 0.0f;
        if (reference > 0.0f) {
            _aspectRatioDelta = static_cast<float>(engine::Screen::width()) / reference;
        } else {
            // A scene error: drags then count in plain pixels rather than dividing by nothing.
            engine::Log::Error("InputCamera on \"" + name() +
                               "\": no canvas scaler with a reference width above it");
            _aspectRatioDelta = 1.0f;
        }
    }
    return _aspectRatioDelta;
}

Vector2 InputCamera::InputDelta() {
    // On a screen 2160 wide with a reference width of 1080 the ratio is 2, so a 400-pixel drag
    // gives 400 x 0.01 / 2 = 2.
    return _inputDelta * 0.01f / AspectRatioDelta();
}

void InputCamera::OnBeginDrag(const PointerEventData& data) {
    if (data.button != PointerButton::Primary) return;
    _beginDragPoint = data.position;
    // The scale factor is worked out only once somebody listens.
    if (!OnBeginDragEvent.Empty()) OnBeginDragEvent.Raise(InputDelta());
}

void InputCamera::OnDrag(const PointerEventData& data) {
    if (data.button != PointerButton::Primary) return;
    _inputDelta = data.position - _beginDragPoint;
    if (!OnDragEvent.Empty()) OnDragEvent.Raise(InputDelta());
}

void InputCamera::OnEndDrag(const PointerEventData& data) {
    if (data.button != PointerButton::Primary) return;
    _beginDragPoint = data.position;
    // Cleared so that the next OnBeginDrag raises (0, 0) instead of this drag's last displacement.
    _inputDelta = Vector2(0.0f);
    OnEndDragEvent.Raise(Vector2(0.0f));
}

}  // namespace game
