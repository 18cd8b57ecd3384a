/*
 * Turns the command line into an Options value, or into an error text for the first thing wrong
 * with it. ParseOptions walks the arguments once, left to right; a flag that takes a value pulls
 * in the next argument, and the small parsers check form and range before a number is stored.
 * Rules between flags are checked after the walk, so the order on the command line does not matter
 * to them. When a flag is repeated, the last value stands.
 */
#include "app/Options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/core/Clock.h"

namespace app {
namespace {

// Accepts a decimal number that fills the whole string and lies from min to max; out is left alone
// otherwise. The empty string is refused first because strtoll would give 0 for it with end
// already at the closing zero, which looks like success. "12x" fails as end stops at the x, and a
// number too long for a long long fails through errno, which strtoll does not clear by itself.
bool ParseInt(const std::string& s, long long min, long long max, long long& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(s.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < min || v > max) return false;
    out = v;
    return true;
}

// Follows the same pattern as ParseInt, without a range: callers test that themselves. strtod also
// reads "nan" and "inf", which isfinite turns away, so a later comparison with a limit can be
// relied on.
bool ParseDouble(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(s.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// Splits at the first small x: "1280x720" gives "1280" and "720", while "1280x720x2" fails because
// "720x2" is not a number. w and h are written once both halves have passed, so a bad size does
// not leave half of itself behind.
bool ParseSize(const std::string& s, int& w, int& h) {
    auto x = s.find('x');
    if (x == std::string::npos) return false;
    long long a, b;
    if (!ParseInt(s.substr(0, x), 16, 16384, a) || !ParseInt(s.substr(x + 1), 16, 16384, b)) return false;
    w = static_cast<int>(a);
    h = static_cast<int>(b);
    return true;
}

}  // namespace

const char* Usage() {
    return "usage: zorblings [--headless] [--data-dir DIR] [--seed N] [--size WxH] [--seconds S | --frames "
           "N]\n"
           "                 [--replay FILE] [--record FILE] [--trace FILE] [--report FILE] [--screenshot "
           "FILE]\n"
           "                 [--now \"YYYY-MM-DD HH:MM:SS\"] [--reset] [--mute] [--scene FILE] [--content "
           "DIR]\n"
           "                 [--scale S] [--safe-area LEFT,TOP,RIGHT,BOTTOM]\n"
           "       zorblings --contact-sheet FILE [--content DIR]   (every unit and skin model, in one "
           "PNG)\n";
}

std::optional<Options> ParseOptions(int argc, char** argv, std::string& error) {
    Options o;
    // Skips the program's name, so argc must be at least 1.
    std::vector<std::string> args(argv + 1, argv + argc);
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument whatever it looks like: "--data-dir --mute" makes "--mute" the
        // folder. Moving i on keeps the loop from reading the value as a flag. An empty value is
        // refused, as an empty string in Options stands for an option that was not given.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--reset") {
            o.reset = true;
        } else if (a == "--mute") {
            o.mute = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--data-dir") {
            if (!value(o.dataDir)) return std::nullopt;
        } else if (a == "--seed") {
            long long n;
            if (!value(v)) return std::nullopt;
            if (!ParseInt(v, 0, 4294967295LL, n)) {
                error = "--seed takes a whole number from 0 to 4294967295, not \"" + v + "\"";
                return std::nullopt;
            }
            // The upper limit is the largest uint32_t, so the cast keeps the value. seedGiven
            // tells a typed "--seed 1" from the default of 1.
            o.seed = static_cast<uint32_t>(n);
            o.seedGiven = true;
        } else if (a == "--size") {
            if (!value(v)) return std::nullopt;
            if (!ParseSize(v, o.width, o.height)) {
                error = "--size takes WIDTHxHEIGHT (16 to 16384 each), not \"" + v + "\"";
                return std::nullopt;
            }
        } else if (a == "--scale") {
            if (!value(v)) return std::nullopt;
            if (!ParseDouble(v, o.scale) || o.scale < 0.5 || o.scale > 8) {
                error = "--scale takes pixels per point from 0.5 to 8, not \"" + v + "\"";
                return std::nullopt;
            }
        } else if (a == "--safe-area") {
            if (!value(v)) return std::nullopt;
            std::string rest = v;
            bool ok = true;
            for (int k = 0; k < 4 && ok; ++k) {
                size_t comma = rest.find(',');
                // The first three parts must be followed by a comma and the last must not.
                // "0,44,0,34" passes: k = 0 takes "0" and leaves "44,0,34", and so on until k = 3
                // finds "34" alone. Three numbers fail at k = 2 for want of a comma, five at k = 3
                // for having one.
                if ((k < 3) != (comma != std::string::npos)) ok = false;
                std::string part = k < 3 ? rest.substr(0, comma) : rest;
                ok = ok && ParseDouble(part, o.safeArea[k]) && o.safeArea[k] >= 0 && o.safeArea[k] <= 4096;
                if (k < 3 && ok) rest = rest.substr(comma + 1);
            }
            if (!ok) {
                error = "--safe-area takes four pixel counts LEFT,TOP,RIGHT,BOTTOM (0 to 4096), not \"" + v +
                        "\"";
                return std::nullopt;
            }
        } else if (a == "--seconds") {
            double s;
            if (!value(v)) return std::nullopt;
            // Ten million seconds at 60 frames each are 600,000,000 frames, which still fits the
            // int the headless runner reports them in.
            if (!ParseDouble(v, s) || s <= 0 || s > 1e7) {
                error = "--seconds takes a positive number of seconds, not \"" + v + "\"";
                return std::nullopt;
            }
            o.seconds = s;
        } else if (a == "--frames") {
            long long n;
            if (!value(v)) return std::nullopt;
            if (!ParseInt(v, 1, 1000000000LL, n)) {
                error = "--frames takes a positive whole number, not \"" + v + "\"";
                return std::nullopt;
            }
            o.frames = static_cast<int>(n);
        } else if (a == "--replay") {
            if (!value(o.replay)) return std::nullopt;
        } else if (a == "--record") {
            if (!value(o.record)) return std::nullopt;
        } else if (a == "--trace") {
            if (!value(o.trace)) return std::nullopt;
        } else if (a == "--report") {
            if (!value(o.report)) return std::nullopt;
        } else if (a == "--screenshot") {
            if (!value(o.screenshot)) return std::nullopt;
        } else if (a == "--contact-sheet") {
            if (!value(o.contactSheet)) return std::nullopt;
        } else if (a == "--now") {
            if (!value(o.now)) return std::nullopt;
            engine::LocalDateTime start;
            // Parsed here just to refuse a bad time before anything starts; o.now keeps the text,
            // and the headless runner parses it again to set its clock.
            if (!engine::LocalTime::Parse(o.now, start)) {
                error = "--now takes \"YYYY-MM-DD HH:MM:SS\", not \"" + o.now + "\"";
                return std::nullopt;
            }
        } else if (a == "--scene") {
            if (!value(o.scene)) return std::nullopt;
        } else if (a == "--content") {
            if (!value(o.contentDir)) return std::nullopt;
        } else {
            error = "unknown option \"" + a + "\"";
            return std::nullopt;
        }
    }
    if (o.seconds && o.frames) {
        error = "--seconds and --frames cannot be used together";
        return std::nullopt;
    }
    // Nothing is drawn headless: a screenshot asked for there would silently never be written.
    if (o.headless && !o.screenshot.empty()) {
        error = "--screenshot needs a window; it cannot be used with --headless";
        return std::nullopt;
    }
    if (o.headless && !o.contactSheet.empty()) {
        error = "--contact-sheet needs a window; it cannot be used with --headless";
        return std::nullopt;
    }
    return o;
}

}  // namespace app
