/*
 * Turns calendar dates into day counts and back, and builds on that to convert, print and parse
 * local date-times. A moment is handled as whole days since 0001-01-01 plus the seconds within the
 * day. The current time comes from a replaceable source, one pointer for the whole process; while
 * it is null, the system clock answers.
 */
#include "engine/core/Clock.h"

#include <cmath>
#include <cstdio>

namespace engine {
namespace {

// Days from 0001-01-01 to the given civil date (proleptic Gregorian).
long long DaysFromCivil(int y, int m, int d) {
    // January and February count as the end of the previous year, so a leap day falls last in its
    // year and needs no special case.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    // Day within the year that starts in March: March 1 gives 0, April 1 gives (153 + 2) / 5 = 31.
    // For 0001-01-01 it is 306, which the final - 306 brings to day 0.
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 306;  // days since 0000-03-01 shifted to 0001-01-01
}

void CivilFromDays(long long z, int& y, int& m, int& d) {
    z += 306;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    // Takes out the leap days before dividing by 365: the last day of a 400-year era, 146096,
    // gives 145999 / 365 = 399 and not 400.
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

const long long kEpochDays = DaysFromCivil(1, 1, 1);

bool IsLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}
int DaysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

class SystemLocalTime final : public ILocalTimeSource {
public:
    LocalDateTime Now() const override {
        auto now = std::chrono::system_clock::now();
        std::time_t t = std::chrono::system_clock::to_time_t(now);
        std::tm local{};
        localtime_r(&t, &local);
        auto micros =
            std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() % 1000000;
        LocalDateTime r;
        r.year = local.tm_year + 1900;
        r.month = local.tm_mon + 1;
        r.day = local.tm_mday;
        r.hour = local.tm_hour;
        r.minute = local.tm_min;
        // A leap second can show as 60; it is held at 59, the highest second Parse accepts.
        r.second = local.tm_sec > 59 ? 59 : local.tm_sec;
        r.microsecond = static_cast<int>(micros < 0 ? micros + 1000000 : micros);
        return r;
    }
};

const ILocalTimeSource*& Source() {
    static const ILocalTimeSource* source = nullptr;
    return source;
}

}  // namespace

double LocalDateTime::ToSeconds() const {
    long long days = DaysFromCivil(year, month, day) - kEpochDays;
    return static_cast<double>(days) * 86400.0 + hour * 3600.0 + minute * 60.0 + second + microsecond / 1e6;
}

LocalDateTime LocalDateTime::FromSeconds(double seconds) {
    double whole = std::floor(seconds);
    long long total = static_cast<long long>(whole);
    LocalDateTime r;
    r.microsecond = static_cast<int>(std::llround((seconds - whole) * 1e6));
    // Rounding can fill up the second: 59.9999999 gives 1000000 microseconds, which become 0 while
    // total goes to 60, so 00:01:00.
    if (r.microsecond >= 1000000) {
        r.microsecond -= 1000000;
        ++total;
    }
    long long days = total / 86400;
    long long rest = total % 86400;
    // Division truncates towards zero, so a moment before year 1 can leave a negative rest: -1
    // becomes 86399, or 23:59:59 on the day before.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    CivilFromDays(days + kEpochDays, r.year, r.month, r.day);
    r.hour = static_cast<int>(rest / 3600);
    r.minute = static_cast<int>(rest / 60 % 60);
    r.second = static_cast<int>(rest % 60);
    return r;
}

LocalDateTime LocalTime::Now() {
    static SystemLocalTime system;
    return Source() ? Source()->Now() : system.Now();
}

// Only the pointer is kept: the source must stay alive until another one, or nullptr, is set.
void LocalTime::SetSource(const ILocalTimeSource* source) {
    Source() = source;
}

std::string LocalTime::Format(const LocalDateTime& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return buf;
}

bool LocalTime::Parse(const std::string& text, LocalDateTime& out) {
    if (text.size() != 19) return false;
    auto digits = [&](size_t pos, size_t n, int& value) {
        value = 0;
        for (size_t i = pos; i < pos + n; ++i) {
            if (text[i] < '0' || text[i] > '9') return false;
            value = value * 10 + (text[i] - '0');
        }
        return true;
    };
    if (text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' || text[16] != ':')
        return false;
    LocalDateTime t;
    if (!digits(0, 4, t.year) || !digits(5, 2, t.month) || !digits(8, 2, t.day) || !digits(11, 2, t.hour) ||
        !digits(14, 2, t.minute) || !digits(17, 2, t.second))
        return false;
    // The month is checked before DaysInMonth uses it as an array index. 2023-02-29 fails here and
    // 2024-02-29 passes; out is written only after these checks, so a failure leaves it untouched.
    if (t.year < 1 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > DaysInMonth(t.year, t.month) ||
        t.hour > 23 || t.minute > 59 || t.second > 59)
        return false;
    out = t;
    return true;
}

}  // namespace engine
