/*
 * Reads the advert settings and refuses a document with any value out of range. Parse fills a
 * local object and runs the checks in order; the first failure throws through the load context,
 * and Parse turns that into false and a message. Load adds the file reading and logging around it,
 * and falls back to the defaults.
 */
#include "engine/services/ads/AdMediationSettings.h"

#include <cmath>
#include <cstdio>

#include "engine/assets/Resources.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessState.h"

namespace engine {
namespace {

// Six significant digits without trailing zeros, so messages show 0.002 rather than 0.002000.
std::string Number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// The size check has to throw before the elements are read, or a short list would be indexed past
// its end. Equal ends are allowed and give a fixed value.
void CheckRange(const std::vector<double>& range, const char* field, double upper, LoadContext& ctx) {
    std::string path = std::string("/") + field;
    if (range.size() != 2)
        ctx.Fail(path, "expected [min, max], found " + std::to_string(range.size()) + " numbers");
    // Written as a negated comparison so that NaN fails too. A negative max gets past this test
    // but is caught below, being less than min.
    if (!(range[0] >= 0.0) || !std::isfinite(range[1]) || range[1] > upper)
        ctx.Fail(path, "expected numbers from 0 to " + Number(upper) + ", found [" + Number(range[0]) + ", " +
                           Number(range[1]) + "]");
    if (range[0] > range[1])
        ctx.Fail(path, "min " + Number(range[0]) + " is greater than max " + Number(range[1]));
}

// Zero is refused and 3600 accepted; the negated test also catches NaN.
void CheckSeconds(double v, const char* field, LoadContext& ctx) {
    if (!(v > 0.0) || !std::isfinite(v) || v > 3600.0)
        ctx.Fail(std::string("/") + field, "expected seconds above 0 and at most 3600, found " + Number(v));
}

}  // namespace

// Upper-case digits are refused, so an identifier has just one spelling.
bool AdMediationSettings::IsAdUnitId(const std::string& id) {
    if (id.size() != 16) return false;
    for (char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

bool AdMediationSettings::Parse(const Json& json, const std::string& fileLabel, AdMediationSettings& out,
                                std::string* error) {
    AdMediationSettings s;
    LoadContext ctx;
    ctx.file = fileLabel;
    try {
        LoadFields(json, s, ctx, "", "ad settings");
        for (auto [field, id] : {std::pair{"interstitialAdUnitId", &s.interstitialAdUnitId},
                                 std::pair{"rewardedAdUnitId", &s.rewardedAdUnitId}})
            if (!IsAdUnitId(*id))
                ctx.Fail(std::string("/") + field,
                         "expected 16 lower-case hexadecimal digits, found \"" + *id + "\"");
        if (s.interstitialAdUnitId == s.rewardedAdUnitId)
            ctx.Fail("/rewardedAdUnitId", "the two ad units need different identifiers");
        if (!(s.fillRate >= 0.0 && s.fillRate <= 1.0))
            ctx.Fail("/fillRate", "expected a number from 0 to 1, found " + Number(s.fillRate));
        CheckRange(s.latencySeconds, "latencySeconds", 60.0, ctx);
        CheckRange(s.revenueUsd, "revenueUsd", 1000.0, ctx);
        CheckSeconds(s.interstitialSeconds, "interstitialSeconds", ctx);
        CheckSeconds(s.rewardedWatchSeconds, "rewardedWatchSeconds", ctx);
        if (s.platformName.empty()) ctx.Fail("/platformName", "expected a name, found an empty string");
    } catch (const ContentError& e) {
        if (error) *error = e.what();
        return false;
    }
    // Reached only when every check has passed, so on failure the caller's object is left
    // untouched.
    out = std::move(s);
    return true;
}

AdMediationSettings AdMediationSettings::Load() {
    // The game and the stand-in both read the file; the same fault is reported once per process.
    static ProcessStatic<std::string> reported{std::string(), "AdMediationSettings.reported"};
    AdMediationSettings s;
    std::string error;
    auto json = Resources::ReadJson(kFile, &error);
    // A failed Parse has not written to s, so the return at the end still hands back the defaults.
    if (json && Parse(*json, kFile, s, &error)) return s;
    // Only the latest message is remembered, so a different fault is still logged.
    if (*reported != error) {
        *reported = error;
        Log::Error(error + " (the advert settings keep their defaults)");
    }
    return s;
}

}  // namespace engine
