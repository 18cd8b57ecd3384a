/*
 * Builds a JSON summary of a run: frame and time counts, the screen with its visible controls,
 * keys from registered contributors, and the log totals. Contributors sit in one process-wide list
 * that outlasts any scene. Build calls them in registration order on the same report object, so a
 * later one sees, and can overwrite, what earlier ones wrote. The scene may be null, and
 * contributors are handed it unchanged.
 */
#include "engine/runtime/RunReport.h"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/SafeArea.h"

namespace engine {
namespace {
// A function-local static is built on first use, so registering from another file's static
// initialiser does not depend on initialisation order.
std::vector<std::pair<std::string, RunReport::Contributor>>& Contributors() {
    static std::vector<std::pair<std::string, RunReport::Contributor>> list;
    return list;
}

// Prepends each parent's name on the way up: Play under Menu under Canvas gives
// "Canvas/Menu/Play". Siblings with equal names give equal paths.
std::string PathOf(GameObject* go) {
    std::string path = go->name();
    for (Transform* t = go->transform()->parent(); t; t = t->parent())
        path = t->gameObject()->name() + "/" + path;
    return path;
}

nlohmann::json RectJson(const Rect& r) {
    return {r.x, r.y, r.width, r.height};
}

// The screen as the run ended and every control showing on it, in drawable pixels with the origin at the
// bottom left: what a layout check needs where the screen's size, scale and insets come from elsewhere
// (a browser's window, its device pixel ratio and a notch).
nlohmann::json ScreenJson(Scene* scene) {
    // Made an array explicitly, so a null scene or one with no visible controls yields [] and not
    // null.
    nlohmann::json controls = nlohmann::json::array();
    if (scene) {
        for (Button* b : scene->FindObjectsOfType<Button>())
            if (b->gameObject()->activeInHierarchy())
                controls.push_back({{"path", PathOf(b->gameObject())},
                                    {"kind", "button"},
                                    {"rect", RectJson(RectTransform::ScreenRectOf(*b->gameObject()))}});
        for (Joystick* j : scene->FindObjectsOfType<Joystick>())
            if (j->gameObject()->activeInHierarchy())
                controls.push_back({{"path", PathOf(j->gameObject())},
                                    {"kind", "stick"},
                                    {"rect", RectJson(RectTransform::ScreenRectOf(*j->gameObject()))}});
    }
    return {{"width", Screen::width()},
            {"height", Screen::height()},
            {"pixelsPerPoint", Screen::pixelsPerPoint()},
            {"safeArea", RectJson(SafeArea::PixelRect())},
            {"minTouchPixels", SafeArea::MinTouchPixels()},
            {"controls", controls}};
}
}  // namespace

void RunReport::AddContributor(std::string name, Contributor contributor) {
    // A name already present keeps its place and gets the new callback, so registering twice does
    // not run a contributor twice.
    for (auto& [n, c] : Contributors())
        if (n == name) {
            c = std::move(contributor);
            return;
        }
    Contributors().emplace_back(std::move(name), std::move(contributor));
}

nlohmann::json RunReport::Build(Scene* scene, int frames, double gameSeconds) {
    nlohmann::json r;
    r["frames"] = frames;
    r["gameSeconds"] = gameSeconds;
    r["screen"] = ScreenJson(scene);
    // Runs before the log totals are read, so they include what contributors log. Keys named
    // "warnings" or "errors" that a contributor writes are replaced below.
    for (auto& [name, c] : Contributors()) c(r, scene);
    r["warnings"] = Log::Warnings();
    r["errors"] = Log::Errors();
    return r;
}

}  // namespace engine
