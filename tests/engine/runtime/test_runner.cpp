// The headless runner: command line, report, exit codes; and Runtime's pause, quit and restart.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/ProcessState.h"
#include "engine/core/Time.h"
#include "engine/platform/Application.h"
#include "engine/runtime/Runtime.h"
#include "support/TestSupport.h"

using namespace engine;

namespace {

struct RunResult {
    int status;
    std::string out;
};

// Goes through the shell, so args is split into words there. Only stdout is kept; status is the
// exit code, or -1 when the pipe cannot be opened or the command does not exit normally.
RunResult RunGame(const std::string& args) {
    std::string cmd = std::string(ZORB_BINARY) + " " + args + " 2>/dev/null";
    RunResult r{0, ""};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return {-1, ""};
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    // Reading to end of file comes first: closing the pipe while the game still writes could end
    // it with SIGPIPE and spoil the status.
    int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace

TEST(HeadlessRunner, ReportsFramesAndExitsCleanly) {
    ZORB_SKIP_WITHOUT_PROCESSES();
    testsupport::TempDir dir;
    auto r = RunGame("--headless --frames 120 --report - --data-dir " + dir.path());
    ASSERT_EQ(r.status, 0) << r.out;
    // The report shares stdout with everything else the game prints, so one stray line there makes
    // the parse throw.
    auto report = nlohmann::json::parse(r.out);
    EXPECT_EQ(report["frames"], 120);
    // 120 frames in 2.0 game seconds means a fixed step of 1/60 s, whatever time the run really
    // takes.
    EXPECT_NEAR(report["gameSeconds"].template get<double>(), 2.0, 1e-6);
    EXPECT_TRUE(report["errors"].is_array());
    EXPECT_TRUE(report["errors"].empty());
}

TEST(HeadlessRunner, RejectsBadCommandLines) {
    ZORB_SKIP_WITHOUT_PROCESSES();
    for (const char* args : {"--bogus", "--frames", "--frames 0", "--frames abc", "--seconds -1", "--seed x",
                             "--size 12", "--frames 10 --seconds 1", "--headless --now yesterday"}) {
        EXPECT_EQ(RunGame(args).status, 2) << args;
    }
}

namespace {
class PauseProbe : public Component {
public:
    // Static because the scene loader creates the component and the test holds no pointer to it.
    static inline std::vector<std::string> log;
    void OnApplicationPause(bool p) override { log.push_back(p ? "pause" : "resume"); }
    void OnApplicationQuit() override { log.push_back("quit"); }
};
ProcessStatic<int> g_lives(0, "probe lives");
}  // namespace

TEST(RuntimeTest, PauseStopsTheClocksQuitOnceAndRestartResetsStatics) {
    testsupport::ResetEngineClock();
    ComponentRegistry::Register<PauseProbe>("PauseProbe");
    SimulatedClock clock;
    Runtime runtime(clock);
    std::string error;
    auto scene = SceneLoader::LoadText(
        R"({"objects": [{"name": "P", "components": [{"type": "PauseProbe"}]}]})", "probe.json", &error);
    ASSERT_TRUE(scene) << error;
    runtime.SetScene(std::move(scene));
    // Drops entries left by an earlier run in the same process, such as a repeated one.
    PauseProbe::log.clear();
    clock.Advance(1.0);
    runtime.Frame();
    runtime.SetPaused(true);
    runtime.SetPaused(true);  // once per change
    clock.Advance(100.0);
    runtime.Frame();  // no frame while paused
    runtime.SetPaused(false);
    clock.Advance(0.5);
    runtime.Frame();
    // 1.0 s before the pause plus 0.5 s after it; the 100 s that pass while paused are left out,
    // and so is the middle of the three Frame calls.
    EXPECT_NEAR(Time::realtimeAsDouble(), 1.5, 1e-9);
    EXPECT_EQ(runtime.scene()->frameCount(), 2);
    runtime.Quit();
    runtime.Quit();
    EXPECT_TRUE(Application::isQuitting());
    // The repeated SetPaused(true) and the second Quit add no entries.
    EXPECT_EQ(PauseProbe::log, (std::vector<std::string>{"pause", "resume", "quit"}));

    *g_lives = 3;
    Application::ResetForNewProcess();
    ProcessState::ResetAll();
    EXPECT_EQ(*g_lives, 0);
    EXPECT_FALSE(Application::isQuitting());
}
