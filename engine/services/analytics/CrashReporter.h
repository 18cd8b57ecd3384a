#pragma once
// The crash reporter that comes with the analytics client. Once told to report uncaught exceptions, an
// exception that would end the process first leaves a report in the data folder. The shipped
// implementation is CrashReporterStandIn; a vendor reporter goes behind the same interface.
#include <string>
#include <vector>

namespace engine {

class ICrashReporter {
public:
    virtual ~ICrashReporter() = default;
    // Safe from any thread (the analytics check switches it on from its worker).
    virtual void SetReportUncaughtExceptions(bool report) = 0;
    virtual bool reportsUncaughtExceptions() const = 0;
};

class CrashReporter {
public:
    static ICrashReporter& Get();
    // nullptr = back to the shipped stand-in. The caller keeps ownership.
    static void Set(ICrashReporter* reporter);
};

// Writes crash-<YYYYMMDD-HHMMSS>-<pid>.json into the data folder when an uncaught exception ends the
// process: {"time", "exception", "message", "stack": [...], "log": [the last log lines]}. Switching it on
// installs a terminate handler; switching it off puts the previous one back.
class CrashReporterStandIn final : public ICrashReporter {
public:
    CrashReporterStandIn() = default;
    ~CrashReporterStandIn() override;
    void SetReportUncaughtExceptions(bool report) override;
    bool reportsUncaughtExceptions() const override;

    // The report file itself; "" when it could not be written (no folder, a failed write).
    static std::string WriteReport(const std::string& folder, const std::string& exceptionType,
                                   const std::string& message, const std::vector<std::string>& stack,
                                   const std::vector<std::string>& logLines);
};

}  // namespace engine
