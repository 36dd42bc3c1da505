/*
 * Ticks a precise 10 ms timer and, on each tick, takes the time since the previous one, less the
 * growth of the thread's processor wait read from /proc, keeping the largest; the constructor
 * reads the starting wait so the first tick has a baseline.
 */
#include "tests/support/GuiStallProbe.h"

#include <QFile>
#include <QList>

GuiStallProbe::GuiStallProbe()
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &GuiStallProbe::tick);
    m_timer.start();
    m_sinceTick.start();
    m_waitedNs = runQueueWaitNs();
}

void GuiStallProbe::stop()
{
    if (!m_timer.isActive())
        return;
    // A stall still under way when the probe stops counts as well.
    tick();
    m_timer.stop();
}

qint64 GuiStallProbe::runQueueWaitNs()
{
    // "time on the processor, time waiting for one, time slices", in ns.
    QFile file(QStringLiteral("/proc/thread-self/schedstat"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = file.readAll().simplified().split(' ');
    bool ok = false;
    const qint64 waited = fields.size() >= 2 ? fields[1].toLongLong(&ok) : 0;
    return ok ? waited : -1;
}

void GuiStallProbe::tick()
{
    qint64 gap = m_sinceTick.restart();
    const qint64 waited = runQueueWaitNs();
    if (waited >= 0 && m_waitedNs >= 0)
        gap -= (waited - m_waitedNs) / 1000000;
    m_waitedNs = waited;
    m_longest = qMax(m_longest, gap);
    ++m_ticks;
}

qint64 GuiStallProbe::longestStallMs() const
{
    return qMax<qint64>(0, m_longest - kIntervalMs);
}

#include "moc_GuiStallProbe.cpp"
