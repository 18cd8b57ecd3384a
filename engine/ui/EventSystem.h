#pragma once
// Routes pointers to user-interface elements, at frame step 4. Each pointer (every touch, each mouse
// button) is tracked on its own:
// - press: the top-most raycast target under it is hit (root canvases by sortingOrder, overlay above world
//   space, the last-enabled on top among equals; inside a canvas later siblings and children above
//   earlier ones). From the hit object the event system walks up to the first object with a pointer-down
//   handler, the first with a click handler and the first with a drag handler, and keeps them for the
//   press;
// - release: the pointer-down object gets OnPointerUp wherever the pointer is; a click follows when the
//   release hits the same click object and the pointer never passed the drag threshold;
// - drag: once the pointer is dragThreshold pixels from its press position (at once for a handler whose
//   UsesDragThreshold() is false), the drag object gets OnBeginDrag, then OnDrag for every move, and
//   OnEndDrag on release. A drag passing over other elements does not reach them.
// Every handler call is guarded like a hook. Input is settled at frame step 1 (InputFeed::Apply).
#include <array>
#include <vector>

#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "engine/ui/PointerEvents.h"

namespace engine {

class Canvas;

class EventSystem : public SceneModule {
public:
    float dragThreshold = 10.0f;  // pixels

    // The event system of the active scene, or null when it has no canvas.
    static EventSystem* current();

    // The object of the top-most raycast target under a screen point, or null.
    GameObject* RaycastTop(Vector2 screenPoint);
    // Whether a pressed pointer is over a raycast target right now.
    bool IsPointerOverUI(int pointerId);
    // The object that received the pointer-down of a pressed pointer (null if none or released).
    GameObject* PressTarget(int pointerId) const;
    // The object a pressed pointer drags, once it has passed the drag threshold (null before, or if none).
    GameObject* DragTarget(int pointerId) const;
    // The object that a press at a screen point would drag, or null.
    GameObject* DragTargetAt(Vector2 screenPoint);

    void AddCanvas(Canvas* canvas);
    void RemoveCanvas(Canvas* canvas);

    void OnPlatformEvents() override;
    void OnUIDispatch() override;
    void OnSceneTeardown() override;

private:
    struct PointerRecord {
        bool used = false;
        int id = 0;
        PointerButton button = PointerButton::Primary;
        Vector2 pressPosition{0.0f}, lastPosition{0.0f};
        Ref<GameObject> downTarget, clickTarget, dragTarget;
        bool dragging = false;
        bool eligibleForClick = false;
    };
    static constexpr size_t kMaxPointers = 16;

    PointerRecord* Find(int id);
    const PointerRecord* Find(int id) const;
    PointerRecord* Acquire(int id);
    void SortCanvases();
    GameObject* HitInTree(GameObject* obj, Vector2 p);
    PointerEventData Data(const PointerRecord& r, Vector2 position, Vector2 delta) const;
    void Press(const InputEvent& e);
    void Move(const InputEvent& e);
    void Release(const InputEvent& e);
    void BeginDrag(PointerRecord& r, PointerEventData& data);

    std::array<PointerRecord, kMaxPointers> _pointers;
    std::vector<Canvas*> _canvases;  // enabled, in the order they were enabled
    std::vector<Canvas*> _sorted;    // scratch: root canvases, top-most first
};

}  // namespace engine
