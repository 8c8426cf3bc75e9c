#pragma once
// The process's local time zone for a test's scope, given as a POSIX TZ rule (no zone files needed), and
// the one before it back afterwards. Local times follow it at once.

#include <QByteArray>
#include <QtGlobal>
#include <ctime>

namespace ventrix::test {

// Central European time: the clocks skip 02:00 to 03:00 on the last Sunday of March.
inline constexpr char kCentralEurope[] = "CET-1CEST,M3.5.0,M10.5.0/3";
// A zone whose daylight saving starts at midnight (the first Sunday of November): that day has no 00:00.
inline constexpr char kMidnightSpring[] = "<-03>3<-02>,M11.1.0/0,M2.3.0/0";

class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* rule) : had_(qEnvironmentVariableIsSet("TZ")), was_(qgetenv("TZ")) {
        qputenv("TZ", rule);
        tzset();
    }
    ~ScopedTimeZone() {
        if (had_)
            qputenv("TZ", was_);
        else
            qunsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    bool had_;
    QByteArray was_;
};

} // namespace ventrix::test
