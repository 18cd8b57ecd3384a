/*
 * Keeps one process-wide log state behind a mutex and passes messages through it: Write records a
 * message, prints it to stderr if the console settings allow, then hands it to the sinks. The
 * shortcuts for the three levels all end in Write. LogCapture is itself a sink, registered for as
 * long as it lives, and can also hold back the console.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <deque>
#include <mutex>

namespace engine {
namespace {

struct LogState {
    std::mutex mutex;
    std::vector<std::pair<int, Log::Sink>> sinks;
    int nextToken = 1;
    bool console = true;
    // A count and not a flag, so captures may overlap: the console comes back when the last
    // silencing one ends, and the setting in console is left alone.
    int consoleSilencers = 0;
    LogLevel consoleMin = LogLevel::Info;
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
    std::deque<std::string> recent;
};

// Built on first use, so code that logs while other statics are still being set up finds it ready.
LogState& State() {
    static LogState state;
    return state;
}

constexpr size_t kRecentLines = 64;
// Applies to errors and warnings separately. Later ones still reach the console and the sinks but
// are not stored, so WarningCount and ErrorCount stop at 1000.
constexpr size_t kKeptMessages = 1000;

}  // namespace

const char* LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "?";
}

void Log::Info(std::string_view text) {
    Write(LogLevel::Info, text);
}
void Log::Warning(std::string_view text) {
    Write(LogLevel::Warning, text);
}
void Log::Error(std::string_view text) {
    Write(LogLevel::Error, text);
}

void Log::Write(LogLevel level, std::string_view text) {
    auto& s = State();
    std::string message(text);
    std::vector<std::pair<int, Sink>> sinks;
    {
        // Logging may come from a worker thread (the analytics check); the sinks are copied so a sink
        // that logs or unregisters does not deadlock.
        std::lock_guard<std::mutex> lock(s.mutex);
        if (level == LogLevel::Error && s.errors.size() < kKeptMessages) s.errors.push_back(message);
        if (level == LogLevel::Warning && s.warnings.size() < kKeptMessages) s.warnings.push_back(message);
        s.recent.push_back(std::string(LogLevelName(level)) + ": " + message);
        // The 65th line pushes out the oldest.
        if (s.recent.size() > kRecentLines) s.recent.pop_front();
        // Relies on LogLevel being declared from least to most severe. The minimum limits stderr
        // only; sinks and stored messages ignore it.
        if (s.console && s.consoleSilencers == 0 && level >= s.consoleMin) {
            std::fprintf(stderr, "[%s] %s\n", LogLevelName(level), message.c_str());
        }
        sinks = s.sinks;
    }
    for (auto& [token, sink] : sinks) sink(level, message);
}

int Log::AddSink(Sink sink) {
    auto& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Tokens count up and are not handed out again, so removing the same one twice does not hit a
    // later sink.
    int token = s.nextToken++;
    s.sinks.emplace_back(token, std::move(sink));
    return token;
}

void Log::RemoveSink(int token) {
    auto& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::erase_if(s.sinks, [token](auto& p) { return p.first == token; });
}

void Log::SetConsoleEnabled(bool enabled) {
    std::lock_guard<std::mutex> lock(State().mutex);
    State().console = enabled;
}

void Log::SetConsoleMinLevel(LogLevel level) {
    std::lock_guard<std::mutex> lock(State().mutex);
    State().consoleMin = level;
}

int Log::WarningCount() {
    std::lock_guard<std::mutex> lock(State().mutex);
    return static_cast<int>(State().warnings.size());
}
int Log::ErrorCount() {
    std::lock_guard<std::mutex> lock(State().mutex);
    return static_cast<int>(State().errors.size());
}
const std::vector<std::string>& Log::Errors() {
    return State().errors;
}
const std::vector<std::string>& Log::Warnings() {
    return State().warnings;
}

// The recent lines stay, so a crash report still shows what was logged before the reset.
void Log::ResetCounts() {
    std::lock_guard<std::mutex> lock(State().mutex);
    State().errors.clear();
    State().warnings.clear();
}

std::vector<std::string> Log::RecentLines() {
    std::lock_guard<std::mutex> lock(State().mutex);
    return {State().recent.begin(), State().recent.end()};
}

LogCapture::LogCapture(bool silenceConsole) : _silenced(silenceConsole) {
    if (_silenced) {
        // This lock must end with the block: AddSink takes the same mutex, which a thread cannot
        // lock twice.
        std::lock_guard<std::mutex> lock(State().mutex);
        ++State().consoleSilencers;
    }
    _token = Log::AddSink([this](LogLevel level, const std::string& text) {
        _messages.push_back({level, text});
    });
}

LogCapture::~LogCapture() {
    Log::RemoveSink(_token);
    if (_silenced) {
        std::lock_guard<std::mutex> lock(State().mutex);
        --State().consoleSilencers;
    }
}

int LogCapture::Count(LogLevel level) const {
    int n = 0;
    for (auto& m : _messages) n += m.level == level;
    return n;
}

// An empty text is found in any message, so it counts the whole level.
int LogCapture::Count(LogLevel level, std::string_view contains) const {
    int n = 0;
    for (auto& m : _messages) n += m.level == level && m.text.find(contains) != std::string::npos;
    return n;
}

bool LogCapture::Contains(std::string_view text) const {
    for (auto& m : _messages)
        if (m.text.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace engine
