// Bad data never crashes the game. Cases whose message and outcome are tested in their own areas are not
// repeated here: content errors (runtime/test_assets), bad clips (components/test_audio), a "Place_"
// key of the wrong type (world/test_base), a missing font (frontend/test_pictures).
#include <sys/resource.h>
#include <sys/wait.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>

#include "../game/world/WorldFixture.h"
#include "engine/core/Log.h"
#include "engine/platform/PreferencesStore.h"
#include "engine/ui/Text.h"
#include "game/economy/CoinsManager.h"
#include "game/economy/Save.h"
#include "game/world/BuyObject.h"
#include "game/world/WorldNotices.h"

using namespace engine;
using game::CoinsManager;
using game::Save;
namespace fs = std::filesystem;

namespace {

class BadSaveTest : public worldtest::WorldTest {
protected:
    // The shipped scene's two notices about saving, added to the fixture's canvas.
    static void AddSavingNotices(Json& scene) {
        Json& canvas = ObjectAt(scene, "GameCanvas");
        for (const char* name : {"ProgressNotSaved", "NewerProgressKeptAside"})
            canvas["children"].push_back(Json{{"name", name}, {"active", false}});
    }
};

TEST_F(BadSaveTest, ABalanceThatIsNotANumberStartsFromAHundred) {
    struct Case {
        const char* what;
        std::function<void()> store;
    };
    const Case cases[] = {
        {"NaN", [] { Save::SaveFloat("CoinsCount", std::numeric_limits<float>::quiet_NaN()); }},
        {"infinity", [] { Save::SaveFloat("CoinsCount", std::numeric_limits<float>::infinity()); }},
        {"a string", [] { Save::SaveString("CoinsCount", "lots"); }},
        {"a negative balance", [] { Save::SaveFloat("CoinsCount", -250.0f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Prefs::Store().DeleteAll();
        c.store();
        LogCapture log;
        Start();
        EXPECT_EQ(log.Count(LogLevel::Warning, "\"CoinsCount\" holds no usable balance"), 1);
        EXPECT_EQ(log.Count(LogLevel::Error), 0);
        EXPECT_EQ(CoinsManager::GetCoins(), 100.0f);
        EXPECT_EQ(S().FindByPath("MainCanvas/System/Coins/Count")->GetComponent<Text>()->text(), "$100");
        // The game goes on from there, and the next write is a real balance again.
        game::BuyObject* unit = Offer(0);
        ASSERT_TRUE(unit);
        unit->Buy();
        EXPECT_EQ(Save::GetFloat("CoinsCount", -1), 0.0f);
    }
}

// A file-size limit stands in for a full disk: a write that would grow a file past it fails.
class FullDisk {
public:
    explicit FullDisk(uintmax_t bytes) {
        _oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &_old);
        rlimit tight = _old;
        tight.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &tight);
    }
    ~FullDisk() { Free(); }
    void Free() {
        if (_freed) return;
        _freed = true;
        ::setrlimit(RLIMIT_FSIZE, &_old);
        std::signal(SIGXFSZ, _oldSignal);
    }

private:
    rlimit _old{};
    void (*_oldSignal)(int) = nullptr;
    bool _freed = false;
};

TEST_F(BadSaveTest, AFullDiskShowsThatProgressIsNotSavedUntilWritesWorkAgain) {
    ZORB_SKIP_WITHOUT_PROCESSES();
    Start(AddSavingNotices);
    Run(0.2);
    EXPECT_FALSE(Shown("GameCanvas/ProgressNotSaved"));
    LogCapture log;
    {
        // The log cannot grow: the purchase's writes fail.
        std::error_code ec;
        uintmax_t wal = fs::file_size(dir.File("prefs.db-wal"), ec);
        FullDisk full(ec ? 0 : wal);
        game::BuyObject* unit = Offer(0);
        ASSERT_TRUE(unit);
        unit->Buy();
        EXPECT_TRUE(Prefs::Store().SavingFails());
        Run(5.0);
        // It stays while saving fails, unlike the notices that hide by themselves.
        EXPECT_TRUE(Shown("GameCanvas/ProgressNotSaved"));
        EXPECT_GE(log.Count(LogLevel::Error, "could not save"), 1);
    }
    Save::SaveInt("AfterTheDiskFreedUp", 1);
    Run(0.5);  // it slides away
    EXPECT_FALSE(Shown("GameCanvas/ProgressNotSaved"));
    EXPECT_EQ(game::NoticeCounts().at("ProgressNotSaved"), 1);
    EXPECT_FALSE(Shown("GameCanvas/NewerProgressKeptAside"));
}

// A store left by a newer version is kept aside (the platform's tests check how) and the player is told
// once, at the start that found it.
TEST_F(BadSaveTest, ANewerVersionsProgressKeptAsideIsSaidAtTheStart) {
    Prefs::Close();  // checkpointed: the whole database is in prefs.db
    {
        std::fstream db(dir.File("prefs.db"), std::ios::in | std::ios::out | std::ios::binary);
        ASSERT_TRUE(db);
        db.seekp(60);  // the header's user version, big-endian
        const char version[4] = {0, 0, 0, 9};
        db.write(version, 4);
    }
    ASSERT_TRUE(Prefs::Open(dir.path()));
    Start(AddSavingNotices);
    EXPECT_TRUE(Shown("GameCanvas/NewerProgressKeptAside"));
    bool kept = false;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        kept |= entry.path().filename().string().rfind("prefs.db.newer-v9-", 0) == 0;
    EXPECT_TRUE(kept);

    Prefs::Close();
    ASSERT_TRUE(Prefs::Open(dir.path()));
    Start(AddSavingNotices);
    EXPECT_FALSE(Shown("GameCanvas/NewerProgressKeptAside"));
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteAll(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

void Replace(const std::string& path, const std::string& from, const std::string& to) {
    std::string text = ReadAll(path);
    size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from << " not in " << path;
    WriteAll(path, text.replace(at, from.size(), to));
}

// The whole program on a damaged copy of the world fixture: it refuses the scene with the file, the place
// in it and what is wrong, and exits 1 with nothing stored.
TEST(BadContent, TheHeadlessGameNamesTheFaultAndExits1) {
    ZORB_SKIP_WITHOUT_PROCESSES();
    struct Case {
        const char* what;
        std::function<void(const std::string& root)> damage;
        std::vector<const char*> said;
    };
    const Case cases[] = {
        {"a truncated scene file",
         [](const std::string& root) {
             std::string text = ReadAll(root + "/World.json");
             WriteAll(root + "/World.json", text.substr(0, text.size() / 2));
         },
         {"World.json: not valid JSON"}},
        {"a prefab with a wrong field type",
         [](const std::string& root) {
             Replace(root + "/prefabs/PlacedUnit.json", R"("unitNumber": 0)", R"("unitNumber": "zero")");
         },
         {"prefabs/PlacedUnit.json", "/components/0/unitNumber", "expected an integer, found a string"}},
        {"a prefab with a number out of any range",
         [](const std::string& root) {
             Replace(root + "/prefabs/PlacedUnit.json", R"("unitNumber": 0)", R"("unitNumber": 1e999)");
         },
         {"prefabs/PlacedUnit.json: not valid JSON"}},
        {"a sound description that is missing",
         [](const std::string& root) {
             Replace(root + "/prefabs/PlacedUnit.json", R"("clip": {"frequency": 880, "duration": 0.1})",
                     R"("clip": "audio/Collect.json")");
         },
         {"prefabs/PlacedUnit.json", "/clip", "audio/Collect.json"}},
        {"an object tree 30,000 levels deep",  // used to overflow the stack
         [](const std::string& root) {
             std::string deep;
             for (int i = 0; i < 30000; ++i) deep += R"({"name": "d", "children": [)";
             deep += "{}";
             for (int i = 0; i < 30000; ++i) deep += "]}";
             Replace(root + "/World.json", R"("objects": [)", R"("objects": [)" + deep + ",");
         },
         {"World.json: /objects/0/children/0/children/0/", "objects nested deeper than 64 levels"}},
        {"a content reference to a device",  // used to read /dev/zero until memory ran out
         [](const std::string& root) {
             fs::create_directories(root + "/audio");
             fs::create_symlink("/dev/zero", root + "/audio/Collect.json");
             Replace(root + "/prefabs/PlacedUnit.json", R"("clip": {"frequency": 880, "duration": 0.1})",
                     R"("clip": "audio/Collect.json")");
         },
         {"prefabs/PlacedUnit.json", "audio/Collect.json: not a regular file"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir content, data;
        fs::copy(std::string(ZORB_FIXTURES_DIR) + "/world", content.path(), fs::copy_options::recursive);
        c.damage(content.path());
        if (::testing::Test::HasFatalFailure()) return;

        std::string command = std::string(ZORB_BINARY) + " --headless --frames 5 --content '" +
                              content.path() + "' --scene World.json --data-dir '" + data.path() + "' 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_TRUE(pipe);
        std::string out;
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
        int status = pclose(pipe);
        ASSERT_TRUE(WIFEXITED(status)) << "did not exit normally: " << status << "\n" << out;
        EXPECT_EQ(WEXITSTATUS(status), 1) << out;
        for (const char* s : c.said)
            EXPECT_NE(out.find(s), std::string::npos) << "wanted " << s << " in:\n" << out;

        // Nothing was stored by a game that never started.
        Prefs::Open(data.path());
        EXPECT_TRUE(Prefs::Store().Keys().empty());
        Prefs::Close();
    }
}

}  // namespace
