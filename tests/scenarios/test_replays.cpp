// Replays of the shipped game kept as files (replays/*.jsonl), each played by the game binary itself,
// headless, and judged by what the run leaves behind: its report, its trace and the preferences store in
// its data folder.
//
// The replays were written by hand from the scene's geometry, not recorded, and their timings were worked
// out against the trace of runs with kSeed: the conveyor's offers, which spots the other bases fill and the
// bots all follow the seed, so another seed needs the timings worked out again. Teleports only bring the
// player near the place a scenario is about; the rest is the stick and the on-screen buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "GameProcess.h"
#include "engine/core/Math.h"
#include "engine/platform/PreferencesStore.h"
#include "support/TestSupport.h"

using engine::Vector3;
using nlohmann::json;

namespace {

constexpr int kSeed = 7;
constexpr const char* kNow = "2026-03-14 10:00:00";

std::string ReplayFile(const std::string& name) {
    return std::string(ZORB_REPLAY_DIR) + "/" + name;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct Played {
    bool ok = false;
    json report;
    std::vector<json> trace;  // one object per physics step
};

// One headless run of the binary on the shipped scene.
Played Play(const std::string& replay, const std::string& dataDir, std::vector<std::string> extra = {}) {
    testsupport::TempDir out;
    const std::string reportPath = out.File("report.json"), tracePath = out.File("trace.jsonl");
    frontendtest::GameOptions options;
    options.args = {"--headless", "--mute", "--replay", replay, "--report", reportPath, "--trace", tracePath};
    options.args.insert(options.args.end(),
                        {"--seed", std::to_string(kSeed), "--now", kNow, "--data-dir", dataDir});
    options.args.insert(options.args.end(), extra.begin(), extra.end());
    // Sanitizer builds run several times slower than this build's second or two per replay.
    options.timeoutSeconds = 300;
    frontendtest::GameRun game = frontendtest::RunGame(options);
    Played run;
    if (game.status != 0) {
        ADD_FAILURE() << replay << " ended with status " << game.status << ": " << game.err;
        return run;
    }
    run.report = json::parse(ReadFile(reportPath), nullptr, false);
    if (run.report.is_discarded() || !run.report.is_object()) {
        ADD_FAILURE() << replay << ": the report is not a JSON object";
        return run;
    }
    std::istringstream lines(ReadFile(tracePath));
    for (std::string line; std::getline(lines, line);) {
        json step = json::parse(line, nullptr, false);
        if (step.is_discarded()) {
            ADD_FAILURE() << replay << ": a trace line is not JSON: " << line;
            return run;
        }
        run.trace.push_back(std::move(step));
    }
    EXPECT_EQ(run.report["errors"], json::array()) << replay;
    run.ok = !run.trace.empty();
    return run;
}

// The preferences store of a data folder, opened while no game runs on it.
class StoreOf {
public:
    explicit StoreOf(const testsupport::TempDir& dir) {
        std::string error;
        EXPECT_TRUE(_store.Open(dir.path(), &error)) << error;
    }
    ~StoreOf() { _store.Close(); }
    engine::PreferencesStore* operator->() { return &_store; }

private:
    engine::PreferencesStore _store;
};

Vector3 Vec(const json& a) {
    return {a[0].get<float>(), a[1].get<float>(), a[2].get<float>()};
}

// The shipped scene file, read for the places, sizes and numbers the checks are measured against.
class SceneFile {
public:
    SceneFile()
        : _json(json::parse(ReadFile(std::string(ZORB_CONTENT_DIR) + "/scenes/Game.json"), nullptr, false)) {}

    // The object at a path of names from the root ("MintBase/Barrier/DepartPoint").
    json Object(const std::string& path) const { return Chain(path).back(); }

    // A point given in an object's own frame, in world space.
    Vector3 Point(const std::string& path, Vector3 local = Vector3(0.0f)) const {
        std::vector<json> chain = Chain(path);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            const json t = it->value("transform", json::object());
            Vector3 scale = t.contains("scale") ? Vec(t["scale"]) : Vector3(1.0f);
            engine::Quaternion rotation =
                engine::math::Euler(t.contains("rotation") ? Vec(t["rotation"]) : Vector3(0.0f));
            Vector3 position = t.contains("position") ? Vec(t["position"]) : Vector3(0.0f);
            local = position + rotation * (scale * local);
        }
        return local;
    }

    json Component(const std::string& path, const std::string& type) const {
        for (const json& c : Object(path).value("components", json::array()))
            if (c["type"] == type) return c;
        ADD_FAILURE() << path << " has no " << type;
        return json::object();
    }

    // Unit numbers of every stealable unit under an object.
    std::set<int> StealableUnits(const std::string& path) const {
        std::set<int> units;
        Collect(Object(path), units);
        return units;
    }

private:
    std::vector<json> Chain(const std::string& path) const {
        std::vector<json> chain;
        json level = _json.value("objects", json::array());
        std::istringstream names(path);
        for (std::string name; std::getline(names, name, '/');) {
            auto it =
                std::find_if(level.begin(), level.end(), [&](const json& o) { return o["name"] == name; });
            if (it == level.end()) {
                ADD_FAILURE() << "the shipped scene has no " << path;
                return {json::object()};
            }
            chain.push_back(*it);
            level = chain.back().value("children", json::array());
        }
        return chain;
    }

    static void Collect(const json& o, std::set<int>& units) {
        for (const json& c : o.value("components", json::array()))
            if (c["type"] == "StealObject") units.insert(c["unitNumber"].get<int>());
        for (const json& child : o.value("children", json::array())) Collect(child, units);
    }

    json _json;
};

float Horizontal(Vector3 a, Vector3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

int Sounds(const Played& run, const std::string& name) {
    return run.report["sounds"].value(name, 0);
}

// Effects started of a kind of particle, as the report counts them.
int Effects(const Played& run, const std::string& kind) {
    EXPECT_TRUE(run.report["effects"].contains(kind)) << kind << " is not a kind the scene loaded";
    return run.report["effects"].value(kind, 0);
}

json NoPlaceTaken() {
    return json(std::vector<json>(10, nullptr));
}

// The first run of a new player: walk to the conveyor, wait for the starter to come round, buy it, let it
// walk home to place 0, wait out its first 30 seconds in front of it and walk in to collect.
TEST(Replays, BuyTheStarterWalkItHomeAndCollectItsFirstThirtySeconds) {
    SceneFile scene;
    const json catalogue = scene.Component("Zorblings", "Zorblings");
    ASSERT_EQ(catalogue["_zorblings"][0]["ref"], "Templates/Tobini Melonini");
    const float price = catalogue["buyCost"][0].get<float>();
    const float income = catalogue["incomes"][0].get<float>();

    // Its first second: nothing bought yet, the balance the coin label shows as "$100" and nothing stored.
    testsupport::TempDir fresh;
    Played start = Play(ReplayFile("buy_starter.jsonl"), fresh.path(), {"--seconds", "1"});
    ASSERT_TRUE(start.ok);
    EXPECT_EQ(start.report["coins"], 100.0);
    EXPECT_EQ(start.report["places"], NoPlaceTaken());
    EXPECT_FALSE(StoreOf(fresh)->HasKey("CoinsCount"));

    testsupport::TempDir data;
    Played run = Play(ReplayFile("buy_starter.jsonl"), data.path());
    ASSERT_TRUE(run.ok);
    const json& r = run.report;
    json places = NoPlaceTaken();
    places[0] = 0;
    EXPECT_EQ(r["places"], places) << r.dump();
    // Income is added once a second, so the walk-in may land a tick either side of the 30th.
    EXPECT_NEAR(r["coins"].get<float>(), 100.0f - price + 30.0f * income, income) << r.dump();
    EXPECT_EQ(Sounds(run, "BuySound"), 1);
    EXPECT_EQ(Sounds(run, "CollectSound"), 1) << "one walk-in, one collection";
    EXPECT_EQ(Effects(run, "BuySparkles"), 1);
    EXPECT_EQ(Effects(run, "UnitLand"), 1);
    EXPECT_EQ(Effects(run, "CoinBurst"), 1);
    EXPECT_EQ(Effects(run, "StealTrail"), 0);
    EXPECT_EQ(r["warnings"], json::array()) << "every press found its button";
    EXPECT_LT(Horizontal(Vec(r["playerPosition"]), scene.Point("OurBase/Places/Place_0")), 1.0f)
        << "the run ends standing in the unit it collected from";

    StoreOf store(data);
    EXPECT_EQ(store->TypeOf("Place_0"), engine::PrefType::Int);
    EXPECT_EQ(store->GetInt("Place_0", -1), 0);
    EXPECT_FALSE(store->HasKey("Place_1"));
    EXPECT_EQ(store->GetFloat("CoinsCount", -1.0f), r["coins"].get<float>());
}

// Standing outside another base's counter through its first lock, then a press as the barrier opens: the
// unit comes along, and walking into our base places it.
TEST(Replays, AUnitStolenInAnOpenWindowIsCarriedHomeAndPlaced) {
    SceneFile scene;
    const std::set<int> units = scene.StealableUnits("MintBase");
    testsupport::TempDir data;
    Played run = Play(ReplayFile("steal_and_deliver.jsonl"), data.path());
    ASSERT_TRUE(run.ok);
    const json& r = run.report;

    ASSERT_TRUE(r["places"][0].is_number_integer()) << r.dump();
    const int stolen = r["places"][0].get<int>();
    EXPECT_TRUE(units.count(stolen)) << "unit " << stolen << " is not one the base holds";
    json places = NoPlaceTaken();
    places[0] = stolen;
    EXPECT_EQ(r["places"], places);
    EXPECT_EQ(r["carried"], json::array()) << "delivered, not still carried";
    EXPECT_EQ(r["coins"], 100.0) << "a stolen unit costs nothing";
    EXPECT_EQ(Sounds(run, "StealSound"), 1);
    EXPECT_EQ(Effects(run, "StealTrail"), 1) << "a trail behind the unit while it was carried";
    EXPECT_EQ(Effects(run, "UnitLand"), 1) << "placed at home";
    EXPECT_EQ(Effects(run, "BuySparkles"), 0);
    // The press a second before the window: the locked barrier keeps its units from being selected, so
    // there was no button to press.
    ASSERT_EQ(r["warnings"].size(), 1u) << r["warnings"].dump();
    EXPECT_NE(r["warnings"][0].get<std::string>().find("InteractButton"), std::string::npos);

    StoreOf store(data);
    EXPECT_EQ(store->GetInt("Place_0", -1), stolen);
}

// Inside another base with one of its units in hand when the barrier locks again: thrown out to the
// barrier's depart point, the unit gone, nothing placed.
TEST(Replays, ALockThatFindsTheThiefInsideThrowsHimOutAndTheUnitIsLost) {
    SceneFile scene;
    const Vector3 depart = scene.Point("MintBase/Barrier/DepartPoint");
    const Vector3 yard = scene.Point("MintBase/Barrier");
    testsupport::TempDir data;
    Played run = Play(ReplayFile("lock_expels_thief.jsonl"), data.path());
    ASSERT_TRUE(run.ok);
    const json& r = run.report;

    EXPECT_EQ(Sounds(run, "StealSound"), 1) << "the unit was picked up first";
    EXPECT_EQ(Sounds(run, "Block"), 1)
        << "the lock that threw him out is heard; the other bases' are too far";
    EXPECT_EQ(Effects(run, "StealTrail"), 1);
    EXPECT_EQ(Effects(run, "UnitLand"), 0) << "lost, never placed";
    // Three bases lock at the start and cycle; MintBase locked twice around the steal, opening between.
    EXPECT_GE(Effects(run, "LockShimmer"), 3 + 1);
    EXPECT_GE(Effects(run, "UnlockShimmer"), 3);
    EXPECT_EQ(r["carried"], json::array());
    EXPECT_EQ(r["places"], NoPlaceTaken());
    EXPECT_LT(glm::length(Vec(r["playerPosition"]) - depart), 0.1f) << r.dump();

    // Jumps in position: the replay's teleport into the yard, then one step from inside it straight to the
    // depart point, as the window after the first lock closes.
    std::vector<size_t> jumps;
    for (size_t i = 1; i < run.trace.size(); ++i)
        if (glm::length(Vec(run.trace[i]["pos"]) - Vec(run.trace[i - 1]["pos"])) > 2.0f) jumps.push_back(i);
    ASSERT_EQ(jumps.size(), 2u) << "the teleport and the throw";
    const json& thrown = run.trace[jumps[1]];
    EXPECT_GT(thrown["t"].get<double>(), 60.3) << "not before the steal";
    EXPECT_LT(thrown["t"].get<double>(), 63.0) << "the window after the first lock lasts 1 or 2 s";
    EXPECT_LT(Horizontal(Vec(run.trace[jumps[1] - 1]["pos"]), yard), 3.7f)
        << "the player was inside the yard";
    EXPECT_LT(glm::length(Vec(thrown["pos"]) - depart), 0.1f);

    StoreOf store(data);
    for (int p = 0; p < 10; ++p) EXPECT_FALSE(store->HasKey("Place_" + std::to_string(p)));
}

// The playground in one go: a jump onto the low ledge, off its side onto the ladder up the high ledge, off
// that, round the tower and crouched through the low passage into the garden, up against the statue.
TEST(Replays, TheMovementCourseInOneRoute) {
    SceneFile scene;
    const float lowTop = scene.Point("Playground/LowLedge", {0, 0.5f, 0}).y;
    const float highTop = scene.Point("Playground/HighLedge", {0, 0.5f, 0}).y;
    const Vector3 roofA = scene.Point("Playground/TunnelRoof", {-0.5f, 0, -0.5f});
    const Vector3 roofB = scene.Point("Playground/TunnelRoof", {0.5f, 0, 0.5f});
    const json plinth = scene.Component("Playground/GardenStatue", "BoxCollider");
    const float playerRadius = scene.Component("Player", "CapsuleCollider")["radius"].get<float>();
    const Vector3 end =
        scene.Point("Playground/GardenStatue", {0, 0, -plinth["size"][2].get<float>() / 2 - playerRadius});

    testsupport::TempDir data;
    Played run = Play(ReplayFile("movement_course.jsonl"), data.path());
    ASSERT_TRUE(run.ok);
    EXPECT_EQ(run.report["warnings"], json::array());

    // Each stage in turn: the state that does it, then standing on what it led to.
    struct Stage {
        const char* state;
        float standsAt;  // height of the ground reached afterwards; < 0: not checked
    } stages[] = {{"LedgeGrabState", lowTop}, {"LadderState", highTop}, {"CrouchState", -1}};
    size_t i = 0;
    for (const Stage& s : stages) {
        while (i < run.trace.size() && run.trace[i]["state"] != s.state) ++i;
        ASSERT_LT(i, run.trace.size()) << "never in " << s.state << " (in this order)";
        if (s.standsAt < 0) continue;
        while (i < run.trace.size() &&
               !(run.trace[i]["state"] == "WalkState" && run.trace[i]["grounded"] == true))
            ++i;
        ASSERT_LT(i, run.trace.size()) << "never walking again after " << s.state;
        EXPECT_NEAR(Vec(run.trace[i]["pos"]).y, s.standsAt, 0.15f) << "where " << s.state << " ended";
    }

    // Under the 1.4 m roof only crouching.
    int underRoof = 0;
    for (const json& step : run.trace) {
        Vector3 p = Vec(step["pos"]);
        if (p.x < roofA.x || p.x > roofB.x || p.z < roofA.z || p.z > roofB.z) continue;
        ++underRoof;
        EXPECT_EQ(step["state"], "CrouchState") << "at z = " << p.z;
    }
    EXPECT_GT(underRoof, 0) << "never went through the passage";

    EXPECT_LT(glm::length(Vec(run.report["playerPosition"]) - end), 0.5f)
        << run.report["playerPosition"].dump();
}

// A saved game with one unit on place 0. The replay watches the income advert, then collects twice, 20 s
// apart; what the second collection brings is the difference between a run cut short after the first one
// and the whole run. The control is the same replay without the advert.
TEST(Replays, TheIncomeAdvertDoublesWhatAUnitEarns) {
    constexpr int kUnit = 3;
    constexpr float kBetweenCollections = 20.0f;
    const float income = SceneFile().Component("Zorblings", "Zorblings")["incomes"][kUnit].get<float>();

    testsupport::TempDir control;
    const std::string boosted = ReplayFile("double_income.jsonl"), plain = control.File("no_advert.jsonl");
    {
        std::istringstream lines(ReadFile(boosted));
        std::ofstream out(plain);
        int dropped = 0;
        for (std::string line; std::getline(lines, line);) {
            if (line.find("DoubleIncomeButton") != std::string::npos) {
                ++dropped;
                continue;
            }
            out << line << "\n";
        }
        ASSERT_EQ(dropped, 1);
    }

    auto secondCollection = [&](const std::string& replay, int rewards) {
        float coins[2] = {0, 0};
        std::vector<std::string> cuts[2] = {{"--seconds", "26.5"}, {}};
        for (int k = 0; k < 2; ++k) {
            testsupport::TempDir data;
            StoreOf(data)->SetInt("Place_0", kUnit);
            Played run = Play(replay, data.path(), cuts[k]);
            if (!run.ok) return -1.0f;
            EXPECT_EQ(Sounds(run, "CollectSound"), k + 1) << replay;
            EXPECT_EQ(run.report["adverts"]["rewardsGranted"], rewards) << replay;
            coins[k] = run.report["coins"].get<float>();
        }
        return coins[1] - coins[0];
    };
    const float withAdvert = secondCollection(boosted, 1);
    const float without = secondCollection(plain, 0);
    EXPECT_NEAR(without, income * kBetweenCollections, income);
    EXPECT_NEAR(withAdvert, 2 * income * kBetweenCollections, 2 * income);
}

// A session recorded at the screen: the player closed the income advert at 30 s, well after it had paid
// out at 20 s. Its replay waits for that press, as the window did, where a replay of the same lines
// without "attended" closes the advert by itself as soon as it has run.
TEST(Replays, ASessionPlayedAtTheScreenClosesItsAdvertWhenThePlayerDid) {
    testsupport::TempDir dir;
    const std::string attended = dir.File("attended.jsonl"), unattended = dir.File("unattended.jsonl");
    {
        std::istringstream lines(ReadFile(ReplayFile("double_income.jsonl")));
        std::ofstream a(attended), u(unattended);
        a << R"({"t": 0, "attended": true})"
          << "\n";
        bool closed = false;
        for (std::string line; std::getline(lines, line);) {
            if (!closed && line.find("\"t\": 44.23") != std::string::npos) {
                for (std::ofstream* out : {&a, &u})
                    *out << R"({"t": 30.0, "click": "AdvertOverlay/Close"})"
                         << "\n";
                closed = true;
            }
            a << line << "\n";
            u << line << "\n";
        }
        ASSERT_TRUE(closed);
    }
    struct Case {
        const char* replay;
        std::vector<std::string> cut;
        int closed;
        bool pressMissed;  // the recorded press found no advert to close
    };
    const Case cases[] = {
        {"attended", {"--seconds", "29"}, 0, false},
        {"attended", {}, 1, false},
        {"unattended", {"--seconds", "29"}, 1, false},
        {"unattended", {}, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.replay) + (c.cut.empty() ? ", whole" : ", cut at 29 s"));
        testsupport::TempDir data;
        Played run = Play(std::string(c.replay) == "attended" ? attended : unattended, data.path(), c.cut);
        ASSERT_TRUE(run.ok);
        EXPECT_EQ(run.report["adverts"]["rewardedShown"], 1);
        EXPECT_EQ(run.report["adverts"]["rewardsGranted"], 1);
        EXPECT_EQ(run.report["adverts"]["closed"], c.closed);
        EXPECT_EQ(run.report["warnings"].dump().find("AdvertOverlay/Close") != std::string::npos,
                  c.pressMissed)
            << run.report["warnings"].dump();
    }
}

// "No ads" bought in one run; the next run on the same folder buys two units from the conveyor while
// walking after the cool-down, which makes a control run show an interstitial, and shows none.
TEST(Replays, NoAdsBoughtOnceKeepsInterstitialsAwayInTheNextRun) {
    // Rich enough to buy whatever the conveyor offers.
    auto savedGame = [](const testsupport::TempDir& dir) { StoreOf(dir)->SetFloat("CoinsCount", 1e9f); };
    testsupport::TempDir noAds, control;
    savedGame(noAds);
    savedGame(control);

    Played first = Play(ReplayFile("no_ads.jsonl"), noAds.path());
    ASSERT_TRUE(first.ok);
    EXPECT_EQ(first.report["warnings"], json::array());
    EXPECT_EQ(StoreOf(noAds)->GetInt("NoAds", 0), 1);

    Played second = Play(ReplayFile("advert_break.jsonl"), noAds.path());
    Played plain = Play(ReplayFile("advert_break.jsonl"), control.path());
    ASSERT_TRUE(second.ok && plain.ok);
    for (const Played* run : {&second, &plain}) {
        EXPECT_EQ(Sounds(*run, "BuySound"), 2);
        EXPECT_EQ(run->report["playerState"], "WalkState");
    }
    EXPECT_EQ(second.report["places"], plain.report["places"]) << "the two runs bought alike";
    EXPECT_GT(plain.report["adverts"]["interstitialsShown"].get<int>(), 0) << plain.report.dump();
    EXPECT_EQ(second.report["adverts"]["interstitialsShown"], 0) << second.report.dump();
}

}  // namespace

// One swipe from the left edge of the 1280-pixel screen to the right edge, through the empty middle of
// the view, turns the camera half way round (the first frames of a drag only pass the drag threshold).
TEST(Replays, ASwipeAcrossTheScreenTurnsTheViewHalfWayRound) {
    testsupport::TempDir data;
    Played run =
        Play(ReplayFile("swipe_full_width.jsonl"), data.path(), {"--seconds", "3", "--size", "1280x720"});
    ASSERT_TRUE(run.ok);
    ASSERT_TRUE(run.report["cameraYaw"].is_number());
    EXPECT_NEAR(run.report["cameraYaw"].get<float>(), 180.0f, 18.0f);
}

// E presses the contextual button that shows: the same tour bought and sold from the keyboard ends as the
// one that clicked Buy and Sell.
TEST(Replays, TheKeyboardBuysAndSellsThroughTheSameButtons) {
    testsupport::TempDir clicked, keyed;
    Played byClick = Play(ReplayFile("feedback_tour.jsonl"), clicked.path());
    Played byKey = Play(ReplayFile("buy_and_sell_by_key.jsonl"), keyed.path());
    ASSERT_TRUE(byClick.ok && byKey.ok);
    EXPECT_EQ(Sounds(byKey, "BuySound"), 1);
    EXPECT_EQ(Sounds(byKey, "SellSound"), 1);
    EXPECT_EQ(byKey.report["places"], NoPlaceTaken());
    EXPECT_EQ(byKey.report["coins"], byClick.report["coins"]);
}

// The starter bought, collected and sold again, with a jump on the way and "x2 Income" pressed before any
// advert has loaded: each is heard, and the coins moving and the refusal are shown.
TEST(Replays, EveryActionIsHeardAndTheCoinsAndTheRefusalAreShown) {
    testsupport::TempDir data;
    Played run = Play(ReplayFile("feedback_tour.jsonl"), data.path());
    ASSERT_TRUE(run.ok);
    for (const char* sound :
         {"BuySound", "CollectSound", "SellSound", "JumpSound", "LandSound", "RefusedSound"})
        EXPECT_GE(Sounds(run, sound), 1) << sound;
    const json& notices = run.report["noticesShown"];
    EXPECT_EQ(notices.value("CoinsSpent", 0), 1);   // the purchase
    EXPECT_EQ(notices.value("CoinsGained", 0), 2);  // the collection and the sale
    EXPECT_EQ(notices.value("AdvertNotReady", 0), 1);
    EXPECT_EQ(Effects(run, "BuySparkles"), 1);
    EXPECT_EQ(Effects(run, "CoinBurst"), 1) << "the collection; a sale bursts no coins";
    EXPECT_EQ(Effects(run, "JumpPuff"), Sounds(run, "JumpSound"));
    EXPECT_EQ(Effects(run, "LandDust"), Sounds(run, "LandSound"));
    EXPECT_EQ(run.report["places"], NoPlaceTaken());  // sold
    // The first-time hints, each shown once as its step came, and never again once done.
    for (const char* hint : {"Hint1", "Hint2", "Hint3"}) EXPECT_EQ(notices.value(hint, 0), 1) << hint;
    EXPECT_EQ(StoreOf(data)->GetInt("HintsDone", 0), 1);
    Played again = Play(ReplayFile("feedback_tour.jsonl"), data.path(), {"--seconds", "2"});
    ASSERT_TRUE(again.ok);
    EXPECT_EQ(again.report["noticesShown"].value("Hint1", 0), 0);
    // The unit popped as it landed on its place; one put back at the start stands still.
    EXPECT_EQ(Sounds(run, "PopSound"), 1);
    testsupport::TempDir restored;
    StoreOf(restored)->SetInt("Place_0", 0);
    Played start = Play(ReplayFile("feedback_tour.jsonl"), restored.path(), {"--seconds", "2"});
    ASSERT_TRUE(start.ok);
    EXPECT_EQ(start.report["places"][0], 0);
    EXPECT_EQ(Sounds(start, "PopSound"), 0);
    EXPECT_EQ(Effects(run, "UnitLand"), 1);
    EXPECT_EQ(Effects(start, "UnitLand"), 0);
}
