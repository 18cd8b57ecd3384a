#pragma once
// What the event system tells user-interface components about pointers. A component takes part by
// implementing one or more of these interfaces; the event system finds it by walking up from the element
// under the pointer, and calls every enabled component on that object that implements the interface.
#include "engine/core/Math.h"
#include "engine/input/Input.h"

namespace engine {

struct PointerEventData {
    int pointerId = 0;            // touch finger id, or Input::MousePointerId(button) for the mouse
    Vector2 position{0.0f};       // pixels, origin bottom-left
    Vector2 delta{0.0f};          // movement since this pointer's previous event
    Vector2 pressPosition{0.0f};  // where the press began
    PointerButton button = PointerButton::Primary;
    bool dragging = false;  // the drag threshold has been passed
};

class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(const PointerEventData& data) = 0;
};

// Sent to the object that received the pointer-down, wherever the pointer is released.
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(const PointerEventData& data) = 0;
};

// Press and release over the same object, with no drag in between.
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(const PointerEventData& data) = 0;
};

// Drags go to the object where the press began, from the moment the pointer has moved
// EventSystem::dragThreshold pixels from its press position.
class IBeginDragHandler {
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(const PointerEventData& data) = 0;
};

class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(const PointerEventData& data) = 0;
    // False: the drag begins at the press itself (a stick must follow the thumb from the first pixel).
    virtual bool UsesDragThreshold() const { return true; }
};

class IEndDragHandler {
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(const PointerEventData& data) = 0;
};

}  // namespace engine
