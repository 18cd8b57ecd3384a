#pragma once
// Logging at three levels. Every message goes to the registered sinks (stderr by default), and the
// last lines are kept for crash reports. Tests capture messages with LogCapture.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

const char* LogLevelName(LogLevel level);

struct LogMessage {
    LogLevel level;
    std::string text;
};

class Log {
public:
    using Sink = std::function<void(LogLevel, const std::string&)>;

    static void Info(std::string_view text);
    static void Warning(std::string_view text);
    static void Error(std::string_view text);
    static void Write(LogLevel level, std::string_view text);

    // A sink receives every message; returns a token for RemoveSink.
    static int AddSink(Sink sink);
    static void RemoveSink(int token);
    // The default sink writes to stderr; a headless run or a test can silence it.
    static void SetConsoleEnabled(bool enabled);
    static void SetConsoleMinLevel(LogLevel level);

    // Counts since start (or the last ResetCounts): the report prints them.
    static int WarningCount();
    static int ErrorCount();
    static const std::vector<std::string>& Errors();
    static const std::vector<std::string>& Warnings();
    static void ResetCounts();

    // The last lines written, oldest first (for crash reports).
    static std::vector<std::string> RecentLines();
};

// Collects every message written while it lives (tests).
class LogCapture {
public:
    explicit LogCapture(bool silenceConsole = true);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogMessage>& Messages() const { return _messages; }
    int Count(LogLevel level) const;
    // Number of messages of the level that contain the text.
    int Count(LogLevel level, std::string_view contains) const;
    bool Contains(std::string_view text) const;
    void Clear() { _messages.clear(); }

private:
    std::vector<LogMessage> _messages;
    int _token;
    bool _silenced;
};

}  // namespace engine
