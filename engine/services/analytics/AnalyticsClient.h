#pragma once
// The analytics service the game talks to: a dependency check at start-up, then named events with
// parameters. The shipped implementation is the stand-in (AnalyticsStandIn.h); a vendor client goes behind
// the same interface.
#include <functional>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

namespace engine {

enum class AnalyticsDependencyStatus { Available, Missing, Outdated, Disabled, NoPermission, Failed };

// "available", "missing", "outdated", "disabled", "no-permission", "failed".
const char* AnalyticsDependencyStatusName(AnalyticsDependencyStatus status);
// False for an unknown name.
bool AnalyticsDependencyStatusFromName(const std::string& name, AnalyticsDependencyStatus& out);

struct AnalyticsParameter {
    std::string name;
    std::variant<std::string, double> value;

    static AnalyticsParameter String(std::string name, std::string value) {
        return {std::move(name), std::move(value)};
    }
    static AnalyticsParameter Double(std::string name, double value) { return {std::move(name), value}; }
};

// The client's application instance; empty until the client has one.
struct AnalyticsApp {
    int id = 0;
    std::string name;
    explicit operator bool() const { return id != 0; }
};

// Holds the application for whoever asked for it; the dependency check's continuation fills it from its
// worker while the main thread may read it, so it is shared and locked.
class AnalyticsAppSlot {
public:
    void Set(const AnalyticsApp& app) {
        std::lock_guard<std::mutex> lock(_mutex);
        _app = app;
    }
    AnalyticsApp Get() const {
        std::lock_guard<std::mutex> lock(_mutex);
        return _app;
    }

private:
    mutable std::mutex _mutex;
    AnalyticsApp _app;
};

class IAnalyticsClient {
public:
    virtual ~IAnalyticsClient() = default;
    // Checks, and where it can repairs, what the client needs. `continuation` runs once when the check is
    // over, possibly on a worker thread: it may log and use this client and the crash reporter, nothing else.
    virtual void CheckDependencies(std::function<void(AnalyticsDependencyStatus)> continuation) = 0;
    // Safe from any thread.
    virtual AnalyticsApp DefaultApp() = 0;
    // Main thread. Delivery, batching and retries are the client's business.
    virtual void LogEvent(const std::string& name,
                          const std::vector<AnalyticsParameter>& parameters = {}) = 0;
    // Called by the engine once per frame on the main thread.
    virtual void OnFrame() {}
};

class Analytics {
public:
    // The installed client; the stand-in unless another was installed.
    static IAnalyticsClient& Client();
    // nullptr = back to the shipped stand-in. The caller keeps ownership.
    static void SetClient(IAnalyticsClient* client);
    // Makes sure the active scene calls OnFrame of the installed client every frame.
    static void AttachToScene();
};

}  // namespace engine
