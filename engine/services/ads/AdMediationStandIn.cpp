/*
 * Simulates an ad service in memory: each ad unit has a small state machine, and everything
 * listeners hear about goes through a queue of timed closures. Load and Show change a unit's state
 * or refuse, then queue the answer. OnFrame moves things along: it updates the advert on screen,
 * raises what has come due, then refreshes the debugger's text. Initialize must have been answered
 * before a Load can be filled, and a unit must be loaded before Show accepts it. Units are kept
 * per kind and identifier, but they share one screen, one queue and one random sequence.
 */
#include "engine/services/ads/AdMediationStandIn.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Application.h"
#include "engine/scene/Scene.h"
#include "engine/services/ads/AdMediationOverlay.h"

namespace engine {
namespace {

constexpr const char* kNetworkName = "HouseAds";

// Four decimals, because one advert may earn a fraction of a cent: 0.0125 stays "0.0125", where
// two decimals would show 0.01.
std::string Dollars(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    return buf;
}

}  // namespace

const char* AdMediationStandIn::UnitStateName(UnitState state) {
    switch (state) {
        case UnitState::NotLoaded:
            return "not loaded";
        case UnitState::Loading:
            return "loading";
        case UnitState::Loaded:
            return "loaded";
        case UnitState::Failed:
            return "failed";
        case UnitState::Showing:
            return "showing";
    }
    return "?";
}

// The seed is read from the member, since the parameter has already been moved from. This relies
// on _settings being declared before _random.
AdMediationStandIn::AdMediationStandIn(AdMediationSettings settings)
    : _settings(std::move(settings)), _random(_settings.seed) {
    // The game's own units are listed by the debugger before they are first asked for.
    UnitFor(AdKind::Interstitial, _settings.interstitialAdUnitId);
    UnitFor(AdKind::Rewarded, _settings.rewardedAdUnitId);
}

// Defined here because the header only forward-declares the overlay and debugger, and unique_ptr
// needs the complete types to delete them.
AdMediationStandIn::~AdMediationStandIn() = default;

double AdMediationStandIn::Now() const {
    return Time::realtimeAsDouble();
}

// Maps one draw linearly onto the configured range: with 0.5 to 1.5 seconds, a draw of 0.25 gives
// 0.75. Each call uses up a number of the seeded sequence, so an extra call shifts all later
// outcomes.
double AdMediationStandIn::Latency() {
    return _settings.latencySeconds[0] +
           (_settings.latencySeconds[1] - _settings.latencySeconds[0]) * static_cast<double>(_random.Value());
}

// The running order number breaks ties between entries with the same due time, so they are raised
// in the order they were queued.
void AdMediationStandIn::Queue(double delay, std::function<void()> raise) {
    _queue.push_back({Now() + delay, _nextOrder++, std::move(raise)});
}

// Creates the unit on first use and otherwise returns the existing one untouched. Map nodes do not
// move, so the reference stays valid when other units are added.
AdMediationStandIn::Unit& AdMediationStandIn::UnitFor(AdKind kind, const std::string& adUnitId) {
    auto [it, added] = _units.try_emplace({kind, adUnitId});
    if (added) {
        it->second.status.kind = kind;
        it->second.status.adUnitId = adUnitId;
    }
    return it->second;
}

// Lookup that never adds a unit, so merely asking about an identifier does not make it appear in
// the debugger's list.
const AdMediationStandIn::Unit* AdMediationStandIn::FindUnit(AdKind kind, const std::string& adUnitId) const {
    auto it = _units.find({kind, adUnitId});
    return it == _units.end() ? nullptr : &it->second;
}

// Affects only loads started afterwards; a load already under way drew its outcome when it was
// asked for.
void AdMediationStandIn::SetFillRate(double fillRate) {
    _settings.fillRate = std::clamp(fillRate, 0.0, 1.0);
}

void AdMediationStandIn::Initialize() {
    AdMediation::AttachToScene();
    if (_init == Init::Pending) return;  // one answer is on its way
    AdServiceConfiguration config{true, "ZZ"};
    // A repeated call after success is answered again, without a latency and without using up a
    // random number.
    if (_init == Init::Done) {
        Queue(0.0, [this, config] { initialized.Raise(config); });
        return;
    }
    _init = Init::Pending;
    Queue(Latency(), [this, config] {
        // Set before the event is raised, so a listener can call Load straight from its handler.
        _init = Init::Done;
        initialized.Raise(config);
    });
}

void AdMediationStandIn::Load(AdKind kind, const std::string& adUnitId) {
    AdMediation::AttachToScene();
    AdKindEvents& events = Events(kind);
    auto fail = [&](int code, std::string message, double delay) {
        AdInfo info;
        info.adUnitIdentifier = adUnitId;
        info.kind = kind;
        Queue(delay, [&events, adUnitId, info, error = AdError{code, std::move(message)}] {
            events.loadFailed.Raise(adUnitId, info, error);
        });
    };
    // Checked before UnitFor, so a malformed identifier never becomes a unit.
    if (!AdMediationSettings::IsAdUnitId(adUnitId)) {
        fail(kInvalidAdUnit, "\"" + adUnitId + "\" is not an ad unit identifier", 0.0);
        return;
    }
    Unit& unit = UnitFor(kind, adUnitId);
    if (_init != Init::Done) {
        unit.status.lastError = "the service is not initialised";
        fail(kNotInitialized, unit.status.lastError, 0.0);
        return;
    }
    if (unit.status.state == UnitState::Loading) return;  // its answer is on its way
    // The advert already held is announced again instead of being replaced, so its revenue and
    // creative stay the same.
    if (unit.status.state == UnitState::Loaded) {
        Queue(0.0, [&events, adUnitId, info = unit.info] { events.loaded.Raise(adUnitId, info); });
        return;
    }
    // Counts only loads that reach the draw; calls refused above, or answered from a load under
    // way or finished, leave it alone.
    ++unit.status.attempts;
    unit.status.state = UnitState::Loading;
    // Every load draws the same three numbers whatever the outcome, so a seed gives one sequence.
    double latency = Latency();
    // The comparison is strict: at a fill rate of 0.25 a draw of 0.2 is filled and a draw of 0.25
    // is not.
    bool filled = _random.Value() < _settings.fillRate;
    double revenue = _settings.revenueUsd[0] + (_settings.revenueUsd[1] - _settings.revenueUsd[0]) *
                                                   static_cast<double>(_random.Value());
    Queue(latency, [this, kind, adUnitId, filled, revenue] {
        Unit& u = UnitFor(kind, adUnitId);
        if (u.status.state != UnitState::Loading) return;
        AdKindEvents& ev = Events(kind);
        if (!filled) {
            u.status.state = UnitState::Failed;
            u.status.lastError = "No fill";
            AdInfo info;
            info.adUnitIdentifier = adUnitId;
            info.kind = kind;
            ev.loadFailed.Raise(adUnitId, info, AdError{kNoFill, "No fill"});
            return;
        }
        u.status.state = UnitState::Loaded;
        u.info = AdInfo{};
        u.info.adUnitIdentifier = adUnitId;
        u.info.kind = kind;
        u.info.networkName = kNetworkName;
        u.info.networkPlacement =
            std::string(kind == AdKind::Interstitial ? "house-interstitial" : "house-rewarded");
        // The counter goes up per filled load, not per showing, and is shared by both kinds: the
        // first filled load is "house-1", the next "house-2" whichever unit it is for.
        u.info.creativeIdentifier = "house-" + std::to_string(++_impressions);
        u.info.revenue = revenue;
        ev.loaded.Raise(adUnitId, u.info);
    });
}

bool AdMediationStandIn::IsReady(AdKind kind, const std::string& adUnitId) const {
    const Unit* unit = FindUnit(kind, adUnitId);
    return unit && unit->status.state == UnitState::Loaded;
}

void AdMediationStandIn::Show(AdKind kind, const std::string& adUnitId, const std::string& placement,
                              const std::string&) {
    AdMediation::AttachToScene();
    AdKindEvents& events = Events(kind);
    // The failure event needs an info even for an unknown unit, so an empty one is completed with
    // the identifier and kind. The unit itself is not created for that.
    const Unit* found = FindUnit(kind, adUnitId);
    AdInfo info = found ? found->info : AdInfo{};
    info.adUnitIdentifier = adUnitId;
    info.kind = kind;
    auto fail = [&](int code, std::string message) {
        if (found) UnitFor(kind, adUnitId).status.lastError = message;
        Queue(0.0, [&events, adUnitId, info, error = AdError{code, std::move(message)}] {
            events.displayFailed.Raise(adUnitId, info, error);
        });
    };
    // Tested before readiness, so while an advert is up this is the answer for any unit, loaded or
    // not.
    if (_showing) return fail(kAlreadyShowing, "another advert is on screen");
    if (!found || found->status.state != UnitState::Loaded) return fail(kNotReady, "no advert is loaded");

    Unit& unit = UnitFor(kind, adUnitId);
    unit.status.state = UnitState::Showing;
    info.placement = placement;
    // A bare emplace() fails under clang: Showing counts as not default-constructible inside its outer class.
    _showing.emplace(Showing{});
    _showing->kind = kind;
    _showing->adUnitId = adUnitId;
    // A copy, so the closing event still describes this advert if the unit is loaded again while
    // it is on screen.
    _showing->info = info;
    _showing->startedAt = Now();
    // Without an active scene there is no overlay, but the advert still counts as showing and its
    // time still runs.
    if (Scene* scene = Scene::Active())
        _showing->overlay = std::make_unique<AdMediationOverlay>(*scene, kind, [this] { CloseAdvert(); });
    // Gives the overlay its countdown and close state at once instead of leaving them to the next
    // frame.
    UpdateShowing(Now());
    // One entry raises both events, so nothing else from the queue can come between them.
    Queue(0.0, [&events, adUnitId, info] {
        events.displayed.Raise(adUnitId, info);
        events.revenuePaid.Raise(adUnitId, info);
    });
}

std::optional<AdKind> AdMediationStandIn::showingKind() const {
    if (!_showing) return std::nullopt;
    return _showing->kind;
}

const AdMediationOverlay* AdMediationStandIn::overlay() const {
    return _showing ? _showing->overlay.get() : nullptr;
}

void AdMediationStandIn::CloseAdvert() {
    if (!_showing) return;
    // Moved out first so that _showing can be emptied while the overlay lives on until the end of
    // this function. The reset is needed because a moved-from optional still holds a value.
    Showing ended = std::move(*_showing);
    _showing.reset();
    Unit& unit = UnitFor(ended.kind, ended.adUnitId);
    // A Load made during the showing has already set the unit to Loading; resetting that would
    // lose the load.
    if (unit.status.state == UnitState::Showing) unit.status.state = UnitState::NotLoaded;
    AdKindEvents& events = Events(ended.kind);
    Queue(0.0, [&events, id = ended.adUnitId, info = ended.info] { events.hidden.Raise(id, info); });
    // The overlay goes with `ended`; a close button press is finished before its object is destroyed
    // (destruction waits for the end of the frame).
}

void AdMediationStandIn::UpdateShowing(double now) {
    if (!_showing) return;
    Showing& s = *_showing;
    if (s.overlay && !s.overlay->alive()) {
        // The scene it was shown in is gone, and with it whoever was waiting for it: nothing to report.
        UnitFor(s.kind, s.adUnitId).status.state = UnitState::NotLoaded;
        _showing.reset();
        return;
    }
    double elapsed = now - s.startedAt;
    bool isRewarded = s.kind == AdKind::Rewarded;
    double length = isRewarded ? _settings.rewardedWatchSeconds : _settings.interstitialSeconds;
    // The flag makes the grant happen once, although this test holds on every later frame. The
    // reward is queued before any close from this function or a later one, so it is raised before
    // the hidden event.
    if (isRewarded && !s.rewardGranted && elapsed >= length) {
        s.rewardGranted = true;
        Queue(0.0, [this, id = s.adUnitId, info = s.info] {
            rewarded.receivedReward.Raise(id, AdReward{"reward", 1}, info);
        });
    }
    // A rewarded advert may be closed at any time (and earns nothing then); an interstitial once it has run.
    bool closable = isRewarded || elapsed >= length;
    // Rounded up so the countdown reaches 0 only when the time is over: for a length of 5, 1.2
    // seconds in shows 4 and 4.9 shows 1. The lower bound covers an advert left open past its
    // length.
    int left = std::max(0, static_cast<int>(std::ceil(length - elapsed)));
    if (s.overlay) {
        if (isRewarded && s.rewardGranted) {
            s.overlay->SetRewardEarned();
        } else {
            s.overlay->SetSecondsLeft(left);
        }
        if (closable != s.closable) s.overlay->SetClosable(closable);
    }
    s.closable = closable;
    // Must stay last: CloseAdvert empties _showing, and s refers into it.
    if (Application::isUnattended() && elapsed >= length) CloseAdvert();
}

void AdMediationStandIn::DeliverDue(double now) {
    if (_queue.empty()) return;
    // Due entries are taken out of the queue before any is raised, because a listener may call
    // Queue, and growing the vector would invalidate the iterators.
    std::vector<Pending> due;
    for (auto it = _queue.begin(); it != _queue.end();) {
        if (it->due <= now) {
            due.push_back(std::move(*it));
            it = _queue.erase(it);
        } else {
            ++it;
        }
    }
    // Latencies differ, so queue order is not due order. At time 1.5, entries due at 1.2 and 1.0
    // are raised as 1.0 then 1.2, and one due at 2.0 stays queued.
    std::stable_sort(due.begin(), due.end(), [](const Pending& a, const Pending& b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    // Whatever a listener asks for now is queued and answered in a later frame.
    for (auto& p : due) p.raise();
}

void AdMediationStandIn::ShowMediationDebugger() {
    AdMediation::AttachToScene();
    if (IsDebuggerOpen()) return;
    Scene* scene = Scene::Active();
    if (!scene) {
        Log::Warning("The mediation debugger needs a running scene");
        return;
    }
    _debugger = std::make_unique<AdMediationDebugger>(*scene, [this] { CloseDebugger(); });
    // Fills in the text at once. It is a complete frame step, so events that are due may be raised
    // inside this call.
    OnFrame();
}

bool AdMediationStandIn::IsDebuggerOpen() const {
    return _debugger && _debugger->alive();
}

void AdMediationStandIn::CloseDebugger() {
    _debugger.reset();
}

// The map yields units by kind, then identifier; the stable sort moves the two configured units to
// the front and keeps that order for the rest.
std::vector<AdMediationStandIn::UnitStatus> AdMediationStandIn::Units() const {
    std::vector<UnitStatus> out;
    for (auto& [key, unit] : _units) out.push_back(unit.status);
    auto rank = [&](const UnitStatus& u) {
        if (u.kind == AdKind::Interstitial && u.adUnitId == _settings.interstitialAdUnitId) return 0;
        if (u.kind == AdKind::Rewarded && u.adUnitId == _settings.rewardedAdUnitId) return 1;
        return 2;
    };
    std::stable_sort(out.begin(), out.end(),
                     [&](const UnitStatus& a, const UnitStatus& b) { return rank(a) < rank(b); });
    return out;
}

void AdMediationStandIn::OnFrame() {
    double now = Now();
    UpdateShowing(now);
    DeliverDue(now);
    // Done after delivery, since a listener may just have closed the debugger, and the object may
    // also have ended with its scene.
    if (_debugger && !_debugger->alive()) _debugger.reset();
    if (_debugger) {
        std::vector<std::string> lines;
        for (const UnitStatus& u : Units()) {
            std::string line = std::string(AdKindName(u.kind)) + "  " + u.adUnitId + "  " +
                               UnitStateName(u.state) + "  attempts " + std::to_string(u.attempts);
            // A later success does not clear lastError, so a loaded unit can still show its
            // previous failure.
            if (!u.lastError.empty()) line += "  last error: " + u.lastError;
            if (const Unit* unit = FindUnit(u.kind, u.adUnitId); unit && u.state == UnitState::Loaded)
                line += "  $" + Dollars(unit->info.revenue);
            lines.push_back(std::move(line));
        }
        // Rounded rather than cut off: 0.29 * 100 falls just below 29 in floating point and would
        // otherwise print as 28%.
        _debugger->SetLines(_settings.platformName +
                                (IsInitialized() ? "  initialised" : "  not initialised") + "  fill rate " +
                                std::to_string(static_cast<int>(std::lround(_settings.fillRate * 100))) + "%",
                            lines);
    }
}

}  // namespace engine
