/*
 * Exercises the game's save layer: the time spent away between runs, typed records in the
 * preferences store, the wipe at start-up and JSON files in the data folder. Each test works in
 * its own temporary folder with a wall clock it sets itself. Start stands for launching the game
 * over whatever the folder already holds, so a test writes state, moves the clock and starts again
 * to see what the next run finds. The clock has to be moved before Start, because within a run the
 * offline time does not follow it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/assets/SceneLoader.h"
#include "engine/core/Clock.h"
#include "engine/core/ProcessState.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/PreferencesStore.h"
#include "game/GameModule.h"
#include "game/economy/Save.h"
#include "support/TestSupport.h"

using namespace engine;
using game::Save;
namespace fs = std::filesystem;

namespace {

class FixedTime : public ILocalTimeSource {
public:
    LocalDateTime now;
    LocalDateTime Now() const override { return now; }
    // The texts used here stop at whole seconds, so the fraction is passed apart: 250000 adds a
    // quarter of a second. It is written after the parse, which fills the whole value.
    void Set(const char* text, int micros = 0) {
        ASSERT_TRUE(LocalTime::Parse(text, now));
        now.microsecond = micros;
    }
};

class SaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::ResetEngineClock();
        game::RegisterGame();
        ASSERT_TRUE(DataFolder::Set(dir.path()));
        ASSERT_TRUE(Prefs::Open(dir.path()));
        LocalTime::SetSource(&clock);
        clock.Set("2026-05-01 10:00:00");
    }
    // The scene goes first, while the clock and the store are still in place. The time source is a
    // pointer to a member of this fixture, so it is withdrawn before that member dies.
    void TearDown() override {
        scene.reset();
        LocalTime::SetSource(nullptr);
        Prefs::Close();
        ProcessState::ResetAll();
    }
    // A fresh process: statics reset, the scene loaded again over the same data folder.
    void Start(bool clean = false) {
        scene.reset();
        ProcessState::ResetAll();
        std::string error;
        std::string json =
            std::string(R"({"objects": [{"name": "Save", "components": [{"type": "Save", "cleanSaving": )") +
            (clean ? "true" : "false") + "}]}]}";
        scene = SceneLoader::LoadText(json, "save.json", &error);
        ASSERT_TRUE(scene) << error;
    }
    void Pause() { scene->SendApplicationPause(true); }
    // Declared first and so destroyed last: the folder outlives the clock and the scene.
    testsupport::TempDir dir;
    FixedTime clock;
    std::unique_ptr<Scene> scene;
};

}  // namespace

TEST_F(SaveTest, OfflineTimeAcrossRestarts) {
    Start();
    EXPECT_EQ(Save::GetOfflineTime(), 0.0);  // first run
    // Loading the scene writes no time record; the pause below does.
    EXPECT_FALSE(Save::IsExist(Save::kLastGameTime));
    Pause();
    EXPECT_EQ(Save::GetString(Save::kLastGameTime, ""), "2026-05-01 10:00:00");

    clock.Set("2026-05-01 10:05:30", 250000);
    scene->SendApplicationPause(false);  // resuming recomputes nothing
    EXPECT_EQ(Save::GetOfflineTime(), 0.0);
    Start();
    // From the stored 10:00:00 to 10:05:30.25 is 5 * 60 + 30 + 0.25 seconds, so the fraction of
    // the current time counts.
    EXPECT_NEAR(Save::GetOfflineTime(), 330.25, 1e-6);

    // Quit writes the time too (no pause first).
    clock.Set("2026-05-01 11:00:00");
    scene->SendApplicationQuit();
    clock.Set("2026-05-01 10:00:00");  // clock set back an hour
    Start();
    EXPECT_NEAR(Save::GetOfflineTime(), -3600.0, 1e-6);  // returned unchanged; consumers use max(0, …)
}

TEST_F(SaveTest, UnreadableTimeRecordCountsAsNone) {
    // The third text is a date in another order; the last has the right shape and fails only on
    // its hour, 25.
    for (const char* text : {"", "yesterday", "05/01/2026 10:00:00", "2026-05-01 25:00:00"}) {
        Prefs::Store().SetString(Save::kLastGameTime, text);
        Start();
        EXPECT_EQ(Save::GetOfflineTime(), 0.0) << text;
    }
    Prefs::Store().SetInt(Save::kLastGameTime, 5);  // wrong type
    Start();
    EXPECT_EQ(Save::GetOfflineTime(), 0.0);
}

TEST_F(SaveTest, WipeEmptiesTheStoreAndRemovesOnlyTheGamesFiles) {
    Start();
    Save::SaveFloat("CoinsCount", 5000);
    Save::SaveInt("Place_0", 3);
    Pause();
    fs::path folder(dir.path());
    fs::create_directories(folder / "sub" / "deeper");
    std::ofstream(folder / "sub" / "deeper" / "x.txt") << "x";
    std::ofstream(folder / "notes.json") << "{}";
    std::ofstream(folder / "analytics.jsonl") << "{}\n";
    std::ofstream(folder / "crash-20260501-100000-42.json") << "{}";
    // A link at a name of ours goes, what it points to stays.
    std::ofstream(folder / "sub" / "target.json") << "{}";
    fs::create_symlink(folder / "sub" / "target.json", folder / "crash-20260501-100001-42.json");
    // Five minutes after the pause: had the time record survived, this start would give 300 and
    // not 0.
    clock.Set("2026-05-01 10:05:00");
    Start(/*clean=*/true);
    EXPECT_EQ(Save::GetOfflineTime(), 0.0);
    EXPECT_TRUE(Prefs::Store().Keys().empty());
    EXPECT_FALSE(fs::exists(folder / "analytics.jsonl"));
    EXPECT_FALSE(fs::exists(folder / "crash-20260501-100000-42.json"));
    EXPECT_FALSE(fs::is_symlink(folder / "crash-20260501-100001-42.json"));
    // Files the game did not write stay: the folder may be one the player uses for other things.
    EXPECT_TRUE(fs::exists(folder / "sub" / "deeper" / "x.txt"));
    EXPECT_TRUE(fs::exists(folder / "notes.json"));
    EXPECT_TRUE(fs::exists(folder / "sub" / "target.json"));
    // The store keeps working after the wipe, and what it writes survives a reopen.
    Save::SaveInt("Place_1", 2);
    // Reopening makes the value come from the folder and not from memory.
    Prefs::Close();
    ASSERT_TRUE(Prefs::Open(dir.path()));
    EXPECT_EQ(Save::GetInt("Place_1", -1), 2);
}

TEST_F(SaveTest, PlainAccessAndAbsentKeys) {
    EXPECT_EQ(Save::GetInt("Place_4", -1), -1);
    EXPECT_EQ(Save::GetFloat("CoinsCount", 100), 100.0f);
    Save::SaveString("s", "text");
    Save::SaveFloat("f", 1.5f);
    EXPECT_TRUE(Save::IsExist("s"));
    EXPECT_EQ(Save::GetFloat("f", 0), 1.5f);
    Save::RemoveSave("s");
    // Removing a key that was never stored has to pass quietly.
    Save::RemoveSave("never-there");
    EXPECT_FALSE(Save::IsExist("s"));
}

TEST_F(SaveTest, FileStoreRoundTripEmptyFilesAndUnsafeNames) {
    Save::SerializeData("progress.json", {{"level", 3}});
    EXPECT_TRUE(Save::IsFileExist("progress.json"));
    auto back = Save::DeserializeData("progress.json");
    ASSERT_TRUE(back);
    EXPECT_EQ((*back)["level"], 3);

    // An empty file counts as absent, with the same two answers a missing one gets.
    std::ofstream(fs::path(dir.path()) / "empty.json").close();
    EXPECT_FALSE(Save::IsFileExist("empty.json"));
    EXPECT_FALSE(Save::DeserializeData("empty.json"));
    EXPECT_FALSE(Save::DeserializeData("missing.json"));

    // Content that is not JSON throws instead, so a caller can tell damage from absence.
    std::ofstream(fs::path(dir.path()) / "broken.json") << "{not json";
    EXPECT_THROW(Save::DeserializeData("broken.json"), std::exception);

    testsupport::TempDir outside;
    std::string escape = outside.File("escaped.json");
    for (const std::string& bad : {std::string("../escaped.json"), std::string("sub/x.json"), escape,
                                   std::string(".."), std::string("")}) {
        // One capture per name, so the single error belongs to this write; it is counted before
        // IsFileExist runs.
        LogCapture cap;
        Save::SerializeData(bad, {{"x", 1}});
        EXPECT_EQ(cap.Count(LogLevel::Error), 1) << bad;
        EXPECT_FALSE(Save::IsFileExist(bad));
    }
    EXPECT_FALSE(fs::exists(escape));
    EXPECT_FALSE(fs::exists(fs::path(dir.path()).parent_path() / "escaped.json"));
}
