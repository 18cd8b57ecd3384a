// Pointer routing, the on-screen stick, canvas scaling and rect layout, on the Controls fixture: a popup
// canvas above the main one; on the main one a full-screen drag surface, the stick, a button with a label,
// a cover over the button's right edge and a locked (not interactable) button.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ComponentsTest.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Tween.h"

using namespace engine;
using componenttest::kFrame;

namespace {

// Feeds pointer events to the input layer, steps the scene and checks what the UI made of them.
// Probe components in the fixture scene append each callback to g_log, so routing is compared as a
// whole sequence, order included. Run feeds one inner list of events and then steps once, which
// makes that list a single frame. The stick, canvas scale, layout and motion tests read component
// state instead, and some build their own small scene. Load depends on SetUp having registered the
// probe types that the fixture uses.
std::vector<std::string> g_log;
// Grows together with g_log, but only from DragProbe's callbacks, so a test can tell which finger
// caused them.
std::vector<int> g_dragPointers;  // pointer ids seen by the drag probe

// The primary button adds no suffix, so a touch and a left click give the same entry.
std::string Entry(const GameObject* go, const char* what, PointerButton b) {
    std::string s = go->name() + "." + what;
    if (b == PointerButton::Secondary) s += "(secondary)";
    if (b == PointerButton::Middle) s += "(middle)";
    return s;
}

// Takes no drag callbacks, so a drag that starts on a button leaves just its down and up in the
// log.
class ClickProbe : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerClickHandler {
public:
    void OnPointerDown(const PointerEventData& d) override {
        g_log.push_back(Entry(gameObject(), "down", d.button));
    }
    void OnPointerUp(const PointerEventData& d) override {
        g_log.push_back(Entry(gameObject(), "up", d.button));
    }
    void OnPointerClick(const PointerEventData& d) override {
        g_log.push_back(Entry(gameObject(), "click", d.button));
    }
};

// Has no click handler, which is why a press and release on the surface logs a down and an up and
// nothing more.
class DragProbe : public Component,
                  public IPointerDownHandler,
                  public IPointerUpHandler,
                  public IBeginDragHandler,
                  public IDragHandler,
                  public IEndDragHandler {
public:
    // Overwritten by each callback, up and end included, so a test has to read them right after
    // the event it cares about.
    Vector2 lastDelta{0.0f}, lastPress{0.0f};
    void Note(const char* what, const PointerEventData& d) {
        g_log.push_back(Entry(gameObject(), what, d.button));
        g_dragPointers.push_back(d.pointerId);
        lastDelta = d.delta;
        lastPress = d.pressPosition;
    }
    void OnPointerDown(const PointerEventData& d) override { Note("down", d); }
    void OnPointerUp(const PointerEventData& d) override { Note("up", d); }
    void OnBeginDrag(const PointerEventData& d) override { Note("begin", d); }
    void OnDrag(const PointerEventData& d) override { Note("drag", d); }
    void OnEndDrag(const PointerEventData& d) override { Note("end", d); }
};

// ClickProbe sits after Button on its object, so "X.onClick" (raised by Button) comes before "X.click".

// One fed pointer event; a script is a list of frames, each a list of events.
struct Ev {
    enum Kind { Down, Move, Up, MouseDown, MouseMove, MouseUp } kind;
    // Read for the touch kinds only; Feed passes no id for mouse events. In the same way the
    // button below matters only for MouseDown and MouseUp.
    int id;
    Vector2 at;
    PointerButton button = PointerButton::Primary;
};
using Script = std::vector<std::vector<Ev>>;

void Feed(const Ev& e) {
    switch (e.kind) {
        case Ev::Down:
            InputFeed::PointerDown(e.id, e.at);
            break;
        case Ev::Move:
            InputFeed::PointerMove(e.id, e.at);
            break;
        case Ev::Up:
            InputFeed::PointerUp(e.id, e.at);
            break;
        case Ev::MouseDown:
            InputFeed::MouseDown(e.button, e.at);
            break;
        case Ev::MouseMove:
            InputFeed::MouseMove(e.at);
            break;
        case Ev::MouseUp:
            InputFeed::MouseUp(e.button, e.at);
            break;
    }
}

Ev D(float x, float y, int id = 0) {
    return {Ev::Down, id, {x, y}};
}
Ev M(float x, float y, int id = 0) {
    return {Ev::Move, id, {x, y}};
}
Ev U(float x, float y, int id = 0) {
    return {Ev::Up, id, {x, y}};
}

class UiTest : public componenttest::ComponentsTest {
protected:
    // The probe types must be known before Load reads the scene file. The two logs are globals
    // that outlive a test, so they are emptied here.
    void SetUp() override {
        ComponentsTest::SetUp();
        ComponentRegistry::Register<ClickProbe>("ClickProbe");
        ComponentRegistry::Register<DragProbe>("DragProbe");
        g_log.clear();
        g_dragPointers.clear();
    }
    void Load() {
        std::string error;
        scene = SceneLoader::LoadFile("ui/Controls.json", &error);
        ASSERT_TRUE(scene) << error;
        Scene::SetActive(scene.get());
        for (const char* path : {"MainCanvas/Button", "MainCanvas/Locked", "Popup/PopupButton"}) {
            GameObject* go = scene->FindByPath(path);
            // Button raises onClick itself, while the probe's "click" comes from the pointer
            // callback. Logging both lets a test see a click that reached the object without
            // pressing the button. The lambda keeps a plain pointer, good as long as the fixture's
            // scene keeps the object.
            go->GetComponent<Button>()->onClick.Subscribe([go] { g_log.push_back(go->name() + ".onClick"); });
        }
        stick = scene->FindByPath("MainCanvas/Stick")->GetComponent<Joystick>();
        knob = scene->FindByPath("MainCanvas/Stick/Knob")->GetComponent<RectTransform>();
        scene->Step(kFrame);
    }
    // Events in one inner list arrive before the same step, so a down and an up together form a
    // tap within one frame. An empty inner list just lets a frame pass.
    void Run(const Script& script) {
        for (auto& frame : script) {
            for (auto& e : frame) Feed(e);
            scene->Step(kFrame);
        }
    }
    std::unique_ptr<Scene> scene;
    // Both point into the scene above and are null until Load has run.
    Joystick* stick = nullptr;
    RectTransform* knob = nullptr;
};

}  // namespace

// Two orders run through the table: up comes before onClick and click, and up comes before the end
// of a drag. The press decides the receiver, so a release elsewhere still goes to the object that
// was pressed.
TEST_F(UiTest, PointerRoutingTable) {
    const PointerButton R = PointerButton::Secondary;
    struct Case {
        const char* name;
        Script script;
        std::vector<std::string> log;
    };
    // The two threshold cases bracket the limit: a move of (6, 5), about 7.8 pixels, still clicks,
    // while 12 pixels cancels the click. An empty expected list means that no probe heard
    // anything: the cover takes the press and does not pass it to the button beneath. The locked
    // button's probe still gets its click, but there is no onClick.
    const std::vector<Case> cases = {
        {"press and release over the button clicks",
         {{D(600, 100)}, {U(600, 100)}},
         {"Button.down", "Button.up", "Button.onClick", "Button.click"}},
        {"a tap within one frame clicks",
         {{D(600, 100), U(600, 100)}},
         {"Button.down", "Button.up", "Button.onClick", "Button.click"}},
        {"released elsewhere: the up goes to the button, no click",
         {{D(600, 100)}, {U(300, 300)}},
         {"Button.down", "Button.up"}},
        {"pressed elsewhere, released over the button: no click",
         {{D(300, 300)}, {U(600, 100)}},
         {"Surface.down", "Surface.up"}},
        {"moving past the threshold on the button cancels the click",
         {{D(600, 100)}, {M(612, 100)}, {U(612, 100)}},
         {"Button.down", "Button.up"}},
        {"jitter under the threshold still clicks",
         {{D(600, 100)}, {M(606, 105)}, {U(606, 105)}},
         {"Button.down", "Button.up", "Button.onClick", "Button.click"}},
        {"a drag starting on the surface stays there across the button",
         {{D(400, 100)}, {M(500, 100)}, {M(600, 100)}, {U(600, 100)}},
         {"Surface.down", "Surface.begin", "Surface.drag", "Surface.drag", "Surface.up", "Surface.end"}},
        {"a right-button drag reaches the surface with its button",
         {{{Ev::MouseDown, 0, {300, 300}, R}},
          {{Ev::MouseMove, 0, {330, 300}}},
          {{Ev::MouseMove, 0, {360, 300}}},
          {{Ev::MouseUp, 0, {360, 300}, R}}},
         {"Surface.down(secondary)", "Surface.begin(secondary)", "Surface.drag(secondary)",
          "Surface.drag(secondary)", "Surface.up(secondary)", "Surface.end(secondary)"}},
        {"a right click reaches the button's handlers but does not press it",
         {{{Ev::MouseDown, 0, {600, 100}, R}}, {{Ev::MouseUp, 0, {600, 100}, R}}},
         {"Button.down(secondary)", "Button.up(secondary)", "Button.click(secondary)"}},
        {"a hit on the label bubbles up to its button",
         {{D(560, 100)}, {U(560, 100)}},
         {"Button.down", "Button.up", "Button.onClick", "Button.click"}},
        {"a later sibling on top swallows the press", {{D(640, 100)}, {U(640, 100)}}, {}},
        {"a locked button catches the press but raises nothing",
         {{D(450, 100)}, {U(450, 100)}},
         {"Locked.down", "Locked.up", "Locked.click"}},
        {"the higher canvas wins though it was enabled first",
         {{D(300, 450)}, {U(300, 450)}},
         {"PopupButton.down", "PopupButton.up", "PopupButton.onClick", "PopupButton.click"}},
        {"a mouse click and a touch are separate pointers",
         {{{Ev::MouseDown, 0, {600, 100}, PointerButton::Primary}, D(300, 300, 4)},
          {{Ev::MouseUp, 0, {600, 100}, PointerButton::Primary}, U(300, 300, 4)}},
         {"Button.down", "Surface.down", "Button.up", "Button.onClick", "Button.click", "Surface.up"}},
    };
    // All cases share one loaded scene, so each has to leave it with no pointer held; otherwise
    // the next would start in the middle of a gesture.
    Load();
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_log.clear();
        Run(c.script);
        EXPECT_EQ(g_log, c.log);
        // A released pointer may still be listed at this point, so the check is on its down flag
        // and not on the count.
        for (int i = 0; i < Input::pointerCount(); ++i)
            EXPECT_FALSE(Input::GetPointer(i).down) << "left pressed";
        scene->Step(kFrame);  // lets released pointers go before the next case
    }
}

TEST_F(UiTest, DragEventsCarryPressPositionAndDelta) {
    Load();
    // The first move is 5 pixels and raises nothing. The second passes the threshold and raises
    // begin and drag in the same frame, which gives the three entries expected below.
    Run({{D(400, 100)}, {M(405, 100)}, {M(420, 110)}});
    auto* probe = scene->FindByPath("MainCanvas/Surface")->GetComponent<DragProbe>();
    EXPECT_EQ(g_log, (std::vector<std::string>{"Surface.down", "Surface.begin", "Surface.drag"}));
    EXPECT_EQ(probe->lastPress, Vector2(400, 100));
    // The delta is measured from the previous event, (405, 100) to (420, 110), and not from the
    // press, which would give (20, 10).
    EXPECT_EQ(probe->lastDelta, Vector2(15, 10));
    EXPECT_EQ(EventSystem::current()->DragTarget(0), probe->gameObject());
    // Deactivating the drag target mid-drag: later events for that pointer go nowhere, nothing breaks.
    probe->gameObject()->SetActive(false);
    // Emptied after the deactivation, so only the move and the release that follow are judged.
    g_log.clear();
    Run({{M(480, 110)}, {U(480, 110)}});
    EXPECT_TRUE(g_log.empty());
}

TEST_F(UiTest, StickAndDragSurfaceWithTwoFingers) {
    Load();
    Run({{D(150, 150, 0)}, {M(200, 150, 0)}});
    // The stick's centre is at (150, 150) and its radius is 100 pixels at this screen size, so 50
    // pixels to the right is half deflection.
    EXPECT_EQ(stick->Direction(), Vector2(0.5f, 0.0f));
    EXPECT_EQ(stick->pointerId(), 0);

    // A second finger drags the surface while the first stays on the stick.
    Script drag = {{D(500, 400, 1)}, {M(530, 400, 1)}, {M(560, 420, 1)}, {M(600, 430, 1)}};
    // Run one frame at a time so that the stick is checked after each of the second finger's
    // moves, not just at the end.
    for (auto& frame : drag) {
        Run({frame});
        EXPECT_EQ(stick->Direction(), Vector2(0.5f, 0.0f));
    }
    // A third finger lands on the stick's zone and moves: the stick keeps its own finger.
    Run({{D(100, 100, 2)}, {M(60, 60, 2)}});
    EXPECT_EQ(stick->Direction(), Vector2(0.5f, 0.0f));
    Run({{U(600, 430, 1), U(60, 60, 2)}});
    // The first move starts the drag and also counts as a drag, so three moves give one begin and
    // three drags. Nothing appears for the third finger, because the stick's zone keeps it from
    // the surface.
    EXPECT_EQ(g_log, (std::vector<std::string>{"Surface.down", "Surface.begin", "Surface.drag",
                                               "Surface.drag", "Surface.drag", "Surface.up", "Surface.end"}));
    // Round brackets make this seven entries of 1, one for each logged event; braces would make a
    // list of the two numbers 7 and 1.
    EXPECT_EQ(g_dragPointers, std::vector<int>(7, 1));
    EXPECT_EQ(stick->Direction(), Vector2(0.5f, 0.0f));

    Run({{U(200, 150, 0)}});
    EXPECT_EQ(stick->Direction(), Vector2(0.0f, 0.0f));
    EXPECT_FALSE(stick->isHeld());
}

TEST_F(UiTest, StickDirectionTable) {
    struct Case {
        const char* name;
        int screenWidth, screenHeight;  // the reference is 800 x 600, matched on width
        Vector2 thumb;                  // offset from the stick's centre, pixels
        Vector2 direction, knob;        // knob: its anchoredPosition, canvas units
    };
    // A thumb at (300, 400) is 500 pixels out, five times the radius. The direction keeps its
    // angle and is cut to length 1, giving (0.6, 0.8), and the knob stops on the rim at (60, 80).
    const Case cases[] = {
        {"half-way right", 800, 600, {50, 0}, {0.5f, 0}, {50, 0}},
        {"full down", 800, 600, {0, -100}, {0, -1}, {0, -100}},
        {"up-left inside the rim", 800, 600, {-30, 40}, {-0.3f, 0.4f}, {-30, 40}},
        {"beyond the rim, clamped to length 1", 800, 600, {300, 400}, {0.6f, 0.8f}, {60, 80}},
        {"on a screen twice as wide the radius doubles in pixels", 1600, 1200, {100, 0}, {0.5f, 0}, {50, 0}},
    };
    Load();
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The size changes with the scene already loaded, so the canvas has to pick up the new
        // scale. It is set before the press because the centre and the radius in pixels both
        // depend on it.
        Screen::SetSize(c.screenWidth, c.screenHeight);
        // Pixels per canvas unit. At 1600 wide it is 2, so the centre moves to (300, 300), and 100
        // pixels of thumb are 50 units, half of the radius.
        float s = c.screenWidth / 800.0f;
        Vector2 centre(150 * s, 150 * s);
        // Also shows that the case before left no direction behind.
        EXPECT_EQ(stick->Direction(), Vector2(0.0f)) << "released";
        Run({{D(centre.x, centre.y)}, {M(centre.x + c.thumb.x, centre.y + c.thumb.y)}});
        EXPECT_NEAR(stick->Direction().x, c.direction.x, 1e-5f);
        EXPECT_NEAR(stick->Direction().y, c.direction.y, 1e-5f);
        EXPECT_NEAR(knob->anchoredPosition.x, c.knob.x, 1e-3f);
        EXPECT_NEAR(knob->anchoredPosition.y, c.knob.y, 1e-3f);
        Run({{U(centre.x + c.thumb.x, centre.y + c.thumb.y)}});
        EXPECT_EQ(stick->Direction(), Vector2(0.0f));
        EXPECT_EQ(knob->anchoredPosition, Vector2(0.0f)) << "the knob returns to rest";
    }
}

TEST_F(UiTest, KeyboardDirectionOnlyWhileNoFingerHoldsTheStick) {
    Load();
    stick->SetKeyboardDirection({1, 1});
    // (1, 1) is brought down to length 1, so each axis becomes 1 / sqrt(2) and a diagonal is no
    // faster than a straight direction.
    EXPECT_NEAR(stick->Direction().x, 0.70710677f, 1e-6f);
    EXPECT_NEAR(math::Magnitude(stick->Direction()), 1.0f, 1e-6f);
    Run({{D(150, 150)}, {M(150, 100)}});
    // The finger alone counts here: 50 pixels down gives -0.5, with nothing of the keyboard's
    // direction mixed in.
    EXPECT_EQ(stick->Direction(), Vector2(0.0f, -0.5f));
    Run({{U(150, 100)}});
    // The keyboard direction was not set again after the release, so the stick must have kept it
    // while the finger was in charge.
    EXPECT_NEAR(stick->Direction().y, 0.70710677f, 1e-6f);
    stick->SetKeyboardDirection({0, 0});
    EXPECT_EQ(stick->Direction(), Vector2(0.0f));
}

TEST_F(UiTest, FloatingStickStartsWherePressed) {
    Load();
    stick->recentreOnPress = true;
    // Measured from the resting centre at (150, 150), this press would already read (-0.7, 0.7).
    // With the flag on, the pressed point becomes the zero, and the next move of 50 down reads as
    // -0.5.
    Run({{D(80, 220)}});
    EXPECT_EQ(stick->Direction(), Vector2(0.0f)) << "a press off-centre is the new centre";
    Run({{M(80, 170)}});
    EXPECT_EQ(stick->Direction(), Vector2(0.0f, -0.5f));
    Run({{U(80, 170)}});
    EXPECT_EQ(stick->Direction(), Vector2(0.0f));
}

TEST_F(UiTest, CanvasScaleFactorTable) {
    struct Case {
        Vector2 screen, reference;
        float match, scale;
    };
    // A match of 0 takes the width ratio and 1 takes the height ratio. Between them the blend is
    // geometric: ratios of 2 and 0.5 at a match of 0.5 give sqrt(2 * 0.5) = 1, where a plain
    // average would give 1.25.
    const Case cases[] = {
        {{1600, 600}, {800, 600}, 0.0f, 2.0f},   // twice as wide, matching width
        {{1600, 600}, {800, 600}, 1.0f, 1.0f},   // matching height ignores the width
        {{1600, 300}, {800, 600}, 0.5f, 1.0f},   // 2x and 0.5x blend geometrically
        {{1600, 1200}, {800, 600}, 0.3f, 2.0f},  // same ratio both ways: the match does not matter
        {{1080, 2340}, {1080, 1920}, 1.0f, 2340.0f / 1920.0f},
    };
    for (auto& c : cases) EXPECT_NEAR(CanvasScaler::ScaleFor(c.screen, c.reference, c.match), c.scale, 1e-5f);

    Scene scene;
    Scene::SetActive(&scene);
    auto* canvas = scene.CreateGameObject("Canvas");
    canvas->AddComponent<Canvas>();
    auto* scaler = canvas->AddComponent<CanvasScaler>();
    scaler->referenceResolution = {800, 600};
    Screen::SetSize(1600, 600);
    // No step runs between the change of size and this read, so the factor has to be up to date at
    // once. 1600 / 800 = 2 also shows that an untouched scaler matches the width.
    EXPECT_FLOAT_EQ(canvas->GetComponent<Canvas>()->scaleFactor(), 2.0f);
    // In this mode the screen size and the reference play no part, and the constant is the scale.
    scaler->uiScaleMode = ScaleMode::ConstantPixelSize;
    scaler->constantScaleFactor = 1.5f;
    EXPECT_FLOAT_EQ(canvas->GetComponent<Canvas>()->scaleFactor(), 1.5f);
}

TEST_F(UiTest, RectsUnderAnchorsTable) {
    // A 1600 x 1200 screen against an 800 x 600 reference: 2 pixels per canvas unit.
    Screen::SetSize(1600, 1200);
    Scene scene;
    Scene::SetActive(&scene);
    GameObject* canvas = scene.CreateGameObject("Canvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<CanvasScaler>()->referenceResolution = {800, 600};
    // A panel 400 x 200 units centred on the canvas: (200, 200)-(600, 400) in units.
    GameObject* panel = scene.CreateGameObject("Panel", canvas->transform());
    auto* pr = panel->AddComponent<RectTransform>();
    // No anchors are set, so the layout relies on RectTransform's defaults, which centre the panel
    // on its parent. All the expected rects below start from that.
    pr->sizeDelta = {400, 200};

    struct Case {
        const char* name;
        Vector2 anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition;
        Rect screen;  // pixels
    };
    // In the first case the anchor is the panel's corner (200, 200); adding (10, 20) gives (210,
    // 220) units, or (420, 440) pixels, and the size doubles to 200 x 100. With stretched anchors
    // sizeDelta is added to the span between them: 400 - 20 by 200 - 20 is 380 x 180 units, or 760
    // x 360 pixels. A negative sizeDelta is thus an inset.
    const Case cases[] = {
        {"bottom-left corner", {0, 0}, {0, 0}, {0, 0}, {100, 50}, {10, 20}, {420, 440, 200, 100}},
        {"top-right corner, pivot top-right",
         {1, 1},
         {1, 1},
         {1, 1},
         {100, 50},
         {-10, -10},
         {980, 680, 200, 100}},
        {"centred, pivot centred",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {100, 50},
         {0, 0},
         {700, 550, 200, 100}},
        {"stretched with a 10-unit inset",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {-20, -20},
         {0, 0},
         {420, 420, 760, 360}},
        {"a bar across the top", {0, 1}, {1, 1}, {0.5f, 1}, {0, 30}, {0, 0}, {400, 740, 800, 60}},
    };
    GameObject* child = scene.CreateGameObject("Child", panel->transform());
    auto* rt = child->AddComponent<RectTransform>();
    // One child serves all the cases. Each case sets all five layout fields, so nothing carries
    // over from the one before.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        rt->anchorMin = c.anchorMin;
        rt->anchorMax = c.anchorMax;
        rt->pivot = c.pivot;
        rt->sizeDelta = c.sizeDelta;
        rt->anchoredPosition = c.anchoredPosition;
        EXPECT_EQ(rt->GetScreenRect(), c.screen);
        // The canvas rect is in units, so its lower corner times the scale of 2 must land on the
        // pixel rect's corner.
        EXPECT_EQ(rt->GetCanvasRect().min() * 2.0f, c.screen.min());
    }
    // An object without a RectTransform fills its parent.
    GameObject* plain = scene.CreateGameObject("Plain", panel->transform());
    // The panel's (200, 200) and 400 x 200 units, doubled into pixels.
    EXPECT_EQ(RectTransform::ScreenRectOf(*plain), Rect(400, 400, 800, 400));
}

TEST_F(UiTest, DisabledCanvasAndInactiveElementsAreNotHit) {
    Load();
    EventSystem* es = EventSystem::current();
    ASSERT_NE(es, nullptr);
    // The same point is tested three times while layers are taken away: first the button, then the
    // surface beneath it, then nothing once the canvas is disabled.
    EXPECT_EQ(es->RaycastTop({600, 100}), scene->FindByPath("MainCanvas/Button"));
    scene->FindByPath("MainCanvas/Button")->SetActive(false);
    EXPECT_EQ(es->RaycastTop({600, 100}), scene->FindByPath("MainCanvas/Surface"));
    // Only the Canvas component is disabled here and the object stays active, yet nothing under it
    // can be hit. The popup is a canvas of its own and still answers.
    scene->FindByPath("MainCanvas")->GetComponent<Canvas>()->SetEnabled(false);
    EXPECT_EQ(es->RaycastTop({600, 100}), nullptr);
    EXPECT_EQ(es->RaycastTop({300, 450}), scene->FindByPath("Popup/PopupButton"));
}

TEST_F(UiTest, MultiTouchOffIgnoresTheSecondFinger) {
    Load();
    Input::multiTouchEnabled = false;
    // Both fingers go down in the same frame, and the first one fed is the one kept. The second is
    // dropped before it becomes a pointer, so neither the touch count nor a lookup by its id finds
    // it.
    Run({{D(150, 150, 0), D(500, 400, 1)}, {M(200, 150, 0), M(560, 400, 1)}});
    EXPECT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::FindPointer(1), nullptr);
    EXPECT_TRUE(g_log.empty()) << "the surface never saw finger 1";
    EXPECT_EQ(stick->Direction(), Vector2(0.5f, 0.0f));
}

TEST(Easing, EveryCurveStartsAtZeroAndEndsAtOne) {
    // Walks the enum's own name table, so a curve added there is checked without a change here.
    for (const auto& [name, ease] : EnumNames<Ease>::values) {
        SCOPED_TRACE(name);
        EXPECT_FLOAT_EQ(Evaluate(ease, 0.0f), 0.0f);
        EXPECT_FLOAT_EQ(Evaluate(ease, 1.0f), 1.0f);
        // Outside the range it holds its ends rather than running on.
        EXPECT_FLOAT_EQ(Evaluate(ease, -0.5f), 0.0f);
        EXPECT_FLOAT_EQ(Evaluate(ease, 2.0f), 1.0f);
        float mid = Evaluate(ease, 0.5f);
        // Wide on purpose: a springy curve may already be past 1 half-way, so the upper bound
        // leaves room for that.
        EXPECT_GT(mid, 0.0f);
        EXPECT_LT(mid, 1.5f);
    }
    // The springy ones pass the end before they settle; the plain ones never do.
    auto peak = [](Ease e) {
        // Takes the highest of 101 samples, both ends included. Since a curve ends at 1, a peak of
        // exactly 1 means that no sample went past the end.
        float m = 0.0f;
        for (int i = 0; i <= 100; ++i) m = std::max(m, Evaluate(e, i / 100.0f));
        return m;
    };
    EXPECT_GT(peak(Ease::OutBack), 1.05f);
    EXPECT_GT(peak(Ease::OutElastic), 1.05f);
    EXPECT_FLOAT_EQ(peak(Ease::OutCubic), 1.0f);
    EXPECT_FLOAT_EQ(peak(Ease::InOutSine), 1.0f);
}

TEST_F(UiTest, HeldButtonShrinksAndSpringsBackWhileItsHitAreaStays) {
    Load();
    auto* rt = scene->FindByPath("MainCanvas/Button")->GetComponent<RectTransform>();
    Button* button = rt->GetComponent<Button>();
    // Taken before the press, to compare with the rect while the button is shrunk.
    const Rect laidOut = rt->GetScreenRect();
    // Near the left edge: inside the laid-out button, outside the shrunk face.
    const Vector2 edge(laidOut.x + 2.0f, laidOut.center().y);
    Run({{D(edge.x, edge.y)}});
    for (int i = 0; i < 6; ++i) scene->Step(kFrame);
    EXPECT_FLOAT_EQ(rt->motionScale, button->pressedScale);
    // The shrink is kept in motionScale and does not enter the layout rect. If it did, a press
    // near the edge would fall outside the shrunk button and its release would not click.
    EXPECT_EQ(rt->GetScreenRect(), laidOut);
    GameObject* hit = EventSystem::current()->RaycastTop(edge);
    ASSERT_TRUE(hit);
    // The ray may meet the button's label first, so a direct child of the button counts as a hit
    // too.
    EXPECT_TRUE(hit == rt->gameObject() || hit->ParentObject() == rt->gameObject()) << hit->name();
    Run({{U(edge.x, edge.y)}});
    EXPECT_NE(std::find(g_log.begin(), g_log.end(), "Button.onClick"), g_log.end());
    // The highest scale is followed frame by frame, because the overshoot is brief and the final
    // value alone, back at 1, would not show it.
    float most = rt->motionScale;
    for (int i = 0; i < 30; ++i) {
        scene->Step(kFrame);
        most = std::max(most, rt->motionScale);
    }
    EXPECT_GT(most, 1.0f) << "it springs past its size";
    EXPECT_FLOAT_EQ(rt->motionScale, 1.0f);

    // A locked button catches the press but does not move.
    auto* locked = scene->FindByPath("MainCanvas/Locked")->GetComponent<RectTransform>();
    const Vector2 at = locked->GetScreenRect().center();
    // The press and two empty frames: the finger is still down when the scale is read, so a locked
    // button that shrank would be seen.
    Run({{D(at.x, at.y)}, {}, {}});
    EXPECT_FLOAT_EQ(locked->motionScale, 1.0f);
}

TEST_F(UiTest, MotionTimingsComeFromContentAndABadCurveNamesItsField) {
    // Used twice: as it stands for the load that succeeds, and with the curve's name replaced for
    // the one that must fail.
    const char* scene = R"({"objects": [{"name": "B", "components": [
        {"type": "RectTransform"}, {"type": "Button", "pressedScale": 0.8,
         "pressOut": {"curve": "outElastic", "seconds": 0.5}, "appearScale": 0.6}]}]})";
    std::string error;
    auto good = SceneLoader::LoadText(scene, "scenes/Good.json", &error);
    ASSERT_TRUE(good) << error;
    Button* b = good->FindByPath("B")->GetComponent<Button>();
    EXPECT_FLOAT_EQ(b->pressedScale, 0.8f);
    EXPECT_EQ(b->pressOut.curve, Ease::OutElastic);
    EXPECT_FLOAT_EQ(b->pressOut.seconds, 0.5f);
    EXPECT_EQ(b->pressIn.curve, Ease::OutCubic) << "an unset timing keeps its default";
    // It pops in from the share of its size content gives, each time it shows.
    auto* rt = b->GetComponent<RectTransform>();
    // Switching off and on again starts the appear motion. The scale is read before any step, so
    // it is still at its start of 0.6; the 20 frames after that bring it to full size.
    b->gameObject()->SetActive(false);
    b->gameObject()->SetActive(true);
    EXPECT_FLOAT_EQ(rt->motionScale, 0.6f);
    for (int i = 0; i < 20; ++i) good->Step(kFrame);
    EXPECT_FLOAT_EQ(rt->motionScale, 1.0f);

    std::string bad = scene;
    // 10 is the length of "outElastic", so exactly the curve's name is swapped and the JSON stays
    // valid. The failure then comes from the value and not from the syntax.
    bad.replace(bad.find("outElastic"), 10, "wobbly");
    EXPECT_FALSE(SceneLoader::LoadText(bad, "scenes/Bad.json", &error));
    // "outBack" does not occur in the content, so finding it shows that the message also offers
    // valid curve names beside the file, the field and the rejected word.
    for (const char* part : {"scenes/Bad.json", "pressOut/curve", "wobbly", "outBack"})
        EXPECT_NE(error.find(part), std::string::npos) << part << " missing from: " << error;
}
