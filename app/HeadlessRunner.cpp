/*
 * Plays the game without a window on a simulated clock and turns the outcome into an exit status
 * and, if asked for, a JSON report. The screen size, safe area and local time are set before the
 * scene loads; the replay, recorder and trace are hooked on after it. The loop then moves the
 * clock by a sixtieth of a second a turn and runs one frame, or, while paused, lets only the
 * replay go on. Bad input in --now or the replay gives status 2, other failures 1.
 */
#include "app/HeadlessRunner.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

#include "app/Replay.h"
#include "app/Trace.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/platform/Application.h"
#include "engine/platform/Files.h"
#include "engine/platform/Signals.h"
#include "engine/runtime/RunReport.h"
#include "engine/runtime/Runtime.h"
#include "engine/ui/SafeArea.h"

namespace app {
namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;
constexpr double kDefaultSeconds = 60.0;

bool WriteReport(const std::string& target, const nlohmann::json& report) {
    std::string text = report.dump(2) + "\n";
    if (target == "-") {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
        return true;
    }
    engine::OutputFile out;
    std::string why;
    if (!out.Open(target, &why)) {
        engine::Log::Error("Cannot write the report to " + target + ": " + why);
        return false;
    }
    // Failed is asked after Close, so that an error which shows up only when the last bytes go out
    // still counts.
    out.Write(text);
    out.Close();
    if (out.Failed()) engine::Log::Error("Writing the report to " + target + " failed");
    return !out.Failed();
}

}  // namespace

int RunHeadless(const Options& options, bool processEnds) {
    engine::Application::SetHeadless(true);
    // The screen the layout is made for: pointer steps recorded in a window replay alike at its size.
    engine::Screen::SetSize(options.width, options.height);
    if (options.scale > 0) engine::Screen::SetPixelsPerPoint(static_cast<float>(options.scale));
    // The option holds left, top, right, bottom, while the insets are filled in the order left,
    // right, top, bottom: 10,20,30,40 goes in as 10, 30, 20, 40.
    engine::SafeArea::SetInsets(
        {static_cast<float>(options.safeArea[0]), static_cast<float>(options.safeArea[2]),
         static_cast<float>(options.safeArea[1]), static_cast<float>(options.safeArea[3])});
    engine::SimulatedClock clock;
    std::unique_ptr<engine::OffsetLocalTimeSource> localTime;
    if (!options.now.empty()) {
        engine::LocalDateTime start;
        if (!engine::LocalTime::Parse(options.now, start)) {
            std::fprintf(stderr, "zorblings: --now takes \"YYYY-MM-DD HH:MM:SS\", not \"%s\"\n",
                         options.now.c_str());
            return 2;
        }
        localTime = std::make_unique<engine::OffsetLocalTimeSource>(start, clock);
        engine::LocalTime::SetSource(localTime.get());
    }

    engine::Runtime runtime(clock);
    std::string error;
    if (!runtime.LoadScene(options.scene, &error)) {
        // Already logged by the runtime: said once.
        engine::LocalTime::SetSource(nullptr);
        return 1;
    }

    std::unique_ptr<ReplayDriver> replay;
    // Replay times are game seconds; while paused the game clock stands still, so the replay's own clock
    // goes on by the time spent paused (otherwise nothing could ever resume it).
    double pausedSeconds = 0.0;
    if (!options.replay.empty()) {
        auto events = LoadReplay(options.replay, error);
        if (!events) {
            std::fprintf(stderr, "zorblings: %s\n", error.c_str());
            engine::LocalTime::SetSource(nullptr);
            return 2;
        }
        // A session recorded at the screen closed its adverts and dialogs by its own presses.
        engine::Application::SetAttendedReplay(IsAttended(*events));
        replay = std::make_unique<ReplayDriver>(std::move(*events), runtime);
        // Holds pausedSeconds by reference, so that after a pause the replay goes on from the
        // later time and not from the one at setup.
        runtime.platformEventPump = [&] { replay->Apply(engine::Time::timeAsDouble() + pausedSeconds); };
    }
    std::unique_ptr<Recorder> recorder;
    if (!options.record.empty()) {
        recorder = std::make_unique<Recorder>(options.record);
        if (!recorder->ok()) {
            std::fprintf(stderr, "zorblings: %s\n", recorder->error().c_str());
            engine::LocalTime::SetSource(nullptr);
            return 1;
        }
        recorder->Attach(*runtime.scene());
        // The mark is written at time 0, so it has to come before the run's other events:
        // ParseReplay refuses times that go backwards.
        if (!engine::Application::isUnattended()) recorder->Attended();
    }
    if (!options.trace.empty() && !runtime.scene()->GetModule<TraceModule>().Open(options.trace)) return 1;

    // With a replay and no run length, the run lasts until the replay says quit.
    const bool untilReplayEnds = replay && !options.frames && !options.seconds;
    // Adding 0.5 before the cast rounds to the nearest frame, so a quotient a hair under a whole
    // number loses none: 2.5 seconds give 150.5, cut to 150. The default of 60 seconds gives 3600.
    const long long frameLimit =
        options.frames ? *options.frames
                       : static_cast<long long>(
                             (options.seconds ? *options.seconds : kDefaultSeconds) / kFrameSeconds + 0.5);
    long long frames = 0;
    while ((untilReplayEnds || frames < frameLimit) && !engine::Application::quitRequested() &&
           !engine::QuitSignalReceived() && !(replay && replay->QuitRequested())) {
        clock.Advance(kFrameSeconds);
        // A paused turn moves the clock but is not counted as a frame, so --frames and --seconds
        // measure what the game really ran. Runtime::Frame is passed over here, hence the replay
        // is applied by hand.
        if (runtime.paused()) {
            pausedSeconds += kFrameSeconds;
            if (replay) replay->Apply(engine::Time::timeAsDouble() + pausedSeconds);
            // The sum covers all pauses of the run. A week is also the largest time ParseReplay
            // accepts, so by now each event of the replay has had its turn.
            if (pausedSeconds > 7 * 24 * 3600.0) break;  // paused for good: nothing more will happen
            continue;
        }
        runtime.Frame();
        ++frames;
        if (recorder) recorder->Frame(engine::Time::timeAsDouble());
        if (untilReplayEnds && replay->Finished()) break;
    }
    if (recorder) recorder->Quit(engine::Time::timeAsDouble());
    runtime.Quit();
    // Built between Quit and the unloading, since it reads the scene.
    auto report =
        engine::RunReport::Build(runtime.scene(), static_cast<int>(frames), engine::Time::timeAsDouble());
    bool ok = options.report.empty() || WriteReport(options.report, report);
    if (processEnds) {
        runtime.UnloadSceneAtProcessExit();
    } else {
        runtime.UnloadScene();
    }
    // LocalTime was handed a bare pointer, so it is withdrawn before localTime is destroyed on
    // return.
    engine::LocalTime::SetSource(nullptr);
    return ok ? 0 : 1;
}

}  // namespace app
