#pragma once
// A private X server for window tests: Xvfb on a display number it picks itself (so parallel test runs never
// collide), DISPLAY pointed at it for this process and the programs it starts.
#include <string>

namespace frontendtest {

class XvfbDisplay {
public:
    // Starts the server on first use; the same one serves every test of the process.
    static XvfbDisplay& Shared();
    ~XvfbDisplay();

    bool available() const { return _pid > 0; }
    // Why there is no display (Xvfb not installed, or it did not start).
    const std::string& problem() const { return _problem; }
    bool installed() const { return _installed; }

private:
    XvfbDisplay();
    int _pid = -1;
    bool _installed = false;
    std::string _problem;
};

}  // namespace frontendtest

// Skips (not fails) a test that needs a window when Xvfb is missing; fails it when Xvfb is there but broken.
#define REQUIRE_DISPLAY()                                                                      \
    do {                                                                                       \
        auto& xvfb_ = ::frontendtest::XvfbDisplay::Shared();                                   \
        if (!xvfb_.installed()) GTEST_SKIP() << "Xvfb is not installed; window tests skipped"; \
        ASSERT_TRUE(xvfb_.available()) << xvfb_.problem();                                     \
    } while (0)
