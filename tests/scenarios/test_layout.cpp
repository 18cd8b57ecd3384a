// The screen controls of the shipped scene on every shape of screen the game is meant for, from a small
// phone held upright to a large monitor, and on phones whose notch and home bar take part of the screen:
// every visible control gets room of its own, inside the safe area and at least a thumb's size; the
// wallet's widest balance fits its panel; and no button lies where the thumb on the stick wanders.
//
// ZORB_TEST_CONTENT=DIR runs the same checks on another content folder (an older scene, say).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "GameSession.h"
#include "engine/assets/Resources.h"
#include "engine/core/Screen.h"
#include "engine/render/FontAtlas.h"
#include "engine/render/TextLayout.h"
#include "engine/scene/Camera.h"
#include "engine/ui/AnchorLayout.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/SafeArea.h"
#include "engine/ui/Text.h"
#include "game/ui/HudLayout.h"
#include "game/ui/WorldLabel.h"

using engine::Insets;
using engine::Rect;
using engine::RectTransform;

namespace {

struct Shape {
    const char* name;
    int width, height;     // drawable pixels
    float pixelsPerPoint;  // the device's scale
    Insets insets;         // drawable pixels
};

// Sizes in points at scale 1, the phone in its own scale, and notched phones both ways round.
const Shape kShapes[] = {
    {"320x568", 320, 568, 1, {}},
    {"360x800", 360, 800, 1, {}},
    {"390x844", 390, 844, 1, {}},
    {"412x915", 412, 915, 1, {}},
    {"768x1024", 768, 1024, 1, {}},
    {"1024x768", 1024, 768, 1, {}},
    {"844x390", 844, 390, 1, {}},
    {"1280x720", 1280, 720, 1, {}},
    {"1920x1080", 1920, 1080, 1, {}},
    {"2560x1440", 2560, 1440, 1, {}},
    {"390x844 at 3x", 1170, 2532, 3, {}},
    {"390x844 at 3x, notch and home bar", 1170, 2532, 3, {0, 0, 47 * 3, 34 * 3}},
    {"844x390 at 3x, notch on the left", 2532, 1170, 3, {47 * 3, 47 * 3, 0, 21 * 3}},
    {"360x800 with insets", 360, 800, 1, {8, 8, 32, 24}},
};

// The contextual buttons: shown only near what they act on, so the test shows them all at once.
const char* const kActions[] = {"MainCanvas/Controls/InteractButton", "MainCanvas/Controls/TakeButton",
                                "MainCanvas/Controls/UpgradeButton"};

// The widest balance the wallet shows: three digits, two decimals and the widest two-letter suffix.
constexpr const char* kWidestBalance = "$999.99mm";

std::string FontBytes() {
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void PrintTo(const Shape& shape, std::ostream* os) {
    *os << shape.name;
}

struct Control {
    std::string path;
    Rect rect;
};

std::string PathOf(engine::GameObject* go) {
    std::string path = go->name();
    for (engine::Transform* t = go->transform()->parent(); t; t = t->parent())
        path = t->gameObject()->name() + "/" + path;
    return path;
}

std::string Describe(const Rect& r) {
    std::ostringstream s;
    s << "[" << r.x << ", " << r.y << " " << r.width << "x" << r.height << "]";
    return s.str();
}

class Layout : public testing::TestWithParam<Shape> {};

TEST_P(Layout, EveryControlHasItsOwnRoomInsideTheSafeAreaAndAwayFromTheStick) {
    const Shape& shape = GetParam();
    scenario::GameSession session;
    if (const char* content = std::getenv("ZORB_TEST_CONTENT")) engine::Resources::SetContentRoot(content);
    engine::Screen::SetSize(shape.width, shape.height);
    engine::Screen::SetPixelsPerPoint(shape.pixelsPerPoint);
    engine::SafeArea::SetInsets(shape.insets);
    session.Start();
    session.Frame();
    for (const char* path : kActions) {
        engine::GameObject* go = session.Find(path);
        ASSERT_TRUE(go) << path;
        go->SetActive(true);
    }
    session.Frame();
    for (const char* path : kActions) session.Find(path)->SetActive(true);  // the query may hide them again

    const Rect safe = engine::SafeArea::PixelRect();
    const float minTouch = engine::SafeArea::kMinTouchPoints * shape.pixelsPerPoint;

    std::vector<Control> controls;
    Rect stick;
    bool haveStick = false;
    for (engine::Button* b : session.S().FindObjectsOfType<engine::Button>())
        if (b->gameObject()->activeInHierarchy() && PathOf(b->gameObject()).rfind("MainCanvas/", 0) == 0)
            controls.push_back({PathOf(b->gameObject()), RectTransform::ScreenRectOf(*b->gameObject())});
    for (engine::Joystick* j : session.S().FindObjectsOfType<engine::Joystick>()) {
        stick = RectTransform::ScreenRectOf(*j->gameObject());
        haveStick = true;
        controls.push_back({PathOf(j->gameObject()), stick});
    }
    ASSERT_TRUE(haveStick);
    ASSERT_GE(controls.size(), 12u) << "the wallet's neighbours, the stick, the buttons";

    for (size_t i = 0; i < controls.size(); ++i) {
        const Control& c = controls[i];
        EXPECT_TRUE(engine::Inside(c.rect, safe))
            << c.path << " " << Describe(c.rect) << " outside the safe area " << Describe(safe);
        EXPECT_GE(c.rect.width + 0.01f, minTouch) << c.path << " is narrower than a thumb";
        EXPECT_GE(c.rect.height + 0.01f, minTouch) << c.path << " is lower than a thumb";
        for (size_t k = i + 1; k < controls.size(); ++k)
            EXPECT_FALSE(engine::Overlaps(c.rect, controls[k].rect))
                << c.path << " " << Describe(c.rect) << " covers " << controls[k].path << " "
                << Describe(controls[k].rect);
    }

    // Where the thumb on the stick wanders: its zone and a thumb's width around it.
    const Rect reach = engine::Inflate(stick, minTouch);
    for (const char* path : {"MainCanvas/Controls/InteractButton", "MainCanvas/Controls/TakeButton",
                             "MainCanvas/Controls/UpgradeButton", "MainCanvas/Controls/JumpButton",
                             "MainCanvas/Controls/RunButton", "MainCanvas/Controls/CrouchButton"}) {
        Rect r = RectTransform::ScreenRectOf(*session.Find(path));
        EXPECT_FALSE(engine::Overlaps(r, reach))
            << path << " " << Describe(r) << " within the stick's reach " << Describe(reach);
    }

    // The wallet: its panel in the safe area, covered by no control, and its widest balance inside it.
    engine::GameObject* panel = session.Find("MainCanvas/System/Coins");
    engine::GameObject* count = session.Find("MainCanvas/System/Coins/Count");
    ASSERT_TRUE(panel && count);
    Rect panelRect = RectTransform::ScreenRectOf(*panel);
    EXPECT_TRUE(engine::Inside(panelRect, safe)) << "the wallet " << Describe(panelRect);
    for (const Control& c : controls)
        EXPECT_FALSE(engine::Overlaps(c.rect, panelRect)) << c.path << " covers the wallet";
    auto* text = count->GetComponent<engine::Text>();
    ASSERT_TRUE(text);
    text->SetText(kWidestBalance);
    engine::FontAtlas font;
    std::string error;
    ASSERT_TRUE(font.Load(FontBytes(), &error)) << error;
    const float scale = panel->GetComponentInParent<engine::CanvasScaler>()->scaleFactor();
    Rect countRect = RectTransform::ScreenRectOf(*count);
    engine::TextLayoutResult laid;
    engine::LayoutText(font, text->Runs(), static_cast<float>(text->fontSize) * scale, text->alignment,
                       countRect, laid);
    EXPECT_EQ(laid.lines, 1);
    EXPECT_TRUE(engine::Inside(laid.bounds, engine::Inflate(countRect, 0.5f)))
        << kWidestBalance << " " << Describe(laid.bounds) << " spills out of " << Describe(countRect);
    EXPECT_TRUE(engine::Inside(countRect, panelRect));

    // The first-time hint: under the top controls, covering none of them, and high enough to leave the
    // player (the middle of the screen) in sight.
    Rect hintRect = RectTransform::ScreenRectOf(*session.Find("GameCanvas/Hints"));
    for (const Control& c : controls)
        EXPECT_FALSE(engine::Overlaps(c.rect, hintRect))
            << c.path << " under the hint " << Describe(hintRect);
    EXPECT_FALSE(engine::Overlaps(panelRect, hintRect)) << "the hint covers the wallet";
    const float lowestEdge = 1.0f - hintRect.y / static_cast<float>(shape.height);  // from the top
    EXPECT_LT(lowestEdge, 0.38f) << "the hint " << Describe(hintRect)
                                 << " hangs over the middle of the world";
}

INSTANTIATE_TEST_SUITE_P(Shapes, Layout, testing::ValuesIn(kShapes),
                         [](const testing::TestParamInfo<Shape>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

}  // namespace

namespace {

// Every world label that shows, on a phone held upright: no taller on the screen than its cap, and
// never over the player's body when in front of them or beside them, never under the top controls. Checked on
// the plaza where the game starts and at the conveyor's edge, where the shop's sign and the offers' plates
// come close.
TEST(WorldLabels, StayWithinTheirCapAndOffThePlayer) {
    scenario::GameSession session;
    engine::Screen::SetSize(390, 844);
    engine::Screen::SetPixelsPerPoint(1);
    engine::SafeArea::SetInsets({});
    session.Start();
    session.Run(1.0);
    auto check = [&](const char* where, bool someShown) {
        SCOPED_TRACE(where);
        int shown = 0;
        const float screenHeight = static_cast<float>(engine::Screen::height());
        engine::Camera* camera = engine::Camera::main();
        ASSERT_TRUE(camera);
        auto* hud = session.S().FindObjectOfType<game::HudLayout>();
        ASSERT_TRUE(hud);
        const engine::Vector3 feet = session.PlayerPosition();
        engine::Vector3 a = camera->WorldToScreenPoint(feet);
        engine::Vector3 b = camera->WorldToScreenPoint(feet + engine::Vector3(0, 2, 0));
        const float h = std::abs(b.y - a.y);
        const Rect body(a.x - h * 0.25f, std::min(a.y, b.y), h * 0.5f, h);
        for (game::WorldLabel* label : session.S().FindObjectsOfType<game::WorldLabel>()) {
            if (!label->Shown() || !label->gameObject()->activeInHierarchy()) continue;
            Rect r = RectTransform::ScreenRectOf(*label->gameObject());
            if (r.width <= 0 || r.x > engine::Screen::width() || r.x + r.width < 0 || r.y > screenHeight ||
                r.y + r.height < 0)
                continue;  // off the screen
            ++shown;
            const std::string path = PathOf(label->gameObject());
            EXPECT_LE(r.height, label->maxScreenHeight * screenHeight * 1.05f + 1.0f) << path;
            EXPECT_FALSE(engine::Overlaps(r, hud->TopBandPixels())) << path << " under the top controls";
            float fromPlayer = engine::math::Magnitude(label->transform()->position() - feet);
            if (fromPlayer < label->besidePlayer) {
                EXPECT_FALSE(engine::Overlaps(r, body)) << path << " on the player";
            }
        }
        if (someShown) {
            EXPECT_GT(shown, 0);
        }
    };
    check("on the plaza", true);
    ASSERT_TRUE(session.WalkTo({0, 0, 4.7f}, 10));
    session.Run(0.5);
    check("at the conveyor", false);
}

}  // namespace
