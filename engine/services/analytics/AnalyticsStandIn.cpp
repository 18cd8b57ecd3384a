/*
 * Writes analytics events as JSON lines to a log in the data folder, and answers the dependency
 * check by trying to open that same log. LogEvent works on the caller's thread: it adds the new
 * line to the backlog and tries to append all of it. CheckDependencies hands its work to the
 * worker, which may be another thread, so the mutex guards the application and the forced status.
 * The backlog has no lock and must stay on the main thread.
 */
#include "engine/services/analytics/AnalyticsStandIn.h"

#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/assets/Resources.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/Files.h"

namespace engine {
namespace {

// The ordered JSON type keeps fields as inserted. A double parameter "level" of 3 becomes
// {"name":"level","type":"double","value":3.0}.
std::string EventLine(const std::string& name, const std::vector<AnalyticsParameter>& parameters) {
    nlohmann::ordered_json line;
    line["time"] = LocalTime::Format(LocalTime::Now());
    line["event"] = name;
    auto list = nlohmann::ordered_json::array();
    for (const AnalyticsParameter& p : parameters) {
        nlohmann::ordered_json entry;
        entry["name"] = p.name;
        if (const auto* s = std::get_if<std::string>(&p.value)) {
            entry["type"] = "string";
            entry["value"] = *s;
        } else {
            entry["type"] = "double";
            entry["value"] = std::get<double>(p.value);
        }
        list.push_back(std::move(entry));
    }
    line["parameters"] = std::move(list);
    // Invalid UTF-8 in a name is replaced rather than thrown: an event never takes the game down.
    return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace

AnalyticsStandInSettings AnalyticsStandInSettings::Load() {
    AnalyticsStandInSettings s;
    std::string error;
    auto path = Resources::ContentPath(kFile, &error);
    std::error_code ec;
    if (!path || !std::filesystem::exists(*path, ec)) return s;  // the file is optional
    auto json = Resources::ReadJson(kFile, &error);
    if (!json) {
        Log::Error(error + " (the analytics settings keep their defaults)");
        return s;
    }
    if (!json->is_object()) {
        Log::Error(std::string(kFile) +
                   ": /: expected an object (the analytics settings keep their defaults)");
        return s;
    }
    // A bad entry is logged and skipped, so one mistake does not discard a valid status elsewhere
    // in the object.
    for (auto it = json->begin(); it != json->end(); ++it) {
        if (it.key() != "forceDependencyStatus") {
            Log::Error(std::string(kFile) + ": /" + it.key() +
                       ": unknown field of analytics settings (fields: forceDependencyStatus)");
            continue;
        }
        AnalyticsDependencyStatus status;
        if (!it->is_string() || !AnalyticsDependencyStatusFromName(it->get<std::string>(), status)) {
            Log::Error(std::string(kFile) +
                       ": /forceDependencyStatus: expected one of available, missing, "
                       "outdated, disabled, no-permission, failed, found " +
                       it->dump());
            continue;
        }
        s.forcedStatus = status;
    }
    return s;
}

AnalyticsStandIn::AnalyticsStandIn(AnalyticsStandInSettings settings,
                                   std::unique_ptr<IAnalyticsWorker> worker)
    : _settings(std::move(settings)), _worker(std::move(worker)) {}

// Jobs capture this, so they must finish while the members exist. The worker's own destructor
// would be too late: _app and _mutex are declared after _worker and are destroyed before it.
AnalyticsStandIn::~AnalyticsStandIn() {
    WaitIdle();
}

// Applies to checks started from now on; a check already handed to the worker carries its own
// copy.
void AnalyticsStandIn::SetForcedStatus(std::optional<AnalyticsDependencyStatus> status) {
    std::lock_guard<std::mutex> lock(_mutex);
    _settings.forcedStatus = status;
}

AnalyticsDependencyStatus AnalyticsStandIn::Probe(const std::string& folder) const {
    if (folder.empty()) return AnalyticsDependencyStatus::Missing;
    std::string why;
    // Appending an empty string tries the open without adding a line. Any failure is reported as
    // NoPermission, whatever the reason was.
    bool writable =
        Files::AppendNoFollow((std::filesystem::path(folder) / _settings.logFile).string(), "", &why);
    return writable ? AnalyticsDependencyStatus::Available : AnalyticsDependencyStatus::NoPermission;
}

void AnalyticsStandIn::CheckDependencies(std::function<void(AnalyticsDependencyStatus)> continuation) {
    Analytics::AttachToScene();
    std::optional<AnalyticsDependencyStatus> forced;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        forced = _settings.forcedStatus;
    }
    // The folder is read here, on the main thread; the worker only touches the file system.
    _worker->Run([this, forced, folder = DataFolder::Path(), continuation = std::move(continuation)] {
        // A forced status skips the probe entirely, so the log is not touched.
        AnalyticsDependencyStatus status = forced ? *forced : Probe(folder);
        // The application is set before the continuation runs, so the continuation can already
        // fetch it. The lock ends with this block, because DefaultApp takes the same non-recursive
        // mutex and would otherwise deadlock.
        if (status == AnalyticsDependencyStatus::Available) {
            std::lock_guard<std::mutex> lock(_mutex);
            _app = AnalyticsApp{1, "zorblings"};
        }
        if (continuation) continuation(status);
    });
}

AnalyticsApp AnalyticsStandIn::DefaultApp() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _app;
}

bool AnalyticsStandIn::Append(const std::string& lines) {
    const std::string& folder = DataFolder::Path();
    if (folder.empty()) return false;
    // Never through a link: a log linked to a file outside the data folder is not written.
    std::string why;
    return Files::AppendNoFollow((std::filesystem::path(folder) / _settings.logFile).string(), lines, &why);
}

void AnalyticsStandIn::LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) {
    // The new line joins the end of the backlog before the limit is applied, so the oldest go
    // first: with a limit of 1000, the 1001st unwritten event pushes out the first.
    _unsent.push_back(EventLine(name, parameters));
    while (_unsent.size() > _settings.maxUnsentLines) _unsent.pop_front();
    std::string lines;
    for (const std::string& l : _unsent) lines += l;
    // The backlog is emptied only after a successful write. Clearing the flag lets a later failure
    // warn again, while one long failure warns just once.
    if (Append(lines)) {
        _unsent.clear();
        _warned = false;
        return;
    }
    if (!_warned) {
        _warned = true;
        Log::Warning("Cannot write the analytics log \"" + _settings.logFile +
                     "\" in the data folder; events are kept until it can be written");
    }
}

void AnalyticsStandIn::OnFrame() {
    // With the main-loop worker, this is where a dependency check actually runs.
    _worker->RunPending();
}

void AnalyticsStandIn::WaitIdle() {
    _worker->WaitIdle();
}

}  // namespace engine
