#pragma once
// The command line of zorblings (desktop and headless).
#include <cstdint>
#include <optional>
#include <string>

namespace app {

struct Options {
    bool headless = false;
    std::string dataDir;  // empty: the platform's data folder
    uint32_t seed = 1;
    bool seedGiven = false;
    int width = 1280, height = 720;
    // Drawable pixels per point (a phone's device scale); 0: what the window reports (1 headless).
    double scale = 0;
    // Pixels a notch, rounded corners or a home bar take from each edge: left, top, right, bottom.
    double safeArea[4] = {0, 0, 0, 0};
    // Run length in game seconds or in frames the game ran (paused frames do not count), both front-ends.
    std::optional<double> seconds;
    std::optional<int> frames;
    std::string replay, record, trace, report, screenshot, now;
    std::string contactSheet;  // draws the models into this PNG instead of playing
    std::string scene = "scenes/Game.json";
    std::string contentDir;
    bool reset = false;
    bool mute = false;
    bool help = false;
};

// Parses argv; on a bad flag or value returns nullopt and sets error.
std::optional<Options> ParseOptions(int argc, char** argv, std::string& error);
const char* Usage();

}  // namespace app
