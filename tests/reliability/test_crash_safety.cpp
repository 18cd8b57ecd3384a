// A trader killed with SIGKILL at a random moment loses nothing it stored: the next start opens the store,
// the balance is the last one written and the base's places are exactly its "Place_" keys.
// ZORB_CRASH_RUNS sets the number of kills (default 100), ZORB_CRASH_SEED the first seed.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>

#include "../game/world/WorldFixture.h"
#include "engine/core/Log.h"
#include "engine/platform/PreferencesStore.h"
#include "game/economy/CoinsManager.h"
#include "game/economy/Save.h"
#include "game/world/Base.h"
#include "game/world/IdleObject.h"

extern char** environ;

using namespace engine;
using game::CoinsManager;
using game::Save;

namespace {

int EnvInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

// What the trader said before it died.
struct Heard {
    bool ready = false;
    float startBalance = 0;
    float stored = 0;      // the last "now"
    bool pending = false;  // a "next" after it
    float pendingValue = 0;
    int writes = 0;
    std::string bad;  // a line that made no sense
};

void Hear(const std::string& line, Heard& h) {
    std::istringstream in(line);
    std::string word;
    double value = 0;
    if (!(in >> word >> value)) {
        h.bad = line;
        return;
    }
    float v = static_cast<float>(value);
    if (word == "ready") {
        h.ready = true;
        h.startBalance = h.stored = v;
    } else if (word == "next") {
        h.pending = true;
        h.pendingValue = v;
    } else if (word == "now") {
        h.pending = false;
        h.stored = v;
        ++h.writes;
    } else {
        h.bad = line;
    }
}

class CrashSafetyTest : public worldtest::WorldTest {
protected:
    // Starts the trader, kills it killAfterMs after it is ready, and returns what it said. status gets
    // waitpid's status.
    Heard TradeAndKill(unsigned seed, int killAfterMs, int& status) {
        Heard h;
        int fds[2];
        if (pipe(fds) != 0) {
            h.bad = "pipe failed";
            return h;
        }
        std::string dataDir = dir.path(), seedText = std::to_string(seed);
        char* argv[] = {const_cast<char*>(ZORB_TRADER), dataDir.data(), seedText.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        pid_t pid = -1;
        int rc = posix_spawn(&pid, ZORB_TRADER, &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (rc != 0) {
            close(fds[0]);
            h.bad = std::string("cannot start the trader: ") + std::strerror(rc);
            return h;
        }

        using Clock = std::chrono::steady_clock;
        const auto giveUp = Clock::now() + std::chrono::seconds(30);
        Clock::time_point killAt = Clock::time_point::max();
        bool killed = false;
        std::string partial;
        for (;;) {
            auto now = Clock::now();
            if (!killed && (now >= killAt || now >= giveUp)) {
                kill(pid, SIGKILL);
                killed = true;
            }
            auto until = std::min(killAt, giveUp);
            int waitMs =
                killed ? 1000
                       : static_cast<int>(
                             std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count()) +
                             1;
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, waitMs) <= 0) continue;
            char buf[4096];
            ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0) break;  // the trader is gone and everything it wrote has been read
            partial.append(buf, static_cast<size_t>(n));
            for (size_t nl; (nl = partial.find('\n')) != std::string::npos; partial.erase(0, nl + 1)) {
                bool wasReady = h.ready;
                Hear(partial.substr(0, nl), h);
                if (!wasReady && h.ready) killAt = Clock::now() + std::chrono::milliseconds(killAfterMs);
            }
        }
        close(fds[0]);
        waitpid(pid, &status, 0);
        return h;
    }
};

TEST_F(CrashSafetyTest, KilledMidTradeLosesNothingWritten) {
    ZORB_SKIP_WITHOUT_PROCESSES();
    const int runs = EnvInt("ZORB_CRASH_RUNS", 100);
    const unsigned firstSeed = static_cast<unsigned>(EnvInt("ZORB_CRASH_SEED", 1));
    std::mt19937 rng(firstSeed);
    float expected = CoinsManager::kStartingCoins;
    int totalWrites = 0;
    for (int run = 0; run < runs; ++run) {
        const unsigned seed = firstSeed + static_cast<unsigned>(run);
        SCOPED_TRACE("run " + std::to_string(run) + ", trader seed " + std::to_string(seed));
        Prefs::Close();  // the folder is the trader's while it runs
        int status = 0;
        Heard h = TradeAndKill(seed, static_cast<int>(rng() % 40), status);
        ASSERT_TRUE(h.bad.empty()) << h.bad;
        ASSERT_TRUE(h.ready) << "the trader never got going";
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the trader ended by itself: " << status;
        EXPECT_EQ(h.startBalance, expected) << "the trader started from another balance than the last check";
        totalWrites += h.writes;

        // The next start: the store opens without being moved aside, and the scene starts clean.
        LogCapture log;
        std::string error;
        ASSERT_TRUE(Prefs::Open(dir.path(), &error)) << error;
        Start();
        EXPECT_EQ(log.Count(LogLevel::Error), 0) << log.Messages().front().text;

        // The write the kill interrupted either landed whole or not at all.
        float balance = CoinsManager::GetCoins();
        if (!(h.pending && balance == h.pendingValue)) {
            ASSERT_EQ(balance, h.stored);
        }
        expected = balance;

        game::Base& base = OurBase();
        for (size_t i = 0; i < base.places.size(); ++i) {
            std::string key = game::Base::PlaceKey(static_cast<int>(i));
            game::IdleObject* unit = IdleOn(static_cast<int>(i));
            ASSERT_EQ(unit != nullptr, Save::IsExist(key)) << key;
            ASSERT_EQ(static_cast<bool>(base.busyPlace[i]), Save::IsExist(key)) << key;
            if (unit) {
                ASSERT_EQ(unit->unitNumber, Save::GetInt(key, -1)) << key;
            }
        }
        if (HasFatalFailure()) return;
    }
    RecordProperty("balance_writes", totalWrites);
    // Kills that only ever hit start-up would prove nothing.
    EXPECT_GT(totalWrites, runs) << "the trader hardly traded before it was killed";
}

}  // namespace
