#pragma once
// The analytics client we ship until a vendor client replaces it. The dependency check runs on the
// background worker and finds out whether the event log can be written (the data folder is set and the log
// opens for appending); a setting can force a failure. Events are appended to the data folder's log, one
// JSON line each: {"time", "event", "parameters": [{"name", "type", "value"}...]} in the order given.
// A line that cannot be written is kept (up to a limit) and written before the next one.
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "engine/services/analytics/AnalyticsClient.h"
#include "engine/services/analytics/AnalyticsWorker.h"

namespace engine {

struct AnalyticsStandInSettings {
    std::string logFile = "analytics.jsonl";
    // Set: the dependency check ends with this status whatever it finds.
    std::optional<AnalyticsDependencyStatus> forcedStatus;
    // Lines kept while the log cannot be written; the oldest go first beyond this.
    size_t maxUnsentLines = 1000;

    static constexpr const char* kFile = "config/analytics.json";
    // content/config/analytics.json, optional: {"forceDependencyStatus": "<status name>"}. A bad file is
    // logged (file and field) and the defaults are used.
    static AnalyticsStandInSettings Load();
};

class AnalyticsStandIn final : public IAnalyticsClient {
public:
    explicit AnalyticsStandIn(AnalyticsStandInSettings settings = AnalyticsStandInSettings::Load(),
                              std::unique_ptr<IAnalyticsWorker> worker = MakeAnalyticsWorker());
    ~AnalyticsStandIn() override;

    void CheckDependencies(std::function<void(AnalyticsDependencyStatus)> continuation) override;
    AnalyticsApp DefaultApp() override;
    void LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters = {}) override;
    void OnFrame() override;

    // Tests: blocks until the background work given so far is over.
    void WaitIdle();
    IAnalyticsWorker& worker() { return *_worker; }
    size_t unsentLines() const { return _unsent.size(); }
    void SetForcedStatus(std::optional<AnalyticsDependencyStatus> status);

private:
    AnalyticsDependencyStatus Probe(const std::string& folder) const;
    bool Append(const std::string& lines);

    AnalyticsStandInSettings _settings;
    std::unique_ptr<IAnalyticsWorker> _worker;
    std::mutex _mutex;
    AnalyticsApp _app;
    std::deque<std::string> _unsent;
    bool _warned = false;
};

}  // namespace engine
