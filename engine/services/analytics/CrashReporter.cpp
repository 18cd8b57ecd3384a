/*
 * Turns an uncaught exception into a JSON file just before the process ends. Switching reporting
 * on swaps in a terminate handler and remembers the one it replaced; when called, that handler
 * names the exception, gathers the stack and recent log lines, has the report written, then passes
 * on to the remembered handler or aborts. This state belongs to the process rather than to a
 * reporter object: a mutex guards the switching, and an atomic flag lets queries skip the lock.
 */
#include "engine/services/analytics/CrashReporter.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <typeinfo>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/ServiceSlot.h"
#include "engine/platform/DataFolder.h"

#if __has_include(<execinfo.h>)
#include <execinfo.h>
#define ZORB_HAS_BACKTRACE 1
#endif
#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#define ZORB_HAS_DEMANGLE 1
#endif

namespace engine {
namespace {

// Held while switching, so the flag and the remembered handler change together.
std::mutex g_handlerMutex;
std::atomic<bool> g_reporting{false};
std::terminate_handler g_previous = nullptr;

// Falls back to the raw type name when demangling fails or cxxabi.h is missing.
std::string Demangle(const char* name) {
#if ZORB_HAS_DEMANGLE
    int status = 0;
    // The demangler allocates its result with malloc, hence std::free as the deleter.
    std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                               std::free);
    if (status == 0 && out) return out.get();
#endif
    return name;
}

std::vector<std::string> Stack() {
    std::vector<std::string> frames;
#if ZORB_HAS_BACKTRACE
    void* addresses[64];
    int n = backtrace(addresses, 64);
    if (char** symbols = backtrace_symbols(addresses, n)) {
        for (int i = 0; i < n; ++i) frames.emplace_back(symbols[i]);
        // backtrace_symbols returns one block for the whole array, so the strings are copied out
        // and a single free suffices.
        std::free(symbols);
    }
#endif
    return frames;
}

[[noreturn]] void OnTerminate() {
    std::string type = "none", message = "the process was terminated without an exception";
    // Null when std::terminate was reached without a current exception; the defaults above then go
    // into the report.
    if (std::exception_ptr e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            type = Demangle(typeid(ex).name());
            message = ex.what();
        } catch (...) {
            type = "unknown";
            message = "an exception that is not a std::exception";
        }
    }
    std::string file =
        CrashReporterStandIn::WriteReport(DataFolder::Path(), type, message, Stack(), Log::RecentLines());
    if (!file.empty()) std::fprintf(stderr, "[error] Crash report written to %s\n", file.c_str());
    std::terminate_handler previous = g_previous;
    // A previous handler that returns falls through to abort, and the comparison keeps this one
    // from calling itself.
    if (previous && previous != OnTerminate) previous();
    std::abort();
}

ServiceSlot<ICrashReporter, CrashReporterStandIn>& Slot() {
    // A new process has not switched reporting on yet. The reporter itself stays: a check still
    // running on a worker may hold it.
    static ServiceSlot<ICrashReporter, CrashReporterStandIn> slot(
        "CrashReporter", [](std::unique_ptr<CrashReporterStandIn>& s) {
            if (s) s->SetReportUncaughtExceptions(false);
        });
    return slot;
}

}  // namespace

ICrashReporter& CrashReporter::Get() {
    return Slot().Get();
}

void CrashReporter::Set(ICrashReporter* reporter) {
    Slot().Install(reporter);
}

CrashReporterStandIn::~CrashReporterStandIn() {
    SetReportUncaughtExceptions(false);
}

void CrashReporterStandIn::SetReportUncaughtExceptions(bool report) {
    std::lock_guard<std::mutex> lock(g_handlerMutex);
    // Without this check a second switch-on would remember OnTerminate as its own predecessor.
    if (report == g_reporting.load()) return;
    if (report) {
        g_previous = std::set_terminate(OnTerminate);
    } else {
        std::set_terminate(g_previous);
        g_previous = nullptr;
    }
    g_reporting = report;
}

bool CrashReporterStandIn::reportsUncaughtExceptions() const {
    return g_reporting.load();
}

std::string CrashReporterStandIn::WriteReport(const std::string& folder, const std::string& exceptionType,
                                              const std::string& message,
                                              const std::vector<std::string>& stack,
                                              const std::vector<std::string>& logLines) {
    if (folder.empty()) {
        std::fprintf(stderr, "[error] No data folder: the crash report (%s) is not written\n",
                     message.c_str());
        return "";
    }
    LocalDateTime now = LocalTime::Now();
    char stamp[32];
    // The time part of 9:05:07 is 090507; the pid added below keeps apart two processes that crash
    // in the same second.
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", now.year, now.month, now.day, now.hour,
                  now.minute, now.second);
    std::string path = (std::filesystem::path(folder) /
                        ("crash-" + std::string(stamp) + "-" + std::to_string(::getpid()) + ".json"))
                           .string();
    nlohmann::ordered_json report;
    report["time"] = LocalTime::Format(now);
    report["exception"] = exceptionType;
    report["message"] = message;
    report["stack"] = stack;
    report["log"] = logLines;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // Invalid UTF-8 in a message or log line is replaced; the default handling would throw, here
    // in the middle of the terminate handler.
    out << report.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    out.close();
    // Tested after close, because a failed write may show only when the buffer is flushed.
    if (!out) {
        std::fprintf(stderr, "[error] Could not write the crash report %s\n", path.c_str());
        return "";
    }
    return path;
}

}  // namespace engine
