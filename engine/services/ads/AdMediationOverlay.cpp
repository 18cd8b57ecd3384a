/*
 * Builds the advert screen and the mediation debugger from the same small helpers: OverlayCanvas
 * makes the root and backdrop, Element places a rectangle, and Label and CloseButton fill it. The
 * constructors keep a Ref to each part they later change, and the setters look that Ref up on
 * every call, because the scene may have destroyed the part meanwhile. Neither class closes
 * itself: a click only runs the onClose callback, and the screen goes when its owner destroys the
 * object. Counting the seconds is also the caller's work.
 */
#include "engine/services/ads/AdMediationOverlay.h"

#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine {
namespace {

const Color kBackdrop = Color::FromBytes(12, 16, 32, 235);
const Color kPanel = Color::FromBytes(250, 196, 60);
const Color kInk = Color::FromBytes(30, 24, 40);
const Color kButton = Color::FromBytes(40, 44, 64);

// Equal anchors make size the element's own size; spread anchors make it an addition to the
// stretched span. Anchors 0 to 1 with width -40 in a panel 900 wide give 860, and the defaults
// with full anchors fill the parent.
GameObject* Element(Scene& scene, const std::string& name, Transform* parent, Vector2 anchorMin,
                    Vector2 anchorMax, Vector2 position = {0, 0}, Vector2 size = {0, 0}) {
    GameObject* go = scene.CreateGameObject(name, parent);
    auto* rt = go->AddComponent<RectTransform>();
    rt->anchorMin = anchorMin;
    rt->anchorMax = anchorMax;
    rt->anchoredPosition = position;
    rt->sizeDelta = size;
    return go;
}

GameObject* OverlayCanvas(Scene& scene, const std::string& name, int sortingOrder) {
    GameObject* root = scene.CreateGameObject(name);
    auto* canvas = root->AddComponent<Canvas>();
    canvas->renderMode = RenderMode::ScreenSpaceOverlay;
    canvas->sortingOrder = sortingOrder;
    auto* scaler = root->AddComponent<CanvasScaler>();
    // Layout numbers in this file are in units of a 1280 by 720 screen; 0.5 weighs width and
    // height equally when the real screen has another shape.
    scaler->referenceResolution = {1280.0f, 720.0f};
    scaler->matchWidthOrHeight = 0.5f;
    // The backdrop catches every pointer: nothing of the game underneath reacts while it is up.
    auto* backdrop = Element(scene, "Backdrop", root->transform(), {0, 0}, {1, 1})->AddComponent<Image>();
    backdrop->SetColor(kBackdrop);
    return root;
}

Text* Label(GameObject* go, const std::string& text, int size, Color color, TextAnchor alignment) {
    auto* label = go->AddComponent<Text>();
    label->SetText(text);
    label->fontSize = size;
    label->SetColor(color);
    label->alignment = alignment;
    return label;
}

// One anchor serves as both corners, so the button keeps its fixed size and is offset from that
// point. The caption comes back through label, which is written unconditionally and must not be
// null.
Button* CloseButton(Scene& scene, Transform* parent, Vector2 anchor, Vector2 position, Text** label,
                    std::function<void()> onClose) {
    GameObject* go = Element(scene, "Close", parent, anchor, anchor, position, {220, 64});
    go->AddComponent<Image>()->SetColor(kButton);
    auto* button = go->AddComponent<Button>();
    // The button's event owns the callback from here on, so whatever it captures by reference must
    // stay valid as long as the button can be clicked.
    button->onClick.Subscribe(std::move(onClose));
    *label = Label(Element(scene, "Label", go->transform(), {0, 0}, {1, 1}), "Close", 28, Color::White(),
                   TextAnchor::MiddleCenter);
    return button;
}

}  // namespace

AdMediationOverlay::AdMediationOverlay(Scene& scene, AdKind kind, std::function<void()> onClose)
    : _kind(kind) {
    GameObject* root = OverlayCanvas(scene, "AdvertOverlay", kSortingOrder);
    _root = root;
    GameObject* panel =
        Element(scene, "HouseAdvert", root->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 20}, {900, 480});
    auto* face = panel->AddComponent<Image>();
    face->SetColor(kPanel);
    face->cornerRadius = 24.0f;
    Label(Element(scene, "Title", panel->transform(), {0, 1}, {1, 1}, {0, -70}, {-40, 100}), "Zorblings", 64,
          kInk, TextAnchor::MiddleCenter);
    Label(Element(scene, "Message", panel->transform(), {0, 0.5f}, {1, 0.5f}, {0, 0}, {-80, 120}),
          kind == AdKind::Rewarded ? "Watch to the end for your reward!"
                                   : "Collect every zorbling.\nBuild the richest base in town!",
          34, kInk, TextAnchor::MiddleCenter);
    // Stays blank until the first SetSecondsLeft.
    _countdown = Label(Element(scene, "Countdown", panel->transform(), {0, 0}, {1, 0}, {0, 60}, {-40, 60}),
                       "", 30, kInk, TextAnchor::MiddleCenter);
    Text* closeLabel = nullptr;
    // Hangs from the root rather than the panel, so it sits in the top right corner of the screen,
    // outside the advert.
    _close = CloseButton(scene, root->transform(), {1, 1}, {-140, -56}, &closeLabel, std::move(onClose));
    _closeLabel = closeLabel;
    // A rewarded advert can be left at any time, for nothing; an interstitial only once it has run.
    if (kind == AdKind::Rewarded) closeLabel->SetText("Skip");
    // Must come after _close is set: SetClosable returns early on an empty Ref, and an
    // interstitial would then show its button from the start.
    SetClosable(kind == AdKind::Rewarded);
}

AdMediationOverlay::~AdMediationOverlay() {
    // The Ref is empty once the scene has been torn down, and then there is nothing left to
    // destroy.
    if (GameObject* root = _root.Get()) root->scene()->Destroy(root);
}

// Shows the number as given, with no special case for zero: 5 reads "Reward in 5" on a rewarded
// advert and "Close in 5" on an interstitial.
void AdMediationOverlay::SetSecondsLeft(int seconds) {
    Text* label = _countdown.Get();
    if (!label) return;
    label->SetText((_kind == AdKind::Rewarded ? "Reward in " : "Close in ") + std::to_string(seconds));
}

// Changes captions only. It shares the countdown label with SetSecondsLeft, so a later call to
// that would overwrite the message.
void AdMediationOverlay::SetRewardEarned() {
    if (Text* label = _countdown.Get()) label->SetText("Reward earned!");
    if (Text* label = _closeLabel.Get()) label->SetText("Close");
}

void AdMediationOverlay::SetClosable(bool closable) {
    Button* button = _close.Get();
    if (!button) return;
    // Deactivates the whole object, so the button and its caption disappear together instead of
    // staying visible but disabled.
    button->gameObject()->SetActive(closable);
}

// Sorts one step above the advert overlay, so it can be opened on top of a running advert. The
// close caption is not kept, as it never changes here.
AdMediationDebugger::AdMediationDebugger(Scene& scene, std::function<void()> onClose) {
    GameObject* root = OverlayCanvas(scene, "MediationDebugger", kSortingOrder);
    _root = root;
    _header = Label(Element(scene, "Header", root->transform(), {0, 1}, {1, 1}, {0, -60}, {-80, 60}),
                    "Mediation debugger", 30, Color::White(), TextAnchor::MiddleLeft);
    // Fills the screen less a margin for the header and close button: 1200 by 520 units on a 1280
    // by 720 canvas.
    _list = Element(scene, "Units", root->transform(), {0, 0}, {1, 1}, {0, -40}, {-80, -200});
    Text* closeLabel = nullptr;
    _close = CloseButton(scene, root->transform(), {1, 0}, {-140, 56}, &closeLabel, std::move(onClose));
}

AdMediationDebugger::~AdMediationDebugger() {
    if (GameObject* root = _root.Get()) root->scene()->Destroy(root);
}

// Rows are created on demand and then reused, so repeated refreshes do not build new objects. The
// list object is needed as their parent, so without it nothing is updated.
void AdMediationDebugger::SetLines(const std::string& header, const std::vector<std::string>& units) {
    GameObject* list = _list.Get();
    if (!list) return;
    if (Text* h = _header.Get()) h->SetText("Mediation debugger  " + header);
    while (_lines.size() < units.size()) {
        // Rows are 50 units apart and 44 high, leaving a gap of 6: the first sits at -30, the
        // second at -80, the third at -130.
        float y = -30.0f - 50.0f * static_cast<float>(_lines.size());
        _lines.push_back(
            Label(Element(*list->scene(), "Unit", list->transform(), {0, 1}, {1, 1}, {0, y}, {0, 44}), "", 24,
                  Color::White(), TextAnchor::MiddleLeft));
    }
    // Runs over all rows, not just the units given, to blank leftovers: after three units, a call
    // with two empties the third row.
    for (size_t i = 0; i < _lines.size(); ++i)
        if (Text* line = _lines[i].Get()) line->SetText(i < units.size() ? units[i] : "");
}

// Includes rows that are currently blank, so the result can be longer than the last list passed to
// SetLines.
std::vector<Text*> AdMediationDebugger::unitLines() const {
    std::vector<Text*> out;
    for (auto& l : _lines)
        if (Text* t = l.Get()) out.push_back(t);
    return out;
}

}  // namespace engine
