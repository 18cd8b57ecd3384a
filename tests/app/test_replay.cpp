// Replay files: what they accept, what they refuse, and a replay driving a headless run to its report.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/Replay.h"
#include "support/TestSupport.h"

using app::ParseReplay;
using app::ReplayEvent;

TEST(ReplayTest, ParsesEveryKindAndRoundTrips) {
    // Nine lines, one holding only a carriage return, must give eight events. The mixed line
    // endings and the repeated times 0.5 and 2 are deliberate: blank lines are skipped, and equal
    // times are allowed.
    std::string text =
        "{\"t\": 0, \"joystick\": [0, 1]}\n"
        "\r\n"
        "{\"t\": 0.5, \"click\": \"MainCanvas/Controls/JumpButton\"}\r\n"
        "{\"t\": 0.5, \"key\": \"Space\", \"down\": true}\n"
        "{\"t\": 1, \"drag\": {\"from\": [10, 20], \"to\": [110, 20], \"seconds\": 0.25}}\n"
        "{\"t\": 1.016667, \"pointer\": \"down\", \"at\": [5, 6]}\n"
        "{\"t\": 2, \"pause\": true}\n"
        "{\"t\": 2, \"teleport\": [1, 2, 3]}\n"
        "{\"t\": 3, \"quit\": true}\n";
    std::string error;
    auto events = ParseReplay(text, "r.jsonl", error);
    ASSERT_TRUE(events) << error;
    ASSERT_EQ(events->size(), 8u);
    EXPECT_EQ((*events)[0].kind, ReplayEvent::Kind::Joystick);
    EXPECT_EQ((*events)[1].text, "MainCanvas/Controls/JumpButton");
    EXPECT_TRUE((*events)[2].flag);
    EXPECT_FLOAT_EQ((*events)[3].to.x, 110.0f);
    EXPECT_EQ((*events)[4].kind, ReplayEvent::Kind::Pointer);
    // The text field serves more than one kind: the button's path for the click above, the phase
    // for a pointer event.
    EXPECT_EQ((*events)[4].text, "down");
    EXPECT_FLOAT_EQ((*events)[4].vec2.y, 6.0f);
    EXPECT_EQ((*events)[7].kind, ReplayEvent::Kind::Quit);
    std::string again;
    // Writing the events out and parsing them again checks the writer against the parser, so a
    // field that one of them drops or renames is likely to show up as a refused line.
    for (auto& e : *events) again += app::ToJsonLine(e) + "\n";
    auto reparsed = ParseReplay(again, "again", error);
    ASSERT_TRUE(reparsed) << error;
    // Must hold before the loop, which reads both lists with the same index.
    ASSERT_EQ(reparsed->size(), events->size());
    // Times survive to the microsecond, so a recorded line is replayed in the frame it was written in.
    for (size_t i = 0; i < events->size(); ++i) EXPECT_NEAR((*reparsed)[i].t, (*events)[i].t, 5e-7) << i;
}

TEST(ReplayTest, RefusesBadLinesNamingTheLine) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"{\"t\": 1, \"quit\": true}\n{\"t\": 0.5, \"quit\": true}", "r:2: \"t\" goes backwards"},
        {"not json", "r:1: expected a JSON object"},
        {"{\"joystick\": [0, 1]}", "r:1: \"t\" must be"},
        {"{\"t\": -1, \"quit\": true}", "r:1: \"t\" must be"},
        {"{\"t\": 0}", "r:1: expected exactly one of"},
        {"{\"t\": 0, \"quit\": true, \"pause\": true}", "expected exactly one of"},
        {"{\"t\": 0, \"joystick\": [0]}", "\"joystick\" must be [x, y]"},
        {"{\"t\": 0, \"joystick\": [7.7e64, 8]}", "\"joystick\" must be [x, y]"},  // beyond a float
        {"{\"t\": 0, \"key\": \"Hyper\", \"down\": true}", "unknown key \"Hyper\""},
        {"{\"t\": 0, \"key\": \"Space\"}", "needs \"down\""},
        {"{\"t\": 0, \"drag\": {\"from\": [0, 0]}}", "\"drag\" must be"},
        {"{\"t\": 0, \"pointer\": \"hover\", \"at\": [0, 0]}", "\"pointer\" must be"},
        {"{\"t\": 0, \"pointer\": \"down\"}", "\"pointer\" must be"},
        {"{\"t\": 0, \"teleport\": [1, 2, \"x\"]}", "\"teleport\" must be [x, y, z]"},
        {"{\"t\": 1e999, \"quit\": true}", "r:1:"},
        {"{\"t\": 1e308, \"quit\": true}", "r:1: \"t\" must be"},  // used to run for ever
        {"{\"t\": 604800.5, \"quit\": true}", "r:1: \"t\" must be"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseReplay(c.text, "r", error)) << c.text;
        // A search and not an equality test, so the rest of the message may change freely.
        EXPECT_NE(error.find(c.expected), std::string::npos)
            << "got: " << error << "\nwanted: " << c.expected;
    }
}

namespace {
// Appends the game's standard output to out and returns its exit code, or -1 when it could not be
// started or did not exit normally. Error output is dropped, so a report written to standard
// output with "--report -" can be parsed as it is.
int RunGame(const std::string& args, std::string& out) {
    std::string cmd = std::string(ZORB_BINARY) + " " + args + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    std::array<char, 4096> buf;
    // Reads until the game closes its output; closing the pipe sooner would cut the report short.
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Plays a replay from dir headless (seed 7) in a data folder of its own name there; the report, or a
// discarded value if the run failed.
nlohmann::json PlayReport(const testsupport::TempDir& dir, const std::string& name, const std::string& replay,
                          const std::string& extra) {
    std::string out;
    // The fixed seed and the separate data folders make two reports comparable: in a shared
    // folder, coins and places saved by one run would carry over into the next.
    int status = RunGame("--headless --seed 7 --mute --data-dir " + dir.File(name) + " --replay " +
                             dir.File(replay) + " --report - " + extra,
                         out);
    // A fatal ASSERT cannot be used in a function that returns a value, so a bad status is
    // recorded here and the function carries on.
    EXPECT_EQ(status, 0) << name << ": " << out;
    // The final false turns off exceptions: broken output gives a discarded value, which the
    // callers catch with is_object().
    return nlohmann::json::parse(out, nullptr, false);
}
}  // namespace

TEST(ReplayTest, HeadlessRunEndsAtTheReplaysQuitAndTracesEveryStep) {
    testsupport::TempDir dir;
    // Plays for 0.5 s, pauses until 1.5 and plays 0.5 s more. The replay clock has to run on
    // during the pause, or the line that ends it would never come due.
    std::ofstream(dir.File("r.jsonl")) << "{\"t\": 0.5, \"pause\": true}\n{\"t\": 1.5, \"pause\": false}\n"
                                          "{\"t\": 2.0, \"quit\": true}\n";
    std::string out;
    int status = RunGame("--headless --data-dir " + dir.path() + " --replay " + dir.File("r.jsonl") +
                             " --trace " + dir.File("trace.jsonl") + " --report -",
                         out);
    ASSERT_EQ(status, 0) << out;
    auto report = nlohmann::json::parse(out);
    // Two seconds of replay time, one of them paused: one game second ran.
    EXPECT_NEAR(report["gameSeconds"].get<double>(), 1.0, 0.02);
    std::ifstream trace(dir.File("trace.jsonl"));
    int lines = 0;
    std::string line;
    while (std::getline(trace, line)) ++lines;
    // One game second at one trace line per step gives 1.0 / 0.02 = 50 lines; the tolerance allows
    // for a step falling on either side of the quit.
    EXPECT_NEAR(lines, 50, 1);  // 0.02 s physics steps
    std::ofstream(dir.File("bad.jsonl")) << "{\"t\": 1}\n";
    // RunGame appends, so the first run's report has to go before the string is used again.
    out.clear();
    EXPECT_EQ(RunGame("--headless --data-dir " + dir.path() + " --replay " + dir.File("bad.jsonl"), out), 2);
}

TEST(ReplayTest, ARecordedCameraDragReplaysToTheSameRun) {
    // The drag turns the camera before the walk, so the walk's direction shows whether it was replayed.
    testsupport::TempDir dir;
    // Shared by both replay files, so the drag is the only difference between the session and the
    // plain walk.
    const char* walk =
        "{\"t\": 1.4, \"joystick\": [0, 1]}\n{\"t\": 2.4, \"joystick\": [0, 0]}\n"
        "{\"t\": 2.6, \"quit\": true}\n";
    // The drag lasts from 0.3 to 0.3 + 0.8 = 1.1, so it is over before the walk begins at 1.4.
    std::ofstream(dir.File("session.jsonl"))
        << "{\"t\": 0.3, \"drag\": {\"from\": [300, 450], \"to\": [1100, 420], \"seconds\": 0.8}}\n"
        << walk;
    std::ofstream(dir.File("walk.jsonl")) << walk;
    auto run = [&](const std::string& name, const std::string& replay, const std::string& extra = "") {
        return PlayReport(dir, name, replay, extra);
    };
    // This run has to come first, since it writes the recording that the next one plays.
    auto session = run("session", "session.jsonl", "--record " + dir.File("recording.jsonl"));
    auto replayed = run("replayed", "recording.jsonl");
    auto walked = run("walked", "walk.jsonl");
    ASSERT_TRUE(session.is_object() && replayed.is_object() && walked.is_object());
    // Makes sure the drag really reached the camera; had it missed, all three runs would agree and
    // the comparisons below would prove nothing. The plain walk must keep a yaw of exactly 0.
    EXPECT_GT(std::abs(session["cameraYaw"].get<double>()), 3.0);
    EXPECT_EQ(walked["cameraYaw"].get<double>(), 0.0);
    EXPECT_NEAR(replayed["cameraYaw"].get<double>(), session["cameraYaw"].get<double>(), 1e-4);
    // Adds up the differences between the turned and the plain walk over the three axes.
    double apart = 0;
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(replayed["playerPosition"][i].get<double>(), session["playerPosition"][i].get<double>(),
                    1e-3)
            << i;
        double here = session["playerPosition"][i].get<double>(),
               there = walked["playerPosition"][i].get<double>();
        apart += std::abs(here - there);
    }
    EXPECT_GT(apart, 0.1);  // the turned camera sent the walk elsewhere
    // The drag went into the recording as pointer steps, the walk as joystick lines.
    std::ifstream in(dir.File("recording.jsonl"));
    int downs = 0, moves = 0, ups = 0;
    for (std::string line; std::getline(in, line);) {
        auto j = nlohmann::json::parse(line);
        if (!j.contains("pointer")) continue;
        // Each comparison adds 0 or 1, so the three counters sort the pointer lines by phase.
        downs += j["pointer"] == "down";
        moves += j["pointer"] == "move";
        ups += j["pointer"] == "up";
    }
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ups, 1);
    // The 0.8 s drag must be recorded as many small moves, not as one jump from start to end.
    EXPECT_GT(moves, 20);
    // Cut short while the pointer is held, a recording still ends the run.
    std::ofstream(dir.File("cut.jsonl")) << "{\"t\": 0.1, \"pointer\": \"down\", \"at\": [600, 400]}\n"
                                         << "{\"t\": 0.2, \"pointer\": \"move\", \"at\": [700, 400]}\n";
    // Neither line quits, and RunGame sets no time limit, so a game that failed to end by itself
    // would hang the test here. The last event is at 0.2, which leaves room below the one-second
    // bound.
    auto cut = run("cut", "cut.jsonl");
    ASSERT_TRUE(cut.is_object());
    EXPECT_LT(cut["gameSeconds"].get<double>(), 1.0);
}

TEST(ReplayTest, ARecordingOfAPurchaseAndAShortJumpReplaysToTheSameReport) {
    // The shop's button is switched on only near a unit, and the Space tap lasts less than a frame: both
    // used to be missing from the recording, which then replayed to nothing bought.
    testsupport::TempDir dir;
    std::ifstream in(std::string(ZORB_FIXTURES_DIR) + "/../scenarios/replays/buy_starter.jsonl");
    std::string session((std::istreambuf_iterator<char>(in)), {});
    // A file that could not be opened reads as an empty string; caught here, it is not mistaken
    // for a failed purchase later.
    ASSERT_FALSE(session.empty());
    // The tap goes in front because times may not go backwards, so the loaded session must not
    // begin before 0.201. Press and release lie one millisecond apart.
    session =
        "{\"t\": 0.2, \"key\": \"Space\", \"down\": true}\n"
        "{\"t\": 0.201, \"key\": \"Space\", \"down\": false}\n" +
        session;
    std::ofstream(dir.File("session.jsonl")) << session;
    auto run = [&](const std::string& name, const std::string& replay, const std::string& extra = "") {
        return PlayReport(dir, name, replay, extra);
    };
    auto live = run("live", "session.jsonl", "--record " + dir.File("recording.jsonl"));
    auto replayed = run("replayed", "recording.jsonl");
    ASSERT_TRUE(live.is_object() && replayed.is_object());
    // Without a purchase in the live run, two reports with nothing bought would agree and the test
    // would pass for the wrong reason.
    ASSERT_NE(live["places"][0], nullptr) << "the session bought nothing: " << live.dump();
    // These must match exactly, while the position below is given some slack.
    for (const char* key : {"coins", "places", "carried", "playerState"}) {
        ASSERT_TRUE(live.contains(key)) << key;
        EXPECT_EQ(replayed[key], live[key]) << key;
    }
    // Holds the squared distance until the square root below. Offsets of 0.3 on two axes give
    // about 0.42 and pass; 0.4 on two axes gives about 0.57 and fails.
    double apart = 0;
    for (int i = 0; i < 3; ++i) {
        double d = replayed["playerPosition"][i].get<double>() - live["playerPosition"][i].get<double>();
        apart += d * d;
    }
    EXPECT_LT(std::sqrt(apart), 0.5);
    std::ifstream recording(dir.File("recording.jsonl"));
    int clicks = 0, spaces = 0;
    for (std::string line; std::getline(recording, line);) {
        auto j = nlohmann::json::parse(line);
        clicks += j.contains("click");
        spaces += j.contains("key") && j["key"] == "Space";
    }
    // The purchase is the one click; the two Space lines are the press and the release of the tap.
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(spaces, 2);
}
