// The game binary's command line against its data folder and the files it is handed: what it refuses,
// what it touches, and what it says.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/platform/PreferencesStore.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// One finished run: the exit code and everything printed. The status is -1 when the command did
// not exit normally.
struct GameRun {
    int status = -1;
    std::string out, err;
};

// Runs the game with a time limit; stdout and stderr kept apart.
GameRun RunGame(const std::string& args, int seconds = 60) {
    // A temporary folder apart from the data folder, so the captured output does not mix with the
    // files a test checks.
    testsupport::TempDir logs;
    // A run killed by the time limit ends with neither 0, 1 nor 2, so the tests below cannot
    // mistake it for an expected result. Input from /dev/null keeps the game from waiting on a
    // terminal.
    std::string cmd = "timeout -s KILL " + std::to_string(seconds) + " " + ZORB_BINARY + " " + args + " >" +
                      logs.File("out") + " 2>" + logs.File("err") + " </dev/null";
    GameRun r;
    int status = std::system(cmd.c_str());
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    auto slurp = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    r.out = slurp(logs.File("out"));
    r.err = slurp(logs.File("err"));
    return r;
}

// The parent folder has to exist already, since ofstream creates none. The stream closes at the
// end of the statement, so the file is complete before the game starts.
void Touch(const std::string& path, const std::string& text = "x") {
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

TEST(CommandLine, ResetRemovesOnlyTheGamesOwnFiles) {
    ZORB_SKIP_WITHOUT_PROCESSES();
    testsupport::TempDir dir;
    {
        // The scope closes the store before the game starts; one still open on this folder would
        // make the game refuse to run, as the next test expects.
        engine::PreferencesStore store;
        ASSERT_TRUE(store.Open(dir.path()));
        store.SetInt("Place_0", 1);
        store.SetFloat("CoinsCount", 5.0f);
    }
    Touch(dir.File("analytics.jsonl"), "{}\n");
    Touch(dir.File("crash-20260101-000000-1.json"), "{}");
    Touch(dir.File("letter.txt"));  // a folder given by mistake (a home folder) holds the player's files
    fs::create_directories(dir.File("photos"));
    Touch(dir.File("photos/one.png"));
    GameRun r = RunGame("--headless --mute --frames 2 --reset --data-dir " + dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir.File("letter.txt")));
    EXPECT_TRUE(fs::exists(dir.File("photos/one.png")));
    EXPECT_FALSE(fs::exists(dir.File("crash-20260101-000000-1.json")));
    engine::PreferencesStore store;
    ASSERT_TRUE(store.Open(dir.path()));
    EXPECT_FALSE(store.HasKey("Place_0"));
    // Compared with the old value instead of an exact new one: the run may store coins again after
    // the reset, and what counts is that the 5 is gone. A missing key yields 100 and passes as
    // well.
    EXPECT_NE(store.GetFloat("CoinsCount", 100.0f), 5.0f);
}

TEST(CommandLine, ResetOnAFolderInUseIsRefusedAndWipesNothing) {
    ZORB_SKIP_WITHOUT_PROCESSES();
    testsupport::TempDir dir;
    engine::PreferencesStore running;  // another copy of the game, playing on this folder
    // Stays open until the test ends, so the game meets a folder in use for its whole run.
    ASSERT_TRUE(running.Open(dir.path()));
    running.SetInt("Place_0", 1);
    Touch(dir.File("analytics.jsonl"), "{}\n");
    GameRun r = RunGame("--headless --mute --frames 2 --reset --data-dir " + dir.path());
    EXPECT_EQ(r.status, 1) << r.err;
    // Said once: the store's refusal, not printed again by the program.
    const std::string said = "Another Zorblings process is using the data folder " + dir.path();
    const size_t first = r.err.find(said);
    EXPECT_NE(first, std::string::npos) << r.err;
    // The guard keeps npos out of the sum: npos + 1 wraps to 0, and the second search would start
    // over from the beginning.
    if (first != std::string::npos) {
        EXPECT_EQ(r.err.find(said, first + 1), std::string::npos) << r.err;
    }
    EXPECT_EQ(running.GetInt("Place_0", -1), 1);
    EXPECT_TRUE(fs::exists(dir.File("analytics.jsonl")));
}

TEST(CommandLine, AReplayThatIsNoRegularFileIsRefusedAtOnce) {
    ZORB_SKIP_WITHOUT_PROCESSES();
    testsupport::TempDir dir;
    // Nobody opens the other end, so a plain open for reading would wait here without end.
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    fs::create_directories(dir.File("folder"));
    const struct {
        std::string path, said;
    } cases[] = {
        {"/dev/zero", "not a regular file"},
        {dir.File("fifo"), "not a regular file"},  // used to block for ever, deaf to SIGTERM
        {dir.File("folder"), "a folder"},          // used to play as an empty replay
        {dir.File("missing.jsonl"), "cannot open the file"},
    };
    for (const auto& c : cases) {
        // The 20-second limit turns a game stuck on one of these paths, such as the endless
        // /dev/zero, into a failed status check instead of a hung test.
        GameRun r = RunGame("--headless --mute --data-dir " + dir.File("data") + " --replay " + c.path, 20);
        EXPECT_EQ(r.status, 2) << c.path << ": " << r.err;
        EXPECT_NE(r.err.find(c.path + ": cannot read the replay: " + c.said), std::string::npos)
            << c.path << ": " << r.err;
    }
}

TEST(CommandLine, BadValuesAndUnwritableFilesAreRefusedOnceWithTheRightStatus) {
    ZORB_SKIP_WITHOUT_PROCESSES();
    testsupport::TempDir dir;
    const std::string data = " --data-dir " + dir.File("data");
    // No folder on this path exists, so creating the file fails for any user, even one whom file
    // permissions would not stop.
    const std::string nowhere = dir.File("no/such/folder/file");
    // In these cases status 2 refuses the arguments or the replay, and status 1 reports a run that
    // failed over a file it had to write or load. The usage flag is set where an argument is wrong
    // in itself, not where a file fails.
    const struct {
        std::string args;
        int status;
        std::string said;
        bool usage;
    } cases[] = {
        {"--headless --now yesterday", 2, "--now takes \"YYYY-MM-DD HH:MM:SS\", not \"yesterday\"", true},
        {"--headless --screenshot " + dir.File("shot.png"), 2, "--screenshot needs a window", true},
        {"--headless --contact-sheet " + dir.File("units.png"), 2, "--contact-sheet needs a window", true},
        {"--headless --frames 2 --record " + nowhere, 1, "cannot write the recording to " + nowhere, false},
        {"--headless --frames 2 --trace " + nowhere, 1, "Cannot write the trace to " + nowhere, false},
        {"--headless --frames 2 --report " + nowhere, 1, "Cannot write the report to " + nowhere, false},
        {"--headless --replay " + nowhere, 2, "cannot read the replay", false},
        {"--headless --frames 2 --scene scenes/Missing.json", 1, "Missing.json: cannot open the file", false},
    };
    for (const auto& c : cases) {
        GameRun r = RunGame(c.args + data);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
        size_t first = r.err.find(c.said);
        EXPECT_NE(first, std::string::npos) << c.args << "\n" << r.err;
        // Said once: not logged as an error and then printed again.
        if (first != std::string::npos) {
            EXPECT_EQ(r.err.find(c.said, first + 1), std::string::npos) << c.args << "\n" << r.err;
        }
        // Compared both ways: a missing usage text after a bad argument fails, and so does a usage
        // text printed after a file error.
        EXPECT_EQ(r.err.find("usage:") != std::string::npos, c.usage) << c.args << "\n" << r.err;
    }
}
