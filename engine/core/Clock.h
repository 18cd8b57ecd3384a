#pragma once
// Clocks the runner injects: real time (wall clock windowed, simulated headless and in tests) and the
// local date and time (settable so tests can say what "now" is).
#include <chrono>
#include <ctime>
#include <string>

namespace engine {

class IRealClock {
public:
    virtual ~IRealClock() = default;
    // Seconds since an arbitrary origin; never goes backwards.
    virtual double Now() const = 0;
};

class SimulatedClock final : public IRealClock {
public:
    double Now() const override { return _now; }
    void Advance(double seconds) { _now += seconds; }
    void Set(double seconds) { _now = seconds; }

private:
    double _now = 0.0;
};

// Local calendar time, to the microsecond.
struct LocalDateTime {
    int year = 1, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    int microsecond = 0;

    // Seconds since 0001-01-01 00:00:00 in the proleptic Gregorian calendar, ignoring time zones:
    // differences between two local times are what the game needs.
    double ToSeconds() const;
    static LocalDateTime FromSeconds(double seconds);
    bool operator==(const LocalDateTime&) const = default;
};

class ILocalTimeSource {
public:
    virtual ~ILocalTimeSource() = default;
    virtual LocalDateTime Now() const = 0;
};

// "Now" of the local date-and-time clock. Defaults to the system clock; tests and --now replace it.
class LocalTime {
public:
    static LocalDateTime Now();
    static void SetSource(const ILocalTimeSource* source);  // nullptr = system clock
    // "YYYY-MM-DD HH:MM:SS", to the whole second.
    static std::string Format(const LocalDateTime& t);
    // Parses "YYYY-MM-DD HH:MM:SS" strictly (a valid calendar date and time); false otherwise.
    static bool Parse(const std::string& text, LocalDateTime& out);
};

// A local clock that starts at a given moment and moves with a real clock (headless --now, tests).
class OffsetLocalTimeSource final : public ILocalTimeSource {
public:
    OffsetLocalTimeSource(LocalDateTime start, const IRealClock& clock)
        : _start(start.ToSeconds()), _clock(clock), _origin(clock.Now()) {}
    LocalDateTime Now() const override {
        return LocalDateTime::FromSeconds(_start + (_clock.Now() - _origin));
    }
    void Set(LocalDateTime t) {
        _start = t.ToSeconds();
        _origin = _clock.Now();
    }

private:
    double _start;
    const IRealClock& _clock;
    double _origin;
};

}  // namespace engine
