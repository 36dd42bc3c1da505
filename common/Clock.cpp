/*
 * Hands out the program's clock: a SystemClock by default, or the clock of the innermost live
 * ClockOverride. Waits use the clock's own elapsed milliseconds, and a wake-up request ends in the
 * clock's wakeUp signal once that count has reached the deadline.
 */
#include "common/Clock.h"

#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

namespace {
std::atomic<Clock*> g_override{nullptr};
}

Clock::~Clock() = default;

void Clock::cancelWakeUps(QObject*)
{
}

Clock& Clock::instance()
{
    if (Clock* clock = g_override.load())
        return *clock;
    static SystemClock systemClock;
    return systemClock;
}

SystemClock::SystemClock()
{
    m_started.start();
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

qint64 SystemClock::elapsedMs() const
{
    return m_started.elapsed();
}

// For example, with the deadline at 5000 and elapsedMs at 4200, the loop sleeps 800 ms, then
// checks again and sleeps for whatever is still left.
void SystemClock::sleepUntil(qint64 deadlineMs)
{
    // A signal may end a sleep early: sleep again for what is left.
    for (qint64 left = deadlineMs - elapsedMs(); left > 0; left = deadlineMs - elapsedMs())
        std::this_thread::sleep_for(std::chrono::milliseconds(left));
}

void SystemClock::requestWakeUp(qint64 deadlineMs, QObject* waiter)
{
    const qint64 left = deadlineMs - elapsedMs();
    if (left <= 0) {
        // A deadline already passed still wakes through the event loop, never inside this call,
        // and not at all if waiter is destroyed first.
        QTimer::singleShot(0, waiter, [this] { emit wakeUp(); });
        return;
    }
    // A timer may fire a little early: wake nobody before the deadline.
    QTimer::singleShot(std::chrono::milliseconds(left), Qt::PreciseTimer, waiter,
        [this, deadlineMs, waiter] { requestWakeUp(deadlineMs, waiter); });
}

// Each override keeps the one it replaced, so overrides destroyed in reverse order bring back each
// earlier clock and finally none.
ClockOverride::ClockOverride(Clock& clock)
    : m_previous(g_override.exchange(&clock))
{
}

ClockOverride::~ClockOverride()
{
    g_override.store(m_previous);
}

#include "moc_Clock.cpp"
