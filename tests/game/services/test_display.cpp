// Display and quality settings: the resolution change and its single use per process, the frame rate,
// multi-touch, screen sleep, the quitting flag and the quality level.
#include "ServicesFixture.h"
#include "engine/core/Clock.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/runtime/Runtime.h"
#include "game/services/ChangeResolution.h"
#include "game/services/FrameRateSetter.h"
#include "game/services/ProjectQualitySettings.h"

using namespace services_test;
using engine::Screen;
using game::ChangeResolution;

namespace {
class DisplayTest : public ServicesTest {};
}  // namespace

// The six cases pin down the rule: both sides are taken at 0.8, and when that would make the width
// exceed 1920 the width becomes 1920 and the height follows the aspect ratio, rounded down. For
// 1920x1080 the result is 1536x864. For 2401x1080, 0.8 gives 1920.8, so the limit applies and the
// height is 1080 * 1920 / 2401 = 863.6, cut to 863.
TEST_F(DisplayTest, TheSecondFrameLowersTheResolution) {
    struct Case {
        int width, height, expectedWidth, expectedHeight;
    } cases[] = {
        {1280, 720, 1024, 576},  {1920, 1080, 1536, 864},  {2400, 1080, 1920, 864},
        {2401, 1080, 1920, 863}, {2560, 1440, 1920, 1080}, {3200, 1440, 1920, 864},
    };
    for (const Case& c : cases) {
        // The change is used up once per process, so without this the second case would keep its
        // full size.
        NewProcess();
        Screen::SetSize(c.width, c.height);
        NewScene();
        auto* change = Add<ChangeResolution>("ChangeResolution");
        scene->Step(kFrame);
        EXPECT_EQ(Screen::renderWidth(), c.width) << "the first frame only counts";
        scene->Step(kFrame);
        EXPECT_EQ(Screen::renderWidth(), c.expectedWidth) << c.width << "x" << c.height;
        EXPECT_EQ(Screen::renderHeight(), c.expectedHeight) << c.width << "x" << c.height;
        // The component switches itself off once it has made the change.
        EXPECT_FALSE(change->enabled());
    }
}

TEST_F(DisplayTest, AReloadedSceneDoesNotLowerItAgain) {
    Screen::SetSize(1920, 1080);
    NewScene();
    Add<ChangeResolution>("ChangeResolution");
    Run(0.5);
    ASSERT_EQ(Screen::renderWidth(), 1536);
    NewScene();
    auto* again = Add<ChangeResolution>("ChangeResolution");
    Run(0.5);
    EXPECT_EQ(Screen::renderWidth(), 1536);
    EXPECT_EQ(Screen::renderHeight(), 864);
    // A component that finds the change already used stays enabled, unlike the one that did the
    // work.
    EXPECT_TRUE(again->enabled());

    // A new process changes it once more.
    NewProcess();
    NewScene();
    Add<ChangeResolution>("ChangeResolution");
    Run(0.5);
    // Starting from the reduced 1536 would have given 1228, so the width shows that sizes do not
    // shrink from run to run. The flag below shows that this process did make its own change.
    EXPECT_EQ(Screen::renderWidth(), 1536);
    EXPECT_TRUE(*ChangeResolution::change);
}

TEST_F(DisplayTest, EitherSettingsComponentAsksForSixtyFramesPerSecond) {
    for (int which = 0; which < 2; ++which) {
        // Clears the 60 left by the first pass, which would otherwise let the second component
        // pass without doing anything.
        NewProcess();
        ASSERT_EQ(engine::Application::targetFrameRate(), -1);
        NewScene();
        if (which == 0)
            Add<game::FrameRateSetter>("FrameRateSetter");
        else
            Add<game::ProjectQualitySettings>("ProjectQualitySettings");
        EXPECT_EQ(engine::Application::targetFrameRate(), 60) << which;  // at creation, before any frame
    }
}

TEST_F(DisplayTest, QualitySettingsAndTheQuittingFlag) {
    // Starts from the opposite value, so that true further down can only come from loading the
    // scene.
    engine::Input::multiTouchEnabled = false;
    // The event outlives scenes, so the final check compares with this starting count and does not
    // assume zero.
    size_t listeners = engine::Application::quitting().Count();
    engine::SimulatedClock clock;
    engine::Runtime runtime(clock);
    auto owned = std::make_unique<engine::Scene>("Game");
    owned->CreateGameObject("Settings")->AddComponent<game::ProjectQualitySettings>();
    // The runtime takes ownership here and owned is empty afterwards, which is why the scene is
    // later dropped through UnloadScene.
    runtime.SetScene(std::move(owned));
    EXPECT_TRUE(engine::Input::multiTouchEnabled);
    EXPECT_EQ(Screen::sleepTimeout(), static_cast<int>(engine::SleepTimeout::NeverSleep));
    for (int i = 0; i < 120; ++i) {
        clock.Advance(kFrame);
        runtime.Frame();
    }
    EXPECT_FALSE(*game::ProjectQualitySettings::isQuitting);
    runtime.Quit();
    EXPECT_TRUE(*game::ProjectQualitySettings::isQuitting);
    // The component leaves no listener behind on the process-wide event.
    runtime.UnloadScene();
    EXPECT_EQ(engine::Application::quitting().Count(), listeners);
}

TEST_F(DisplayTest, TheSceneChoosesTheQualityLevelAndANewProcessStartsAtTheDefault) {
    using engine::QualityLevel;
    using engine::QualitySettings;
    for (QualityLevel level : {QualityLevel::Lowest, QualityLevel::High}) {
        NewProcess();
        EXPECT_EQ(QualitySettings::level(), QualitySettings::kDefault);
        NewScene();
        engine::GameObject* go = scene->CreateGameObject("Settings");
        // The level has to be in place before the component is created. On an active object
        // AddComponent would create it at once, with the level it has by default.
        go->SetActive(false);
        go->AddComponent<game::ProjectQualitySettings>()->level = level;
        go->SetActive(true);  // created now, as a scene object is at load
        EXPECT_EQ(QualitySettings::level(), level);
        EXPECT_EQ(QualitySettings::current().shadows, level != QualityLevel::Lowest);
        EXPECT_EQ(QualitySettings::current().shadowMapSize, QualitySettings::Of(level).shadowMapSize);
    }
    // The loop ends with High in force, so this last reset checks that it does not leak either.
    NewProcess();
    EXPECT_EQ(QualitySettings::level(), QualitySettings::kDefault);
    EXPECT_EQ(QualitySettings::current().shadowMapSize,
              QualitySettings::Of(QualitySettings::kDefault).shadowMapSize);
}
