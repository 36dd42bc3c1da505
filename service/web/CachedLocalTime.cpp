/*
 * Gives the local time, reading the zone's offset from Qt only when the whole second changes.
 */
#include "service/web/CachedLocalTime.h"

#include "common/Clock.h"

QDateTime CachedLocalTime::now()
{
    Clock& clock = Clock::instance();
    if (!dynamic_cast<SystemClock*>(&clock))
        return clock.now();
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    // A floor division, so instants before the epoch fall in the right second: -1 ms gives (-1 -
    // 999) / 1000 = -1, not 0.
    const qint64 second = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    if (second != m_second) {
        m_offsetSeconds = QDateTime::fromMSecsSinceEpoch(second * 1000).offsetFromUtc();
        m_second = second;
    }
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, m_offsetSeconds);
}
