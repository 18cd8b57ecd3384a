/*
 * Builds the rating dialog as a tree of scene objects and reports the player's choice through one
 * callback. The constructor makes a root canvas, a shade over the whole screen and a centred panel
 * holding the question, the stars and the decline button. Buttons only call onClose; the dialog
 * does not take itself down, so its owner has to destroy it in answer. The tree belongs to the
 * scene and may vanish first, which is why the members are Refs.
 */
#include "engine/services/review/InAppReviewDialog.h"

#include <string>

#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine {
namespace {

// Both anchors sit on the same point of the parent, so the element keeps the given size however
// large the parent is.
GameObject* Element(Scene& scene, const char* name, Transform* parent, Vector2 anchor, Vector2 position,
                    Vector2 size) {
    GameObject* go = scene.CreateGameObject(name, parent);
    auto* rt = go->AddComponent<RectTransform>();
    rt->anchorMin = anchor;
    rt->anchorMax = anchor;
    rt->anchoredPosition = position;
    rt->sizeDelta = size;
    return go;
}

// Anchored to the parent's opposite corners with no extra size, so the text area fills the parent
// and the text is centred in it.
void Label(Scene& scene, Transform* parent, const std::string& text, int size, Color color) {
    GameObject* go = scene.CreateGameObject("Label", parent);
    auto* rt = go->AddComponent<RectTransform>();
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 1};
    rt->sizeDelta = {0, 0};
    auto* label = go->AddComponent<Text>();
    label->SetText(text);
    label->fontSize = size;
    label->SetColor(color);
    label->alignment = TextAnchor::MiddleCenter;
}

// The image gives the button its face and the label is its child, filling that face.
Button* ButtonAt(Scene& scene, Transform* parent, const char* name, Vector2 position, Vector2 size,
                 const std::string& text, Color face, std::function<void()> onClick) {
    GameObject* go = Element(scene, name, parent, {0.5f, 0.5f}, position, size);
    auto* image = go->AddComponent<Image>();
    image->SetColor(face);
    image->cornerRadius = 12.0f;
    auto* button = go->AddComponent<Button>();
    button->onClick.Subscribe(std::move(onClick));
    Label(scene, go->transform(), text, 30, Color::White());
    return button;
}

}  // namespace

InAppReviewDialog::InAppReviewDialog(Scene& scene, std::function<void(int)> onClose) {
    GameObject* root = scene.CreateGameObject("RatingDialog");
    auto* canvas = root->AddComponent<Canvas>();
    canvas->renderMode = RenderMode::ScreenSpaceOverlay;
    canvas->sortingOrder = kSortingOrder;
    auto* scaler = root->AddComponent<CanvasScaler>();
    // Sizes below are in units of this reference: at 1280 by 720 the 640 by 360 panel takes half
    // the width and half the height.
    scaler->referenceResolution = {1280.0f, 720.0f};
    scaler->matchWidthOrHeight = 0.5f;
    _root = root;

    // Dims the game and catches its pointers while the dialog is up.
    GameObject* shade = scene.CreateGameObject("Shade", root->transform());
    auto* shadeRect = shade->AddComponent<RectTransform>();
    shadeRect->anchorMin = {0, 0};
    shadeRect->anchorMax = {1, 1};
    shadeRect->sizeDelta = {0, 0};
    shade->AddComponent<Image>()->SetColor(Color(0, 0, 0, 0.6f));

    GameObject* panel = Element(scene, "Panel", root->transform(), {0.5f, 0.5f}, {0, 0}, {640, 360});
    auto* face = panel->AddComponent<Image>();
    face->SetColor(Color::FromBytes(44, 52, 84));
    face->cornerRadius = 20.0f;
    GameObject* question = Element(scene, "Question", panel->transform(), {0.5f, 1.0f}, {0, -70}, {600, 80});
    Label(scene, question->transform(), "Enjoying Zorblings?\nTap a star to rate it.", 32, Color::White());

    const Color gold = Color::FromBytes(240, 180, 40);
    for (int i = 1; i <= 5; ++i) {
        // Centres run from -200 for star 1 through 0 for star 3 to 200 for star 5; at 84 wide,
        // neighbours are 16 apart.
        float x = -200.0f + 100.0f * static_cast<float>(i - 1);
        std::string name = "Star" + std::to_string(i);
        _stars.push_back(ButtonAt(scene, panel->transform(), name.c_str(), {x, 10}, {84, 84}, "\u2605", gold,
                                  [onClose, i] { onClose(i); }));
    }
    _notNow = ButtonAt(scene, panel->transform(), "NotNow", {0, -120}, {240, 64}, "Not now",
                       Color::FromBytes(90, 96, 120), [onClose] { onClose(0); });
}

InAppReviewDialog::~InAppReviewDialog() {
    // The root is already gone if its scene went first; then there is nothing left to destroy.
    if (GameObject* root = _root.Get()) root->scene()->Destroy(root);
}

Button* InAppReviewDialog::star(int stars) const {
    // Stars count from 1 and the vector from 0: star(5) reads index 4, while 0 and 6 give nullptr.
    if (stars < 1 || stars > static_cast<int>(_stars.size())) return nullptr;
    return _stars[static_cast<size_t>(stars - 1)].Get();
}

}  // namespace engine
