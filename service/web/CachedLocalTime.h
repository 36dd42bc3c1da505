#pragma once

#include <QDateTime>

// The local time now, with the time zone looked up at most once a second.
// Every local time Qt makes reads the zone anew (glibc's tzset looks at
// /etc/localtime each time); a server that stamps each request with the time
// needs that once a second. The zone's offset from UTC can only change at a
// whole second, so within one second the offset found at its start holds.
// A test's clock (ClockOverride) is asked every time. One thread's.
class CachedLocalTime {
public:
    // The same date and time of day as Clock::instance().now(); the zone as
    // an offset from UTC.
    QDateTime now();

private:
    qint64 m_second = -1; // since the epoch, of the offset below
    int m_offsetSeconds = 0;
};
