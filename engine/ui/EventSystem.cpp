/*
 * Turns the frame's pointer events into handler calls on user-interface objects. OnPlatformEvents
 * settles the input, then OnUIDispatch hands each pointer event to Press, Move or Release in feed
 * order. Press casts into the sorted canvases and stores the down, click and drag targets in a
 * record keyed by pointer id. Move and Release work from that record, so their events are dropped
 * when the id has none. Release clears the record last, after its handlers have run.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace engine {
namespace {

// Disabled components do not count, so a switched-off handler lets the search go on to the parent.
template <typename I>
bool HasHandler(const GameObject* obj) {
    for (auto& c : obj->components())
        if (c->isActiveAndEnabled() && dynamic_cast<I*>(c.get())) return true;
    return false;
}

// The hit object itself is tried first, then its parents, so a press on a plain label inside a
// button reaches the button's handler.
template <typename I>
GameObject* HandlerAbove(GameObject* hit) {
    for (GameObject* obj = hit; obj; obj = obj->ParentObject())
        if (HasHandler<I>(obj)) return obj;
    return nullptr;
}

// Calls every enabled component of obj that implements I. Indexed so a handler adding components is safe.
template <typename I, typename F>
void Send(Scene* scene, GameObject* obj, const char* hook, F&& call) {
    // The target may be null or may have been deactivated since the press stored it; then nothing
    // is sent.
    if (!obj || !obj->activeInHierarchy()) return;
    auto& comps = obj->components();
    for (size_t i = 0; i < comps.size(); ++i) {
        Component* c = comps[i].get();
        if (!c->isActiveAndEnabled()) continue;
        if (I* h = dynamic_cast<I*>(c)) scene->Guarded(c, hook, [&] { call(*h); });
    }
}

bool SkipsThreshold(const GameObject* obj) {
    for (auto& c : obj->components())
        if (auto* h = dynamic_cast<IDragHandler*>(c.get());
            h && c->isActiveAndEnabled() && !h->UsesDragThreshold())
            return true;
    return false;
}

// Which canvas is hit first: overlay above world space, then higher sortingOrder.
bool Above(const Canvas* a, const Canvas* b) {
    bool ao = a->renderMode == RenderMode::ScreenSpaceOverlay,
         bo = b->renderMode == RenderMode::ScreenSpaceOverlay;
    if (ao != bo) return ao;
    return a->sortingOrder > b->sortingOrder;
}

}  // namespace

EventSystem* EventSystem::current() {
    Scene* s = Scene::Active();
    return s ? s->FindModule<EventSystem>() : nullptr;
}

void EventSystem::AddCanvas(Canvas* canvas) {
    // Adding a canvas again keeps its first place in the list, so it does not rise above its
    // equals.
    if (std::find(_canvases.begin(), _canvases.end(), canvas) == _canvases.end()) _canvases.push_back(canvas);
}

void EventSystem::RemoveCanvas(Canvas* canvas) {
    std::erase(_canvases, canvas);
}

void EventSystem::OnSceneTeardown() {
    _canvases.clear();
    _sorted.clear();
    for (auto& r : _pointers) r = PointerRecord{};
}

void EventSystem::OnPlatformEvents() {
    InputFeed::Apply();
}

void EventSystem::SortCanvases() {
    _sorted.clear();
    // Newest first, then a stable insertion sort: among equals the last-enabled canvas stays on top.
    for (auto it = _canvases.rbegin(); it != _canvases.rend(); ++it)
        if ((*it)->isActiveAndEnabled() && (*it)->isRootCanvas()) _sorted.push_back(*it);
    // Above is strict, so a canvas stops behind its equals and their order holds. Overlays enabled
    // as A (order 5), B (0), C (0) are collected as C, B, A and end as A, C, B.
    for (size_t i = 1; i < _sorted.size(); ++i) {
        Canvas* c = _sorted[i];
        size_t j = i;
        for (; j > 0 && Above(c, _sorted[j - 1]); --j) _sorted[j] = _sorted[j - 1];
        _sorted[j] = c;
    }
}

// Depth first: a hit in a child's subtree wins over obj itself. An inactive object hides its whole
// subtree, while nested canvases are walked as plain children, so their sortingOrder does not
// count here.
GameObject* EventSystem::HitInTree(GameObject* obj, Vector2 p) {
    if (!obj->activeInHierarchy()) return nullptr;
    // Children draw after their parent and later siblings after earlier ones: test in reverse draw order.
    for (int i = obj->ChildCount() - 1; i >= 0; --i)
        if (GameObject* hit = HitInTree(obj->ChildAt(i), p)) return hit;
    for (auto& c : obj->components()) {
        auto* g = dynamic_cast<Graphic*>(c.get());
        if (g && g->raycastTarget && g->isActiveAndEnabled() && g->Raycast(p)) return obj;
    }
    return nullptr;
}

GameObject* EventSystem::RaycastTop(Vector2 p) {
    // Sorted on every cast, so changes to sortingOrder, renderMode or the enabled state take
    // effect at the next one.
    SortCanvases();
    for (Canvas* c : _sorted)
        if (GameObject* hit = HitInTree(c->gameObject(), p)) return hit;
    return nullptr;
}

EventSystem::PointerRecord* EventSystem::Find(int id) {
    for (auto& r : _pointers)
        if (r.used && r.id == id) return &r;
    return nullptr;
}

const EventSystem::PointerRecord* EventSystem::Find(int id) const {
    for (auto& r : _pointers)
        if (r.used && r.id == id) return &r;
    return nullptr;
}

// Returns the pointer's existing record if it has one, else resets and claims a free slot. With
// all 16 taken it returns null, and Press then ignores that pointer.
EventSystem::PointerRecord* EventSystem::Acquire(int id) {
    if (PointerRecord* r = Find(id)) return r;
    for (auto& r : _pointers) {
        if (!r.used) {
            r = PointerRecord{};
            r.used = true;
            r.id = id;
            return &r;
        }
    }
    return nullptr;  // more fingers than anyone has
}

bool EventSystem::IsPointerOverUI(int pointerId) {
    const PointerState* p = Input::FindPointer(pointerId);
    return p && p->down && RaycastTop(p->position) != nullptr;
}

GameObject* EventSystem::PressTarget(int pointerId) const {
    const PointerRecord* r = Find(pointerId);
    return r ? r->downTarget.Get() : nullptr;
}

GameObject* EventSystem::DragTarget(int pointerId) const {
    const PointerRecord* r = Find(pointerId);
    return r && r->dragging ? r->dragTarget.Get() : nullptr;
}

GameObject* EventSystem::DragTargetAt(Vector2 screenPoint) {
    return HandlerAbove<IDragHandler>(RaycastTop(screenPoint));
}

PointerEventData EventSystem::Data(const PointerRecord& r, Vector2 position, Vector2 delta) const {
    PointerEventData d;
    d.pointerId = r.id;
    d.position = position;
    d.delta = delta;
    d.pressPosition = r.pressPosition;
    d.button = r.button;
    d.dragging = r.dragging;
    return d;
}

void EventSystem::OnUIDispatch() {
    const auto& events = InputFeed::FrameEvents();
    for (size_t i = 0; i < events.size(); ++i) {
        const InputEvent& e = events[i];
        switch (e.type) {
            case InputEvent::Type::PointerDown:
                Press(e);
                break;
            case InputEvent::Type::PointerMove:
                Move(e);
                break;
            case InputEvent::Type::PointerUp:
                Release(e);
                break;
            default:
                break;
        }
    }
}

void EventSystem::BeginDrag(PointerRecord& r, PointerEventData& data) {
    r.dragging = true;
    // Cancels the click even when dragTarget is null, so a press that wanders past the threshold
    // is no click anywhere.
    r.eligibleForClick = false;
    // data was filled before the record's flag was set, so its copy needs the flag too.
    data.dragging = true;
    Send<IBeginDragHandler>(_scene, r.dragTarget.Get(), "OnBeginDrag",
                            [&](IBeginDragHandler& h) { h.OnBeginDrag(data); });
}

void EventSystem::Press(const InputEvent& e) {
    PointerRecord* r = Acquire(e.pointerId);
    if (!r) return;
    r->button = e.button;
    r->pressPosition = r->lastPosition = e.position;
    r->dragging = false;
    r->eligibleForClick = true;
    GameObject* hit = RaycastTop(e.position);
    r->downTarget = HandlerAbove<IPointerDownHandler>(hit);
    // With no pointer-down handler above the hit, an object that only wants the release can still
    // be the press target.
    if (!r->downTarget) r->downTarget = HandlerAbove<IPointerUpHandler>(hit);
    r->clickTarget = HandlerAbove<IPointerClickHandler>(hit);
    r->dragTarget = HandlerAbove<IDragHandler>(hit);
    PointerEventData data = Data(*r, e.position, Vector2(0.0f));
    Send<IPointerDownHandler>(_scene, r->downTarget.Get(), "OnPointerDown",
                              [&](IPointerDownHandler& h) { h.OnPointerDown(data); });
    // Runs after OnPointerDown, so the handlers see the press before OnBeginDrag. Starting the
    // drag here also rules out a click for this press.
    if (GameObject* drag = r->dragTarget.Get(); drag && SkipsThreshold(drag)) BeginDrag(*r, data);
}

void EventSystem::Move(const InputEvent& e) {
    PointerRecord* r = Find(e.pointerId);
    if (!r) return;
    Vector2 delta = e.position - r->lastPosition;
    r->lastPosition = e.position;
    PointerEventData data = Data(*r, e.position, delta);
    if (!r->dragging) {
        Vector2 moved = e.position - r->pressPosition;
        // Comparing squares avoids a square root. With a threshold of 10, a move of (6, 8) gives
        // 100, which is not less than 100, so the drag begins and the same event goes on to
        // OnDrag.
        if (glm::dot(moved, moved) < dragThreshold * dragThreshold) return;
        BeginDrag(*r, data);
    }
    Send<IDragHandler>(_scene, r->dragTarget.Get(), "OnDrag", [&](IDragHandler& h) { h.OnDrag(data); });
}

void EventSystem::Release(const InputEvent& e) {
    PointerRecord* r = Find(e.pointerId);
    if (!r) return;
    Vector2 delta = e.position - r->lastPosition;
    r->lastPosition = e.position;
    PointerEventData data = Data(*r, e.position, delta);
    Send<IPointerUpHandler>(_scene, r->downTarget.Get(), "OnPointerUp",
                            [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
    if (r->eligibleForClick) {
        GameObject* click = r->clickTarget.Get();
        // The release point is cast again and must lead to the same click object, so a small slide
        // between two plain children of one button still clicks.
        if (click && HandlerAbove<IPointerClickHandler>(RaycastTop(e.position)) == click)
            Send<IPointerClickHandler>(_scene, click, "OnPointerClick",
                                       [&](IPointerClickHandler& h) { h.OnPointerClick(data); });
    }
    if (r->dragging)
        Send<IEndDragHandler>(_scene, r->dragTarget.Get(), "OnEndDrag",
                              [&](IEndDragHandler& h) { h.OnEndDrag(data); });
    *r = PointerRecord{};
}

}  // namespace engine
