// The rating prompt over the review stand-in, and links: what reaches the opener, and how the desktop
// opener is started and reaped.
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "ServicesFixture.h"
#include "engine/core/Log.h"
#include "engine/platform/UrlOpener.h"
#include "engine/services/review/InAppReviewDialog.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "game/services/CallRate.h"
#include "game/services/Url.h"

using namespace services_test;
using game::CallRate;
namespace fs = std::filesystem;

namespace {

class RatingTest : public ServicesTest {
protected:
    engine::InAppReviewStandIn& Review() { return engine::InAppReviewStandIn::Get(); }
    CallRate* StartPrompt() {
        NewScene();
        auto* rate = Add<CallRate>("CallRate");
        scene->Step(kFrame);
        return rate;
    }
};

}  // namespace

// The calls at 39 s and 41 s lie on either side of the prompt's delay. The first is dropped, the
// second makes the request, and later ones add nothing, so both counters end at 1.
TEST_F(RatingTest, RateStartsTheFlowOnceAfterTheDelay) {
    engine::Application::SetHeadless(false);  // the dialog stays until the player closes it
    StartPrompt();
    RunTo(39.0);
    CallRate::Rate();
    RunTo(41.0);
    EXPECT_EQ(Review().requests(), 0);  // the early call was not remembered
    CallRate::Rate();
    EXPECT_EQ(Review().requests(), 1);
    // Comes while the first request is still running; the count at the end shows that it did not
    // start another.
    CallRate::Rate();
    Run(1.0);  // the request has completed and the flow was launched
    EXPECT_EQ(Review().launches(), 1);
    ASSERT_TRUE(Review().IsDialogOpen());
    const engine::InAppReviewDialog* dialog = Review().dialog();
    // A high sorting order keeps the dialog above the game's own canvases.
    EXPECT_GE(dialog->root()->GetComponent<engine::Canvas>()->sortingOrder, 30000);
    ASSERT_TRUE(dialog->star(5));
    // Far longer than the few seconds after which the headless dialog closes, so only the click
    // below can be what closes it.
    Run(30.0);
    EXPECT_TRUE(Review().IsDialogOpen());
    dialog->notNowButton()->Click();
    EXPECT_FALSE(Review().IsDialogOpen());
    Run(1.0);
    // Long after the first use, time alone must not make the prompt available again.
    for (double t : {80.0, 200.0}) {
        RunTo(t);
        CallRate::Rate();
    }
    Run(1.0);
    EXPECT_EQ(Review().requests(), 1);
    EXPECT_EQ(Review().launches(), 1);
}

TEST_F(RatingTest, HeadlessTheDialogClosesItself) {
    StartPrompt();
    RunTo(41.0);
    CallRate::Rate();
    // One second is enough for the dialog to appear but too short for it to close by itself; the
    // three seconds after that cover the closing.
    Run(1.0);
    ASSERT_TRUE(Review().IsDialogOpen());
    Run(3.0);
    EXPECT_FALSE(Review().IsDialogOpen());
}

// The second prompt's delay of 5 s has passed at 6 s, while the first prompt's has not. No request
// at that point shows that the second never arms the shared Rate call, and the single request at
// 41 s shows that the first still works beside it.
TEST_F(RatingTest, ASecondPromptStaysInert) {
    StartPrompt();
    auto* second = Add<CallRate>("SecondCallRate");
    second->rateDelay = 5.0f;
    for (double t : {6.0, 39.0}) {
        RunTo(t);
        CallRate::Rate();
    }
    Run(1.0);
    EXPECT_EQ(Review().requests(), 0);
    RunTo(41.0);
    CallRate::Rate();
    EXPECT_EQ(Review().requests(), 1);
}

TEST_F(RatingTest, AFailedRequestEndsQuietlyForGood) {
    // Set before the prompt runs, so the one request it makes is the one that fails.
    Review().settings.requestError = engine::ReviewErrorCode::NoNetwork;
    engine::LogCapture log;
    StartPrompt();
    RunTo(41.0);
    CallRate::Rate();
    Run(2.0);
    // A failed request still uses up the single attempt, so this call must not try again.
    CallRate::Rate();
    Run(2.0);
    EXPECT_EQ(Review().requests(), 1);
    EXPECT_EQ(Review().launches(), 0);
    EXPECT_FALSE(Review().IsDialogOpen());
    EXPECT_EQ(log.Count(engine::LogLevel::Warning) + log.Count(engine::LogLevel::Error), 0);
}

TEST_F(RatingTest, AnArmedPromptWaitsForTheNextSceneInsteadOfFailing) {
    StartPrompt();
    RunTo(45.0);  // armed, not used
    // Destroys the prompt while the static Rate can still be called, so Rate has to cope with
    // having no component to run the flow.
    scene.reset();
    CallRate::Rate();  // nobody to run the flow: it stays armed
    EXPECT_EQ(Review().requests(), 0);

    StartPrompt();  // the same process: the new prompt registers itself
    // Only one frame has passed in the new scene, so the request can start here only because the
    // armed state outlived the old one.
    CallRate::Rate();
    EXPECT_EQ(Review().requests(), 1);
}

// --- links

namespace {

// Stands in for the platform opener: it keeps each address it is handed, in order, and reports
// success without starting anything.
class RecordingOpener final : public engine::IUrlOpener {
public:
    bool Open(const std::string& url) override {
        opened.push_back(url);
        return true;
    }
    std::vector<std::string> opened;
};

class LinksTest : public ServicesTest {
protected:
    // The opener set by a test is a local object of that test, so the pointer to it must be
    // cleared before another test can open a link.
    void TearDown() override {
        engine::Application::SetUrlOpener(nullptr);
        ServicesTest::TearDown();
    }
};

}  // namespace

// An accepted address must arrive unchanged, even with its scheme in capitals, and without a
// warning. A refused one must leave the opener untouched and log exactly one warning. The refused
// cases cover other schemes, shell characters, a line break, a scheme with nothing after it and an
// empty string.
TEST_F(LinksTest, OnlyWebAndMailAddressesReachTheOpener) {
    RecordingOpener opener;
    engine::Application::SetUrlOpener(&opener);
    NewScene();
    auto* link = Add<game::Url>("PrivacyLink");
    struct Case {
        const char* url;
        bool opened;
    } cases[] = {
        {"https://zorblings.example/privacy", true},
        {"http://zorblings.example/help?topic=ads&lang=en#top", true},
        {"HTTPS://ZORBLINGS.EXAMPLE/", true},
        {"mailto:support@zorblings.example?subject=Hello%20there", true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"https://zorblings.example/`touch pwned`", false},
        {"https://zorblings.example/$(touch${IFS}pwned)", false},
        {"https://zorblings.example/\";xdg-open${IFS}file:///etc/passwd;\"", false},
        {"https://zorblings.example/|reboot", false},
        {"https://zorblings.example/\nrm", false},
        {"https://", false},
        {"", false},
    };
    for (const Case& c : cases) {
        // A new capture for each case keeps the warning counts from adding up across the loop.
        engine::LogCapture log;
        opener.opened.clear();
        link->_url = c.url;
        link->Open();
        if (c.opened) {
            ASSERT_EQ(opener.opened.size(), 1u) << c.url;
            EXPECT_EQ(opener.opened[0], c.url);
            EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0) << c.url;
        } else {
            EXPECT_TRUE(opener.opened.empty()) << c.url;
            EXPECT_EQ(log.Count(engine::LogLevel::Warning, "Refused to open"), 1) << c.url;
        }
    }
}

#if !defined(__EMSCRIPTEN__)
// The script writes its argument count and then its first argument. An address full of shell
// characters that comes back as a count of 1 and the same text was not split or expanded on the
// way.
TEST_F(LinksTest, TheDesktopOpenerGetsTheAddressAsOneArgumentAndIsReaped) {
    // A stand-in opener on the PATH records what it was given.
    fs::path bin = fs::path(dir.path()) / "bin";
    fs::create_directory(bin);
    std::string record = dir.File("opened.txt");
    {
        // The inner block closes the stream before the script is run; otherwise its text could
        // still sit in the buffer.
        std::ofstream script(bin / "xdg-open");
        script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" >> '" << record << "'\n";
    }
    // The search along PATH needs the execute permission, which a newly written file does not
    // have.
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const char* oldPath = std::getenv("PATH");
    // Copied at once, because the pointer from getenv may no longer be valid after setenv changes
    // the variable.
    std::string savedPath = oldPath ? oldPath : "";
    // Placed first, so this script is found ahead of a real xdg-open, while the rest of the path
    // still serves the shell.
    setenv("PATH", (bin.string() + ":" + savedPath).c_str(), 1);

    const std::string url = "https://zorblings.example/a;b?c=$d&e='f'(g)*";
    // Headless the address is only logged: test and soak runs open no browser.
    engine::LogCapture log;
    EXPECT_TRUE(engine::Application::OpenURL(url));
    // Waiting here too means that a missing record proves nothing was started, not merely that a
    // child had yet to write.
    engine::WaitForUrlOpeners();
    EXPECT_FALSE(fs::exists(record));
    EXPECT_EQ(log.Count(engine::LogLevel::Info, "Not opening"), 1);

    engine::Application::SetHeadless(false);
    EXPECT_TRUE(engine::Application::OpenURL(url));
    // The script runs in another process, so its record is complete only once it has ended.
    engine::WaitForUrlOpeners();
    setenv("PATH", savedPath.c_str(), 1);

    std::ifstream in(record);
    std::string count, argument;
    std::getline(in, count);
    std::getline(in, argument);
    EXPECT_EQ(count, "1");
    EXPECT_EQ(argument, url);
    // Nothing is left unreaped.
    errno = 0;
    // With no children at all, waitpid returns -1 and sets ECHILD. A child still running would
    // give 0, and one that had ended but was not collected would give its process id.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}
#endif
