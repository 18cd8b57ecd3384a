#include "game/economy/BigNum.h"

#include <cmath>
#include <cstdio>

namespace game {

const std::array<const char*, 31> BigNum::myNum = {
    "",   "K",  "M",  "B",  "T",  "aa", "bb", "cc", "dd", "ee", "ff", "gg", "hh", "ii", "jj", "kk",
    "ll", "mm", "nn", "oo", "pp", "qq", "rr", "ss", "tt", "uu", "vv", "ww", "xx", "yy", "zz"};

namespace {

// Whole number, midpoints away from zero (as the shop's labels always have).
std::string Whole(double v) {
    double r = std::round(v);
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.0f", r);
    return buf;
}

// v is amount / 1000^k. The hundredths come from the amount itself in one division by a power of ten,
// so a decimal midpoint stays one (2675 -> 2.675K -> 2.68K, 1015 -> 1.02K) and goes away from zero;
// v * 100 would first round 2.675 and 1.015 to nearby binary values, one up and one down.
std::string TwoDecimals(double amount, size_t k, double v) {
    char buf[400];
    if (std::fabs(v) >= 1e15) {  // only past the suffix table; too large for whole hundredths
        std::snprintf(buf, sizeof buf, "%.2f", v);
        return buf;
    }
    long long hundredths = std::llround(amount / std::pow(10.0, 3.0 * static_cast<double>(k) - 2.0));
    std::snprintf(buf, sizeof buf, "%lld.%02lld", hundredths / 100, hundredths % 100);
    return buf;
}

}  // namespace

std::string BigNum::Present(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "∞" : "-∞";
    if (value >= 1000.0) {
        const double amount = value;
        size_t k = 0;
        // Past the table the last suffix takes more digits instead of reading beyond it.
        while (value >= 1000.0 && k < myNum.size() - 1) {
            value /= 1000.0;
            ++k;
        }
        if (value - std::trunc(value) < 0.01) return Whole(value) + myNum[k];
        return TwoDecimals(amount, k, value) + myNum[k];
    }
    if (value == 0.0) return "0";
    std::string whole = Whole(value);
    // "####": only the digits needed, so an amount that rounds to zero shows nothing.
    if (whole == "0" || whole == "-0") return "";
    return whole;
}

}  // namespace game
