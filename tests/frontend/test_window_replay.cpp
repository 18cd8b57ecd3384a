// A replay played in a window runs on the same steady clock as headless, so both give the same report; and
// what the window records while it plays replays headless to that report again.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "GameProcess.h"
#include "XvfbDisplay.h"
#include "support/TestSupport.h"

using frontendtest::GameOptions;
using frontendtest::GameRun;
using frontendtest::RunGame;

namespace {

// Walks, turns the camera, jumps, changes skin and walks again on the shipped scene.
const char* kSession = R"({"t": 0.2, "joystick": [0, 1]}
{"t": 0.3, "drag": {"from": [80, 140], "to": [250, 130], "seconds": 0.4}}
{"t": 0.8, "key": "Space", "down": true}
{"t": 0.9, "key": "Space", "down": false}
{"t": 1.2, "joystick": [0.7, 0.7]}
{"t": 1.4, "click": "MainCanvas/Controls/SkinButton"}
{"t": 1.6, "pause": true}
{"t": 1.8, "pause": false}
{"t": 2.0, "joystick": [-1, 0]}
{"t": 2.6, "joystick": [0, 0]}
{"t": 2.8, "quit": true}
)";

nlohmann::json Play(const testsupport::TempDir& dir, const std::string& name, const std::string& replay,
                    bool windowed, const std::string& record = {}) {
    GameOptions o;
    const std::string report = dir.File(name + ".json");
    o.args = {"--replay", replay, "--report", report, "--seed", "7", "--mute", "--data-dir", dir.File(name)};
    // Headless on the window's screen size too, so the drag's pixels mean the same in both.
    o.args.insert(o.args.end(), {"--size", "320x180"});
    if (!windowed) o.args.push_back("--headless");
    if (!record.empty()) o.args.insert(o.args.end(), {"--record", record});
    o.timeoutSeconds = 120;
    GameRun run = RunGame(o);
    EXPECT_EQ(run.status, 0) << name << ": " << run.err;
    std::ifstream in(report);
    auto json = nlohmann::json::parse(in, nullptr, false);
    EXPECT_FALSE(json.is_discarded()) << name << ": no report";
    return json;
}

void ExpectSameRun(const nlohmann::json& a, const nlohmann::json& b, const std::string& what) {
    SCOPED_TRACE(what);
    for (const char* key : {"frames", "coins", "places", "carried", "playerState", "noticesShown", "sounds",
                            "adverts", "errors"})
        EXPECT_EQ(a[key], b[key]) << key;
    EXPECT_NEAR(a["gameSeconds"].get<double>(), b["gameSeconds"].get<double>(), 1e-6);
    EXPECT_NEAR(a["cameraYaw"].get<double>(), b["cameraYaw"].get<double>(), 1e-4);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(a["playerPosition"][i].get<double>(), b["playerPosition"][i].get<double>(), 1e-3) << i;
}

}  // namespace

TEST(WindowReplay, PlaysLikeHeadlessAndItsRecordingReplaysToTheSameReport) {
    REQUIRE_DISPLAY();
    testsupport::TempDir dir;
    const std::string session = dir.File("session.jsonl"), recording = dir.File("recording.jsonl");
    std::ofstream(session) << kSession;

    const std::string idleReplay = dir.File("idle.jsonl");
    std::ofstream(idleReplay) << R"({"t": 2.8, "quit": true})"
                              << "\n";

    auto idle = Play(dir, "idle", idleReplay, false);
    auto headless = Play(dir, "headless", session, false);
    auto windowed = Play(dir, "windowed", session, true, recording);
    ASSERT_TRUE(idle.is_object() && headless.is_object() && windowed.is_object());
    // So that the comparison is not one of two runs where nothing happened: the session took the player away.
    double moved = 0;
    for (int i = 0; i < 3; ++i)
        moved +=
            std::abs(headless["playerPosition"][i].get<double>() - idle["playerPosition"][i].get<double>());
    EXPECT_GT(moved, 0.5);
    EXPECT_GT(std::abs(headless["cameraYaw"].get<double>()), 1.0);  // the drag turned the camera
    ExpectSameRun(headless, windowed, "the replay in a window and headless");

    auto replayed = Play(dir, "replayed", recording, false);
    ASSERT_TRUE(replayed.is_object());
    ExpectSameRun(windowed, replayed, "the window's recording replayed headless");
}
