// The whole game binary on the private Xvfb: screenshots checked where the scene and the layout put things,
// and how the program starts and ends (no display, missing font, a termination signal).
#include <gtest/gtest.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "GameProcess.h"
#include "XvfbDisplay.h"
#include "app/ContactSheet.h"
#include "engine/assets/Resources.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Screen.h"
#include "engine/platform/Application.h"
#include "engine/platform/PreferencesStore.h"
#include "engine/runtime/EngineModule.h"
#include "engine/scene/Camera.h"
#include "engine/ui/RectTransform.h"
#include "support/TestSupport.h"

using namespace engine;
using frontendtest::GameOptions;
using frontendtest::GameRun;
using frontendtest::RunGame;

namespace {

// Used both for the game's --content flag and for LoadFixture, so the picture and the expected
// positions come from the same scene files.
const std::string kContent = std::string(ZORB_FIXTURES_DIR) + "/frontend";

// A decoded picture with three bytes per pixel and the top row first. Callers give points and
// rectangles with the origin at the bottom left, as the engine's screen does, and the methods flip
// y.
struct Png {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    // Mean colour of a 5 x 5 block around a point given with the origin at the bottom-left.
    Vector3 At(Vector2 p) const {
        Vector3 sum(0.0f);
        int n = 0;
        // In a picture 360 high, y = 357 becomes row 360 - 1 - 357 = 2, so the block covers rows 0
        // to 4.
        int cx = static_cast<int>(p.x), cy = height - 1 - static_cast<int>(p.y);
        for (int y = cy - 2; y <= cy + 2; ++y)
            for (int x = cx - 2; x <= cx + 2; ++x) {
                // Near an edge the mean is taken over the pixels that exist.
                if (x < 0 || y < 0 || x >= width || y >= height) continue;
                const uint8_t* px =
                    &rgb[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3];
                sum += Vector3(px[0], px[1], px[2]);
                ++n;
            }
        // A point well outside the picture has no pixels at all. It then gives black instead of a
        // division by zero.
        return n ? sum / static_cast<float>(n) : sum;
    }
    // Pixels inside a rectangle (origin bottom-left) that pass a test.
    template <typename F>
    int Count(const Rect& r, F pass) const {
        int n = 0;
        // Both ends are truncated and the upper one is excluded: x = 10.5 with a width of 5 covers
        // columns 10 to 14. Pixels outside the picture are skipped, so they count neither for nor
        // against the test.
        for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y)
            for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x) {
                int row = height - 1 - y;
                if (x < 0 || row < 0 || x >= width || row >= height) continue;
                const uint8_t* px =
                    &rgb[(static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(x)) *
                         3];
                n += pass(px[0], px[1], px[2]) ? 1 : 0;
            }
        return n;
    }
};

// The last argument makes stb_image deliver RGB whatever the file holds; channels receives the
// file's own count and is not used. A file that cannot be opened leaves the picture at 0 x 0,
// which the callers' size checks turn into a failure.
Png LoadPng(const std::string& path) {
    Png png;
    int channels = 0;
    unsigned char* data = stbi_load(path.c_str(), &png.width, &png.height, &channels, 3);
    if (!data) return png;
    // The pixels are copied because the buffer belongs to stb_image and has to go back through
    // stbi_image_free.
    png.rgb.assign(data, data + static_cast<size_t>(png.width) * static_cast<size_t>(png.height) * 3);
    stbi_image_free(data);
    return png;
}

// Brightness with the Rec. 709 weights. They add up to 1, so the result stays on the 0 to 255
// scale of the channels. Green counts most, which matters for the green floor.
float Luma(Vector3 c) {
    return 0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z;
}

// Whether a ray meets an axis-aligned box (slab test), for checking the fixture's own geometry.
bool RayHitsBox(Vector3 origin, Vector3 dir, Vector3 lo, Vector3 hi, float maxT) {
    // The stretch of the ray that lies inside every slab looked at so far. Starting at 0 ignores
    // boxes behind the origin, and maxT ignores those beyond the end. From z = -5 along +z, a box
    // from -1 to 1 gives 4 to 6: a hit with maxT 100, a miss with maxT 3.
    float t0 = 0, t1 = maxT;
    for (int a = 0; a < 3; ++a) {
        // A ray parallel to this pair of faces never crosses them, and dividing by its near-zero
        // component would be meaningless. It can only hit if it already runs between them.
        if (std::fabs(dir[a]) < 1e-8f) {
            if (origin[a] < lo[a] || origin[a] > hi[a]) return false;
            continue;
        }
        float n = (lo[a] - origin[a]) / dir[a], f = (hi[a] - origin[a]) / dir[a];
        // With a negative direction the ray meets the high face first, so entry and exit change
        // places.
        if (n > f) std::swap(n, f);
        t0 = std::max(t0, n);
        t1 = std::min(t1, f);
        if (t0 > t1) return false;
    }
    return true;
}

// The fixture loaded here too, so the test knows where the camera puts things on a screen of that size.
std::unique_ptr<Scene> LoadFixture(const char* scene, int width, int height) {
    // The registration, the content root and the screen size have to be in place before the scene
    // is loaded and its points are projected. Width and height must match the --size given to the
    // game, or the computed pixels would not fit the screenshot.
    testsupport::ResetEngineClock();
    RegisterEngine();
    Resources::SetContentRoot(kContent);
    Screen::SetSize(width, height);
    std::string error;
    auto s = SceneLoader::LoadFile(scene, &error);
    EXPECT_TRUE(s) << error;
    // SetActive receives a plain pointer while the caller gets the ownership, so the returned
    // scene must be kept for as long as the camera or the layout is used. A failed load has
    // already been reported and returns null.
    if (s) Scene::SetActive(s.get());
    return s;
}

// Runs the game for a fixed number of frames and has it write the last picture to png. Saved data
// goes to the test's own temporary folder, so one run cannot influence another.
GameRun Shoot(const char* scene, const char* frames, const char* size, const std::string& png,
              const testsupport::TempDir& dir) {
    GameOptions o;
    o.args = {"--scene", scene,    "--content", kContent,       "--frames",
              frames,    "--size", size,        "--screenshot", png};
    o.args.insert(o.args.end(), {"--mute", "--data-dir", dir.path()});
    return RunGame(o);
}

}  // namespace

TEST(Pictures, ShowSkyLitAndShadowedFloorAndTheBox) {
    REQUIRE_DISPLAY();
    testsupport::TempDir dir;
    const std::string file = dir.File("shadows.png");
    GameRun run = Shoot("scenes/Shadows.json", "90", "640x360", file, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    Png png = LoadPng(file);
    ASSERT_EQ(png.width, 640);
    ASSERT_EQ(png.height, 360);

    // The game ran in its own process, so the scene is loaded again here to ask its camera where
    // world points fall in the picture.
    auto scene = LoadFixture("scenes/Shadows.json", 640, 360);
    ASSERT_TRUE(scene);
    Camera* camera = Camera::main();
    ASSERT_NE(camera, nullptr);
    // The direction in which the light travels; the rays towards the sun below therefore use -sun.
    const Vector3 sun = scene->FindByPath("Sun")->transform()->forward();
    const Vector3 lo(-0.75f, 0, -0.75f), hi(0.75f, 1.5f, 0.75f);  // the crate
    const Vector3 eye = camera->transform()->position();
    auto pixel = [&](Vector3 world) { return Vector2(camera->WorldToScreenPoint(world)); };
    // A floor point in the crate's shadow that the camera can see, and a sunlit one.
    const Vector3 inShadow = Vector3(0.375f, 1.2f, 0.375f) + sun * (1.2f / -sun.y);
    const Vector3 inSun(-3.0f, 0.0f, -2.0f);
    // The shaded point starts inside the crate at a height of 1.2 and follows the light for 1.2 /
    // -sun.y, which brings its height to 1.2 - 1.2 = 0, the floor. This needs a sun that shines
    // downwards. The checks here fail with a clear message if the fixture is changed so that the
    // chosen points no longer suit the test.
    ASSERT_TRUE(RayHitsBox(inShadow, -sun, lo, hi, 100)) << "fixture: the point is shaded by the crate";
    ASSERT_FALSE(RayHitsBox(inSun, -sun, lo, hi, 100)) << "fixture: the point is in the sun";
    // The ray from the eye ends 0.01 short of the point, so only something in front of the point
    // counts as hiding it.
    for (Vector3 p : {inShadow, inSun})
        ASSERT_FALSE(RayHitsBox(eye, glm::normalize(p - eye), lo, hi, glm::length(p - eye) - 0.01f))
            << "fixture: the camera sees the point";

    // The middle of the top edge. The 5 x 5 block just fits there, on rows 0 to 4.
    const Vector3 sky = png.At({320, 357});
    const Vector3 lit = png.At(pixel(inSun));
    const Vector3 shade = png.At(pixel(inShadow));
    // The centre of the crate's face towards negative z.
    const Vector3 crate = png.At(pixel({0, 0.75f, -0.75f}));
    SCOPED_TRACE(testing::Message() << "sky " << sky.x << "," << sky.y << "," << sky.z << " lit " << lit.x
                                    << "," << lit.y << "," << lit.z << " shade " << shade.x << "," << shade.y
                                    << "," << shade.z << " crate " << crate.x << "," << crate.y << ","
                                    << crate.z);
    // The checks compare channels with each other and leave wide margins instead of expecting
    // exact colours, so small differences in rendering do not fail the test.
    EXPECT_GT(sky.z, sky.x + 20) << "the sky is blue";
    EXPECT_GT(Luma(sky), 150);
    EXPECT_GT(lit.y, lit.x + 30) << "the floor is green";
    EXPECT_GT(lit.y, lit.z + 30);
    EXPECT_GT(shade.y, shade.x) << "the shadow is on the same green floor";
    // A shadow with a brightness of 60, for example, needs a lit floor above 78.
    EXPECT_GT(Luma(lit), Luma(shade) * 1.3f) << "and clearly darker";
    EXPECT_GT(Luma(shade), 25) << "but not black: the sky lights it";
    EXPECT_GT(crate.x, crate.y + 60) << "the crate is red";
    EXPECT_GT(crate.x, crate.z + 60);
}

// The sky is drawn behind everything opaque, yet a see-through pane in front of it must blend over it.
TEST(Pictures, ASeeThroughPaneShowsTheSkyBehindIt) {
    REQUIRE_DISPLAY();
    testsupport::TempDir dir;
    const std::string file = dir.File("pane.png");
    GameRun run = Shoot("scenes/Pane.json", "5", "640x360", file, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    Png png = LoadPng(file);
    ASSERT_EQ(png.width, 640);

    auto scene = LoadFixture("scenes/Pane.json", 640, 360);
    ASSERT_TRUE(scene);
    Camera* camera = Camera::main();
    ASSERT_NE(camera, nullptr);
    auto pixel = [&](Vector3 world) { return Vector2(camera->WorldToScreenPoint(world)); };
    // The two points lie at the same height on either side of x = 0, one on the pane and one in
    // the open sky.
    const Vector3 pane = png.At(pixel({-1.5f, 2.5f, -0.06f}));
    const Vector3 sky = png.At(pixel({1.5f, 2.5f, 0.0f}));  // the same height, with nothing in front
    // Near the bottom edge: y = 3 is row 356, so the block covers rows 354 to 358.
    const Vector3 floor = png.At({320, 3});
    SCOPED_TRACE(testing::Message() << "pane " << pane.x << "," << pane.y << "," << pane.z << " sky " << sky.x
                                    << "," << sky.y << "," << sky.z << " floor " << floor.x << "," << floor.y
                                    << "," << floor.z);
    EXPECT_GT(sky.z, sky.x + 20) << "the sky is blue";
    EXPECT_GT(floor.y, floor.z + 30) << "the floor is green, not covered by the sky";
    // This check and the next belong together. Without the pane the red would not rise above the
    // sky's, and a pane blended over something dark would lose the blue: a sky with 200 in blue
    // needs more than 80 through the pane.
    EXPECT_GT(pane.x, sky.x + 40) << "the pane tints the sky red";
    EXPECT_GT(pane.z, sky.z * 0.4f) << "and the sky's blue shows through it";
}

TEST(Pictures, ScreenCanvasButtonAndTextAreWhereTheLayoutPutsThem) {
    REQUIRE_DISPLAY();
    testsupport::TempDir dir;
    const std::string file = dir.File("canvas.png");
    // Not the reference resolution: the scaler has to shrink the layout.
    GameRun run = Shoot("scenes/Canvas.json", "10", "960x540", file, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    Png png = LoadPng(file);
    ASSERT_EQ(png.width, 960);

    auto scene = LoadFixture("scenes/Canvas.json", 960, 540);
    ASSERT_TRUE(scene);
    const Rect button = RectTransform::ScreenRectOf(*scene->FindByPath("MainCanvas/PlayButton"));
    const Rect coins = RectTransform::ScreenRectOf(*scene->FindByPath("MainCanvas/Coins"));
    // At a scale of 0.75 the 300-unit button is 225 pixels wide. This confirms that the layout was
    // shrunk before any pixel is judged by it.
    ASSERT_NEAR(button.width, 300 * 0.75f, 0.5f);

    // Orange and gold overlap a little, for instance at (230, 180, 60). That does no harm, as
    // orange is only looked for around the button and gold only around the coins.
    auto orange = [](int r, int g, int b) { return r > 220 && g > 120 && g < 190 && b < 80; };
    auto white = [](int r, int g, int b) { return r > 225 && g > 225 && b > 225; };
    auto gold = [](int r, int g, int b) { return r > 200 && g > 170 && b < 120; };
    // Sampled 8 % in from the left edge, about 18 pixels, because letters nearer the middle could
    // mix into the mean.
    Vector3 face = png.At({button.x + button.width * 0.08f, button.center().y});
    EXPECT_TRUE(orange(static_cast<int>(face.x), static_cast<int>(face.y), static_cast<int>(face.z)))
        << face.x << "," << face.y << "," << face.z;
    // Half the area leaves room for the label's letters and for blended pixels along the edges.
    const int area = static_cast<int>(button.width * button.height);
    EXPECT_GT(png.Count(button, orange), area / 2) << "the button face fills its rectangle";
    EXPECT_GT(png.Count(button, white), 150) << "the label's letters are on the button";
    // Both strips keep 20 pixels away from the button, so that soft edge pixels are not taken for
    // a misplaced face.
    Rect left{button.x - 60, button.y, 40, button.height},
        above{button.x, button.y + button.height + 20, button.width, 30};
    EXPECT_EQ(png.Count(left, orange), 0) << "nothing orange outside the button";
    EXPECT_EQ(png.Count(above, orange), 0);
    EXPECT_GT(png.Count(coins, white), 100) << "the untagged run in the label's colour";
    EXPECT_GT(png.Count(coins, gold), 60) << "the tagged run in its own colour";
    // A strip from 80 to 20 pixels below the text, which would catch gold letters drawn too low.
    Rect belowCoins{coins.x, coins.y - 80, coins.width, 60};
    EXPECT_EQ(png.Count(belowCoins, gold), 0);
}

TEST(Pictures, TheContactSheetDrawsEveryUnitAndSkinInColourAndInBlack) {
    REQUIRE_DISPLAY();
    testsupport::TempDir dir;
    const std::string content = dir.File("content");
    // An ofstream does not create folders, so both must exist before the files are written.
    std::filesystem::create_directories(content + "/prefabs");
    std::filesystem::create_directories(content + "/shapes");
    auto write = [&](const std::string& file, const std::string& text) {
        std::ofstream(content + "/" + file) << text;
    };
    // A wide red slab, a tall thin shape, and a skin with a missing shape beside a box; Bot is no model.
    write("prefabs/UnitSlab.json", R"({"name": "Slab", "transform": {"scale": [1, 0.3, 1]},
        "components": [{"type": "MeshRenderer", "mesh": "Box", "material": {"color": "#e02020"}}]})");
    write("prefabs/UnitStalk.json", R"({"name": "Stalk",
        "components": [{"type": "MeshRenderer", "shape": "Stalk", "material": {"color": "#20c040"}}]})");
    write("shapes/Stalk.json",
          R"({"kind": "lathe", "profile": [[0, 0], [0.1, 0.05], [0.08, 1.0], [0, 1.05]]})");
    write("prefabs/SkinOdd.json", R"({"name": "Odd", "children": [
        {"name": "Gone", "components": [{"type": "MeshRenderer", "shape": "Gone"}]},
        {"name": "Block", "components": [{"type": "MeshRenderer", "mesh": "Box"}]}]})");
    write("prefabs/Bot.json",
          R"({"name": "Bot", "components": [{"type": "MeshRenderer", "mesh": "Sphere"}]})");
    const std::string file = dir.File("units.png");
    GameOptions o;
    o.args = {"--contact-sheet", file, "--content", content, "--mute", "--data-dir", dir.File("data")};
    GameRun run = RunGame(o);
    ASSERT_EQ(run.status, 0) << run.err;
    // The run still ends with status 0: a missing shape is reported but does not stop the sheet.
    EXPECT_NE(run.err.find("shapes/Gone.json"), std::string::npos) << "the missing shape is named";
    Png png = LoadPng(file);
    const int cell = app::kContactSheetCell, gap = app::kContactSheetGap;
    // Each card is four cells wide, and gaps lie on the outside as well as between the cards. With
    // cells of 100 and gaps of 10 the sheet would be 830 x 230.
    ASSERT_EQ(png.width, 2 * 4 * cell + 3 * gap) << "two cards to a row";
    ASSERT_EQ(png.height, 2 * cell + 3 * gap) << "three models: two rows";

    // The box around a cell's pixels that pass a test (cards counted from the top-left).
    struct Box {
        // The limits start inside out, so the first passing pixel sets all four. Width and height
        // therefore mean something only when n is above 0.
        int n = 0, x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
        int width() const { return x1 - x0 + 1; }
        int height() const { return y1 - y0 + 1; }
    };
    auto scan = [&](int card, int view, auto pass) {
        Box b;
        // Card 2 is 2 % 2 = 0 across and 2 / 2 = 1 down, the left card of the second row. Rows
        // count from the top here, unlike in Png, so y is not flipped.
        const int left = gap + (card % 2) * (4 * cell + gap) + view * cell,
                  top = gap + (card / 2) * (cell + gap);
        for (int y = top; y < top + cell; ++y)
            for (int x = left; x < left + cell; ++x) {
                const uint8_t* p = &png.rgb[(static_cast<size_t>(y) * static_cast<size_t>(png.width) +
                                             static_cast<size_t>(x)) *
                                            3];
                if (!pass(p[0], p[1], p[2])) continue;
                ++b.n;
                b.x0 = std::min(b.x0, x);
                b.x1 = std::max(b.x1, x);
                b.y0 = std::min(b.y0, y);
                b.y1 = std::max(b.y1, y);
            }
        return b;
    };
    auto black = [](int r, int g, int b) { return r < 24 && g < 24 && b < 24; };
    auto light = [](int r, int g, int b) { return r > 200 && g > 200 && b > 200; };
    // Red and green are judged by their lead over the other channels, so shaded sides of a model
    // still count.
    auto red = [](int r, int g, int b) { return r > 80 && r > g + 50 && r > b + 50; };
    auto green = [](int r, int g, int b) { return g > 90 && g > r + 40 && g > b + 30; };
    // Units first, by name, then skins: Slab, Stalk, Odd.
    EXPECT_GT(scan(0, 0, red).n, 2000) << "the slab in colour";
    EXPECT_EQ(scan(0, 2, red).n, 0) << "and not in black";
    // Views 2 and 3 show the models in black on a light ground. Each shape must be recognisable by
    // its outline from both.
    for (int view : {2, 3}) {
        SCOPED_TRACE(view);
        const Box slab = scan(0, view, black), stalk = scan(1, view, black), odd = scan(2, view, black);
        EXPECT_GT(slab.width(), slab.height()) << "the slab is wide";
        // The profile is at most 0.1 from the axis and 1.05 high, so the stalk is about five times
        // as tall as it is wide. Asking for three times leaves room for the angle of the view.
        EXPECT_GT(stalk.height(), 3 * stalk.width()) << "the stalk is tall and thin";
        EXPECT_GT(odd.n, 2000) << "the skin's box is there without its missing shape";
        EXPECT_GT(scan(1, view, light).n, cell * cell / 2) << "on a light ground";
    }
    EXPECT_GT(scan(1, 0, green).n, 300) << "the shape in its colour";
}

// The only test here that does not ask for a display, since the lack of one is its subject.
TEST(Program, WithoutADisplayItSaysSoOnOneLineAndExits3) {
    testsupport::TempDir dir;
    GameOptions o;
    o.args = {"--frames", "5", "--mute", "--data-dir", dir.path()};
    o.env = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
    GameRun run = RunGame(o);
    EXPECT_EQ(run.status, 3) << run.err;
    // One newline in the whole error output means that no library added a line of its own.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find("no display"), std::string::npos) << run.err;
}

TEST(Program, AMissingFontIsAClearError) {
    REQUIRE_DISPLAY();
    testsupport::TempDir dir;
    GameOptions o;
    o.args = {"--scene", "scenes/Shadows.json", "--content", kContent, "--frames", "5",
              "--mute",  "--data-dir",          dir.path()};
    o.env = {{"ZORB_FONT", "/nonexistent/Font.ttf"}};
    GameRun run = RunGame(o);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("font"), std::string::npos) << run.err;
    // The message has to name the path that was tried, not just say that a font is missing.
    EXPECT_NE(run.err.find("/nonexistent/Font.ttf"), std::string::npos) << run.err;
}

TEST(Program, WithoutAnAudioDeviceItPlaysSilentlyWithoutAnError) {
    REQUIRE_DISPLAY();
    // A driver that does not exist, and SDL's own choice: where there is no sound card, ALSA is tried and
    // used to print eight lines of its own before our one.
    const bool noCard = !std::filesystem::exists("/dev/snd");
    const struct {
        const char* driver;
        bool silent;
    } cases[] = {{"no-such-driver", true}, {"", noCard}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("SDL_AUDIODRIVER=") + c.driver);
        testsupport::TempDir dir;
        GameOptions o;
        const std::string report = dir.File("report.json");
        // The other runs pass --mute. It is left out here because the game has to try the audio
        // device.
        o.args = {"--scene",    "scenes/Shadows.json",
                  "--content",  kContent,
                  "--frames",   "3",
                  "--size",     "320x180",
                  "--report",   report,
                  "--data-dir", dir.path()};
        o.env = {{"SDL_AUDIODRIVER", c.driver}};
        GameRun run = RunGame(o);
        EXPECT_EQ(run.status, 0) << run.err;
        std::ifstream in(report);
        // With exceptions turned off, a missing or broken report gives a discarded value, which
        // the next line turns into an ordinary test failure.
        auto json = nlohmann::json::parse(in, nullptr, false);
        ASSERT_FALSE(json.is_discarded());
        // Playing without sound must not count as an error in the report.
        EXPECT_TRUE(json["errors"].empty()) << json["errors"].dump();
        EXPECT_EQ(run.err.find("ALSA lib"), std::string::npos) << run.err;
        size_t said = 0;
        // Each search starts one character after the last match, so every occurrence is counted.
        for (size_t at = run.err.find("Sound is off"); at != std::string::npos;
             at = run.err.find("Sound is off", at + 1))
            ++said;
        if (c.silent) {
            EXPECT_EQ(said, 1u) << run.err;
        } else {
            // With a sound card present the device may open or not, so both no message and a
            // single one are accepted.
            EXPECT_LE(said, 1u) << run.err;
        }
    }
}

// In a window as headless, each fault is said once: not logged and then printed again.
TEST(Program, AWindowedRunSaysEachFaultOnceWithTheRightStatus) {
    REQUIRE_DISPLAY();
    testsupport::TempDir dir;
    // The parent folders do not exist, so this path can be neither written nor read.
    const std::string nowhere = dir.File("no/such/folder/file");
    // Must live until the loop is over, because the last case relies on the folder still being in
    // use.
    engine::PreferencesStore running;  // another copy of the game on the "busy" folder
    ASSERT_TRUE(running.Open(dir.File("busy")));
    // Status 2 goes with input that cannot be used, an unreadable replay or a malformed time. The
    // missing scene, the files that cannot be written and the busy data folder give 1.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string said;
    } cases[] = {
        {{"--scene", "scenes/Missing.json"}, 1, "scenes/Missing.json: cannot open the file"},
        {{"--trace", nowhere}, 1, "write the trace to " + nowhere},
        {{"--record", nowhere}, 1, "write the recording to " + nowhere},
        {{"--replay", nowhere}, 2, "cannot read the replay"},
        {{"--now", "yesterday"}, 2, "--now takes \"YYYY-MM-DD HH:MM:SS\", not \"yesterday\""},
        {{"--data-dir", dir.File("busy")}, 1, "Another Zorblings process is using the data folder"},
    };
    for (const auto& c : cases) {
        GameOptions o;
        o.args = {"--content", kContent,  "--scene", "scenes/Shadows.json", "--frames",      "3",
                  "--size",    "320x180", "--mute",  "--data-dir",          dir.File("data")};
        o.args.insert(o.args.end(), c.args.begin(), c.args.end());  // a later flag wins
        GameRun run = RunGame(o);
        SCOPED_TRACE(c.args.front() + " " + c.args.back() + "\n" + run.err);
        EXPECT_EQ(run.status, c.status);
        // The message must be found once, and a second search that starts just after that match
        // must find nothing.
        size_t first = run.err.find(c.said);
        ASSERT_NE(first, std::string::npos);
        EXPECT_EQ(run.err.find(c.said, first + 1), std::string::npos);
    }
}

// --seconds is game time in a window as headless. A stalled frame (here the process stopped for 1.5 s)
// advances the game by at most a third of a second, so a run timed by the wall clock ended early.
TEST(Program, AWindowedRunLastsItsSecondsOfGameTime) {
    REQUIRE_DISPLAY();
    testsupport::TempDir dir;
    GameOptions o;
    const std::string report = dir.File("report.json");
    o.args = {"--scene",   "scenes/Shadows.json",
              "--content", kContent,
              "--seconds", "3",
              "--size",    "320x180",
              "--report",  report,
              "--mute",    "--data-dir",
              dir.path()};
    // The stall falls well inside the three seconds. At most a third of its 1.5 s counts as game
    // time, so the run has to last over a second longer by the wall clock.
    o.stallAfterSeconds = 0.8;
    o.stallSeconds = 1.5;
    GameRun run = RunGame(o);
    EXPECT_EQ(run.status, 0) << run.err;
    std::ifstream in(report);
    auto json = nlohmann::json::parse(in, nullptr, false);
    ASSERT_FALSE(json.is_discarded());
    // It ends on the first frame at or past 3 s, and no frame is longer than a third of a second.
    EXPECT_GE(json["gameSeconds"].get<double>(), 3.0);
    // A frame that starts at 2.9 s and takes the full third ends at about 3.23 s, within the
    // limit. The tiny extra term allows for rounding in the sum.
    EXPECT_LE(json["gameSeconds"].get<double>(), 3.0 + 1.0 / 3.0 + 1e-6);
}

TEST(Program, ATerminationSignalQuitsInOrderWithStatus0) {
    REQUIRE_DISPLAY();
    testsupport::TempDir dir;
    GameOptions o;
    const std::string report = dir.File("report.json");
    o.args = {"--scene",   "scenes/Shadows.json",
              "--content", kContent,
              "--seconds", "60",
              "--size",    "320x180",
              "--report",  report,
              "--mute",    "--data-dir",
              dir.path()};
    o.terminateAfterSeconds = 1.5;
    GameRun run = RunGame(o);
    EXPECT_EQ(run.status, 0) << run.err;
    std::ifstream in(report);
    // A process killed outright would leave no report, so the file shows that the normal way out
    // was taken.
    ASSERT_TRUE(in) << "the report is written on the way out";
    auto json = nlohmann::json::parse(in, nullptr, false);
    ASSERT_FALSE(json.is_discarded());
    // Enough frames to show that the game was already running when the signal came.
    EXPECT_GT(json["frames"].get<int>(), 10);
}
