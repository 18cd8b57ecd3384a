#pragma once
// The root of a user-interface tree. A screen-overlay canvas covers the window and is drawn over the world;
// a world-space canvas is a flat panel placed by its Transform (name plates, price labels). Elements below
// it are laid out by their RectTransforms and hit-tested by the EventSystem.
#include "engine/assets/EnumNames.h"
#include "engine/scene/Component.h"

namespace engine {

enum class RenderMode { ScreenSpaceOverlay, WorldSpace };

template <>
struct EnumNames<RenderMode> {
    static constexpr std::pair<const char*, RenderMode> values[] = {
        {"ScreenSpaceOverlay", RenderMode::ScreenSpaceOverlay}, {"WorldSpace", RenderMode::WorldSpace}};
};

class Canvas : public Component {
public:
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    // Higher draws on top and is hit first; overlay canvases are always above world-space ones.
    int sortingOrder = 0;

    // Pixels per canvas unit: the enabled CanvasScaler on this object, else 1. World-space canvases: 1.
    float scaleFactor() const;
    // A canvas inside another canvas is part of that canvas's tree; only root canvases sort.
    bool isRootCanvas() const;
    // The top-most canvas at or above obj (null when obj is not under a canvas).
    static Canvas* RootCanvasOf(const GameObject* obj);

    void OnEnable() override;
    void OnDisable() override;

    template <class R>
    static void Reflect(R& r) {
        r.Field("renderMode", &Canvas::renderMode);
        r.Field("sortingOrder", &Canvas::sortingOrder);
    }
};

}  // namespace engine
