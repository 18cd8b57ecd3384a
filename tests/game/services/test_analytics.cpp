// Analytics: impressions of closed adverts in the event log, the dependency check on its worker (and the
// single-threaded fallback), the crash reporter in a child process, and the advert settings file.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "ServicesFixture.h"
#include "engine/core/Log.h"
#include "engine/services/analytics/CrashReporter.h"
#include "game/services/Ads.h"
#include "game/services/AnalyticsSDK.h"

using namespace services_test;
using engine::AdKind;
using engine::AnalyticsDependencyStatus;
namespace fs = std::filesystem;

namespace {

class AnalyticsTest : public ServicesTest {};

// Remembers how it was switched and from which thread.
class RecordingReporter final : public engine::ICrashReporter {
public:
    void SetReportUncaughtExceptions(bool report) override {
        on = report;
        ++calls;
        thread = std::this_thread::get_id();
    }
    bool reportsUncaughtExceptions() const override { return on; }
    // Plain fields that a worker thread may write, so the threaded cases read them only after
    // WaitIdle.
    bool on = false;
    int calls = 0;
    std::thread::id thread;
};

}  // namespace

TEST_F(AnalyticsTest, EveryClosedAdvertYieldsOneImpressionLine) {
    NewScene();
    Add<game::AnalyticsSDK>("AnalyticsSDK");
    auto* a = Add<game::Ads>("Ads");
    std::vector<engine::AdInfo> closed;
    for (AdKind kind : {AdKind::Interstitial, AdKind::Rewarded})
        ads->Events(kind).hidden.Subscribe(
            [&](const std::string&, const engine::AdInfo& info) { closed.push_back(info); });
    // Leaves time for both units to load, at half a second of latency each.
    Run(2.0);

    a->ShowInterstitalWithoutBanner();
    a->ShowReward();  // fails to display: the interstitial is on screen
    // Six seconds cover the interstitial's five, after which it closes itself because the run is
    // headless; the sixteen further down cover the rewarded advert's fifteen.
    Run(6.0);
    a->ShowReward();
    Run(16.0);
    // Three show calls but two closed adverts: the one that failed to display raises no hidden
    // event and so must leave no line.
    ASSERT_EQ(closed.size(), 2u);

    // Readers of the events know the platform by the name the shipped settings give it, not by whatever
    // the code returns.
    std::ifstream settingsFile(std::string(ZORB_CONTENT_DIR) + "/config/ads.json");
    // With exceptions turned off, a missing or broken file gives a discarded value that contains
    // nothing, so the next check fails with a plain message.
    const nlohmann::json settings = nlohmann::json::parse(settingsFile, nullptr, false);
    ASSERT_TRUE(settings.contains("platformName"));
    const std::string platform = settings["platformName"].get<std::string>();
    std::vector<nlohmann::json> lines = AnalyticsLines();
    ASSERT_EQ(lines.size(), 2u);
    const std::string units[2] = {ads->settings().interstitialAdUnitId, ads->settings().rewardedAdUnitId};
    // Lines follow the order of closing, so index 0 is the interstitial and 1 the rewarded advert
    // in lines, units and closed alike.
    for (size_t i = 0; i < 2; ++i) {
        const nlohmann::json& line = lines[i];
        EXPECT_EQ(line["event"], "ad_impression");
        EXPECT_TRUE(line["time"].is_string());
        const nlohmann::json& p = line["parameters"];
        // The parameters are an array, so their order is checked as well as their names. The size
        // is asserted because the loop below indexes up to 5.
        ASSERT_EQ(p.size(), 6u) << line.dump();
        const char* names[] = {"ad_platform", "ad_source", "ad_unit_name", "ad_format", "currency", "value"};
        for (size_t k = 0; k < 6; ++k) {
            EXPECT_EQ(p[k]["name"], names[k]);
            EXPECT_EQ(p[k]["type"], k == 5 ? "double" : "string") << names[k];
        }
        EXPECT_EQ(p[0]["value"], platform);
        EXPECT_EQ(p[1]["value"], closed[i].networkName);
        EXPECT_EQ(p[2]["value"], units[i]);
        EXPECT_EQ(p[3]["value"], "");  // shown without a placement
        EXPECT_EQ(p[4]["value"], "USD");
        // Compared exactly: the revenue has to come back from its text form without losing a
        // digit.
        EXPECT_EQ(p[5]["value"].get<double>(), closed[i].revenue);
        EXPECT_GT(closed[i].revenue, 0.0);
    }
    // Were the two revenues equal, lines carrying each other's figures would pass unnoticed.
    EXPECT_NE(closed[0].revenue, closed[1].revenue);
    EXPECT_EQ(game::AnalyticsSDK::eventCount(), 2);
}

struct CheckCase {
    const char* name;
    std::optional<AnalyticsDependencyStatus> forced;
    // True gives the check a worker thread; false leaves it to be finished by the main loop's
    // frames.
    bool threaded;
};

class DependencyCheckTest : public ServicesTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(DependencyCheckTest, SwitchesTheReporterOnOnlyWhenAvailable) {
    const CheckCase& c = GetParam();
    engine::AnalyticsStandInSettings settings;
    settings.forcedStatus = c.forced;
    // Replaces the client that SetUp installed. This happens before the scene exists, so the SDK
    // component meets only this one.
    analytics = std::make_unique<engine::AnalyticsStandIn>(settings, engine::MakeAnalyticsWorker(c.threaded));
    engine::Analytics::SetClient(analytics.get());
    RecordingReporter reporter;
    engine::CrashReporter::Set(&reporter);
    engine::LogCapture log;

    NewScene();
    auto* sdk = Add<game::AnalyticsSDK>("AnalyticsSDK");
    scene->Step(kFrame);
    // Events do not wait for the check.
    game::AnalyticsSDK::SendEvent("first_step");
    if (c.threaded) {
        analytics->WaitIdle();
    } else {
        EXPECT_EQ(reporter.calls, 0);  // nothing has run yet: it is finished from the main loop
        Run(3 * kFrame);
    }

    bool available = !c.forced || *c.forced == AnalyticsDependencyStatus::Available;
    EXPECT_EQ(reporter.on, available);
    EXPECT_EQ(reporter.calls, available ? 1 : 0);
    // The app object is the second sign of a passed check, beside the switched reporter.
    EXPECT_EQ(static_cast<bool>(sdk->App()), available);
    if (available) {
        // The left side says whether the switch came from another thread, which must be so with a
        // worker and must not be so from the main loop.
        EXPECT_EQ(reporter.thread != std::this_thread::get_id(), c.threaded);
        EXPECT_EQ(log.Count(engine::LogLevel::Error), 0);
    } else {
        const char* status = engine::AnalyticsDependencyStatusName(*c.forced);
        EXPECT_EQ(log.Count(engine::LogLevel::Error), 1);
        // Together the two counts say that there is one error and that it is the one naming the
        // status.
        EXPECT_EQ(log.Count(engine::LogLevel::Error, std::string("dependencies: ") + status), 1);
    }
    // The event sent before the check had finished is in the log in all cases, even those where
    // the check is refused.
    auto lines = AnalyticsLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["event"], "first_step");
    EXPECT_TRUE(lines[0]["parameters"].empty());
    Run(10.0);
    EXPECT_EQ(reporter.calls, available ? 1 : 0);  // once per start
    // The global pointer is cleared while the local reporter still exists.
    engine::CrashReporter::Set(nullptr);
}

// The lambda makes each case's name the last part of its test name, so names must be unique and
// hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Statuses, DependencyCheckTest,
                         ::testing::Values(CheckCase{"AvailableOnAWorker", std::nullopt, true},
                                           CheckCase{"AvailableFromTheMainLoop", std::nullopt, false},
                                           CheckCase{"DisabledOnAWorker", AnalyticsDependencyStatus::Disabled,
                                                     true},
                                           CheckCase{"NoPermissionFromTheMainLoop",
                                                     AnalyticsDependencyStatus::NoPermission, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AnalyticsTest, TheCheckFindsAnUnwritableLogAndEventsWaitForIt) {
    // The log's name is taken by a folder: nothing can be appended to it.
    fs::create_directory(dir.File("analytics.jsonl"));
    engine::LogCapture log;
    std::optional<AnalyticsDependencyStatus> status;
    analytics->CheckDependencies([&](AnalyticsDependencyStatus s) { status = s; });
    // The callback writes to a local through a reference, so the check has to be over before that
    // local is read or goes away.
    analytics->WaitIdle();
    // An empty optional equals no status, so a callback that never came fails here too.
    EXPECT_EQ(status, AnalyticsDependencyStatus::NoPermission);

    game::AnalyticsSDK::SendEvent("one");
    game::AnalyticsSDK::SendEvent("two");
    // Both events are held by the client, and the trouble is warned of once, not once per event.
    EXPECT_EQ(analytics->unsentLines(), 2u);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "analytics log"), 1);
    // The folder is still empty, so a plain remove deletes it. The next event then brings the held
    // ones along: three lines, with "one" ahead of "three".
    fs::remove(dir.File("analytics.jsonl"));
    game::AnalyticsSDK::SendEvent("three");
    auto lines = AnalyticsLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["event"], "one");
    EXPECT_EQ(lines[2]["event"], "three");
    EXPECT_EQ(analytics->unsentLines(), 0u);
}

#if !defined(__EMSCRIPTEN__)
TEST_F(AnalyticsTest, ALogLinkedOutsideTheDataFolderIsNotWrittenThrough) {
    testsupport::TempDir elsewhere;
    std::ofstream(elsewhere.File("notes.txt")) << "mine\n";
    // The target is an ordinary file in a folder the test can write to, so the refusal has to come
    // from the link and not from a failed write.
    fs::create_symlink(elsewhere.File("notes.txt"), dir.File("analytics.jsonl"));
    std::optional<AnalyticsDependencyStatus> status;
    analytics->CheckDependencies([&](AnalyticsDependencyStatus s) { status = s; });
    analytics->WaitIdle();
    EXPECT_EQ(status, AnalyticsDependencyStatus::NoPermission);
    game::AnalyticsSDK::SendEvent("one");
    EXPECT_EQ(analytics->unsentLines(), 1u);  // kept until the log can be written
    // Read by its real path: the text must be exactly what it was before the event.
    std::ifstream in(elsewhere.File("notes.txt"));
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "mine\n");
}

TEST_F(AnalyticsTest, AnUncaughtExceptionLeavesOneCrashReport) {
    // A child forked while another thread is inside the allocator inherits its lock and hangs at its
    // first allocation: the store's checkpoint worker and the analytics worker are stopped first.
    if (analytics) analytics->WaitIdle();
    engine::Prefs::Close();
    // The second round, with reporting off, shows that the report comes from the reporter and not
    // from the crash as such.
    for (bool reporting : {true, false}) {
        // A folder for each round keeps the first report out of the second count. It is made
        // before the fork, so parent and child share its path.
        testsupport::TempDir folder;
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child: nothing of the test framework may catch the exception, so it leaves a thread.
            if (!std::freopen("/dev/null", "w", stderr)) _exit(3);
            // Code 3 above and 4 here reach the parent's failure message and tell which
            // preparation failed.
            if (!engine::DataFolder::Set(folder.path())) _exit(4);
            engine::CrashReporterStandIn reporter;
            reporter.SetReportUncaughtExceptions(reporting);
            // Logged just before the throw, because the report's log is expected to end with this
            // entry.
            engine::Log::Info("the last words before the crash");
            // An exception leaving a thread's function ends in std::terminate; join keeps the main
            // thread from reaching the exit below first.
            std::thread([] { throw std::runtime_error("a deliberate failure"); }).join();
            // Reached only if the exception did not end the process, and the parent then sees a
            // normal exit. _exit runs no destructors, so the child does not clean up the folder
            // its parent has yet to read.
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
        // Expected in both rounds: writing a report must not swallow the crash.
        EXPECT_EQ(WTERMSIG(status), SIGABRT);

        std::vector<fs::path> reports;
        for (auto& entry : fs::directory_iterator(folder.path()))
            if (entry.path().filename().string().rfind("crash-", 0) == 0) reports.push_back(entry.path());
        if (!reporting) {
            EXPECT_TRUE(reports.empty());
            continue;
        }
        ASSERT_EQ(reports.size(), 1u);
        std::ifstream in(reports[0]);
        nlohmann::json report = nlohmann::json::parse(in);
        // The readable type name is expected, not the mangled one that typeid gives under GCC and
        // Clang.
        EXPECT_EQ(report["exception"], "std::runtime_error");
        EXPECT_EQ(report["message"], "a deliberate failure");
        EXPECT_FALSE(report["stack"].empty());
        ASSERT_FALSE(report["log"].empty());
        EXPECT_EQ(report["log"].back(), "info: the last words before the crash");
    }
}
#endif

TEST(AdSettingsTest, TheShippedFileIsValid) {
    engine::LogCapture log;
    engine::AdMediationSettings s = engine::AdMediationSettings::Load();
    // Load returns its settings by value with no error result, so the log is where a fault in the
    // file shows.
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0);
    EXPECT_TRUE(engine::AdMediationSettings::IsAdUnitId(s.interstitialAdUnitId));
    EXPECT_TRUE(engine::AdMediationSettings::IsAdUnitId(s.rewardedAdUnitId));
}

TEST(AdSettingsTest, BadValuesNameTheFileAndTheField) {
    // Each text is valid JSON with one fault. The first id is in upper case, the second has 15
    // characters, and the third is well formed but clashes with the other unit. The last case
    // differs from a real field only in case: unknown names are errors, not ignored.
    struct Case {
        const char* json;
        const char* expected;
    } cases[] = {
        {R"({"interstitialAdUnitId": "3F9A61C0D2B84E75"})",
         "ads.json: /interstitialAdUnitId: expected 16 lower-case"},
        {R"({"rewardedAdUnitId": "b7e2049a1c6d53f"})", "ads.json: /rewardedAdUnitId: expected 16 lower-case"},
        {R"({"rewardedAdUnitId": "3f9a61c0d2b84e75"})", "ads.json: /rewardedAdUnitId: the two ad units"},
        {R"({"fillRate": 1.5})", "ads.json: /fillRate: expected a number from 0 to 1, found 1.5"},
        {R"({"fillRate": "high"})", "ads.json: /fillRate: expected a number"},
        {R"({"latencySeconds": [2, 1]})", "ads.json: /latencySeconds: min 2 is greater than max 1"},
        {R"({"revenueUsd": [0.01]})", "ads.json: /revenueUsd: expected [min, max]"},
        {R"({"revenueUsd": [-1, 0.5]})", "ads.json: /revenueUsd: expected numbers from 0"},
        {R"({"rewardedWatchSeconds": 0})", "ads.json: /rewardedWatchSeconds: expected seconds above 0"},
        {R"({"seed": -3})", "ads.json: /seed: integer out of range"},
        {R"({"fillrate": 0.5})", "ads.json: /fillrate: unknown field"},
    };
    for (const Case& c : cases) {
        engine::AdMediationSettings s;
        // A marker: finding 99 again afterwards shows that a failed Parse left the caller's
        // settings alone.
        s.seed = 99;
        std::string error;
        EXPECT_FALSE(
            engine::AdMediationSettings::Parse(nlohmann::json::parse(c.json), "config/ads.json", s, &error))
            << c.json;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.json << " gave: " << error;
        EXPECT_EQ(s.seed, 99u) << "a bad file changes nothing";
    }
}

TEST(AdStandInTest, ASeedGivesTheSameAdvertsAgain) {
    testsupport::ResetEngineClock();
    auto outcomes = [](uint32_t seed) {
        engine::AdMediationSettings settings = SeededAds(0.5);
        settings.seed = seed;
        engine::AdMediationStandIn standIn(settings);
        engine::AdMediation::Set(&standIn);
        engine::Scene scene;
        engine::Scene::SetActive(&scene);
        std::vector<double> out;  // revenue of a filled load, -1 for no fill
        standIn.rewarded.loaded.Subscribe(
            [&](const std::string&, const engine::AdInfo& i) { out.push_back(i.revenue); });
        standIn.rewarded.loadFailed.Subscribe(
            [&](const std::string&, const engine::AdInfo&, const engine::AdError& e) {
                EXPECT_EQ(e.code, engine::AdMediationStandIn::kNoFill);
                out.push_back(-1);
            });
        standIn.Initialize();
        // 1800 frames of 1/60 s make 30 seconds; at half a second per answer that leaves ample
        // room for the 20 asked for below.
        for (int i = 0; i < 60 * 30; ++i) {
            scene.Step(kFrame);
            // Asked on each frame until an advert is ready, which also repeats the load after a
            // no-fill.
            if (standIn.IsInitialized() &&
                !standIn.IsReady(engine::AdKind::Rewarded, settings.rewardedAdUnitId))
                standIn.Load(engine::AdKind::Rewarded, settings.rewardedAdUnitId);
            // Closing the advert straight after showing it uses it up, so a later frame has to
            // load again.
            if (standIn.IsReady(engine::AdKind::Rewarded, settings.rewardedAdUnitId)) {
                standIn.Show(engine::AdKind::Rewarded, settings.rewardedAdUnitId);
                standIn.CloseAdvert();
            }
        }
        // Both globals point at locals of this lambda, so they are cleared before it returns.
        engine::Scene::SetActive(nullptr);
        engine::AdMediation::Set(nullptr);
        return out;
    };
    std::vector<double> a = outcomes(11), b = outcomes(11), c = outcomes(12);
    // Without a minimum length, two empty lists would pass as equal.
    ASSERT_GE(a.size(), 20u);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    int filled = 0;
    for (double r : a) {
        if (r < 0) continue;
        ++filled;
        EXPECT_GE(r, 0.002);
        EXPECT_LE(r, 0.02);
    }
    EXPECT_GT(filled, 0);
    // Half the loads should fill, so neither all nor none may; either would mean the rate had no
    // effect.
    EXPECT_LT(filled, static_cast<int>(a.size()));
}
