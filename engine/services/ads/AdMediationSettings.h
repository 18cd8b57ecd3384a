#pragma once
// Settings of the ad-mediation stand-in and the game's two ad unit identifiers, from content/config/ads.json.
// A vendor SDK reads only the identifiers; the rest shapes how the stand-in behaves.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/assets/JsonFwd.h"

namespace engine {

struct AdMediationSettings {
    // 16 lower-case hexadecimal digits each.
    std::string interstitialAdUnitId = "3f9a61c0d2b84e75";
    std::string rewardedAdUnitId = "b7e2049a1c6d53f8";
    // Chance that a load finds an advert, 0..1.
    double fillRate = 0.9;
    // [min, max] seconds from a load, or from initialising, to its answer.
    std::vector<double> latencySeconds{0.3, 2.0};
    // [min, max] US dollars one impression earns.
    std::vector<double> revenueUsd{0.002, 0.02};
    // Seconds before an interstitial offers its close button; headless, it closes itself then.
    double interstitialSeconds = 5.0;
    // Seconds a rewarded advert must be watched to earn its reward; headless, it closes itself then.
    double rewardedWatchSeconds = 15.0;
    // Seed of the stand-in's own random source (fill and revenue draws).
    uint32_t seed = 1;
    // What impressions are reported under.
    std::string platformName = "zorblings_house_ads";

    template <class R>
    static void Reflect(R& r) {
        r.Field("interstitialAdUnitId", &AdMediationSettings::interstitialAdUnitId);
        r.Field("rewardedAdUnitId", &AdMediationSettings::rewardedAdUnitId);
        r.Field("fillRate", &AdMediationSettings::fillRate);
        r.Field("latencySeconds", &AdMediationSettings::latencySeconds);
        r.Field("revenueUsd", &AdMediationSettings::revenueUsd);
        r.Field("interstitialSeconds", &AdMediationSettings::interstitialSeconds);
        r.Field("rewardedWatchSeconds", &AdMediationSettings::rewardedWatchSeconds);
        r.Field("seed", &AdMediationSettings::seed);
        r.Field("platformName", &AdMediationSettings::platformName);
    }

    static constexpr const char* kFile = "config/ads.json";

    // Reads and checks a settings document; false with *error naming the file and the field.
    static bool Parse(const Json& json, const std::string& fileLabel, AdMediationSettings& out,
                      std::string* error);
    // content/config/ads.json. A missing or bad file is logged as an error and the defaults are used.
    static AdMediationSettings Load();
    static bool IsAdUnitId(const std::string& id);
};

}  // namespace engine
