/*
 * Waits timed by Clock::instance(). Each one asks the clock for a wake-up at its deadline, and
 * because wakeUp fires for every waiter, it compares elapsedMs() with that deadline itself before
 * acting.
 */
#include "common/Waits.h"

#include "common/Clock.h"

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QTimer>
#include <QVariant>

bool WaitLettingEventsRun(qint64 timeoutMs, const std::function<bool()>& done)
{
    Clock& clock = Clock::instance();
    const qint64 deadline = timeoutMs < 0 ? -1 : clock.elapsedMs() + timeoutMs;
    QEventLoop loop;
    bool finished = false;
    bool ended = false;
    // The clock, the dispatcher and the timer may each call check, and ended keeps it from asking
    // done() again once the wait is over. With timeoutMs 0 the first check ends the loop, since
    // elapsedMs() already reaches the deadline.
    const auto check = [&] {
        if (ended)
            return;
        finished = done && done();
        ended = finished || (deadline >= 0 && clock.elapsedMs() >= deadline);
        if (ended) {
            clock.cancelWakeUps(&loop);
            loop.quit();
        }
    };
    QObject::connect(&clock, &Clock::wakeUp, &loop, check);
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &loop, check);
    // A quit before exec() would be lost: the first check runs inside the
    // loop, after the events that were already pending.
    QTimer::singleShot(0, &loop, check);
    if (deadline >= 0)
        clock.requestWakeUp(deadline, &loop);
    loop.exec();
    return finished;
}

void Pause(qint32 tenths)
{
    WaitLettingEventsRun(qMax<qint64>(0, tenths) * 100);
}

void WaitTenths(qint32 tenths)
{
    Clock& clock = Clock::instance();
    clock.sleepUntil(clock.elapsedMs() + qMax<qint64>(0, tenths) * 100);
}

QObject* RunAfter(qint64 ms, QObject* context, std::function<void()> step)
{
    auto* waiter = new QObject(context);
    Clock& clock = Clock::instance();
    const qint64 deadline = clock.elapsedMs() + qMax<qint64>(0, ms);
    QObject::connect(&clock, &Clock::wakeUp, waiter, [waiter, deadline, step = std::move(step)] {
        Clock& now = Clock::instance();
        // The "ran" property stops a second wake-up that comes before deleteLater() takes effect
        // from running step twice; the waiter is deleted only after step returns to the loop.
        if (now.elapsedMs() < deadline || waiter->property("ran").toBool())
            return;
        waiter->setProperty("ran", true);
        now.cancelWakeUps(waiter);
        waiter->deleteLater();
        step();
    });
    clock.requestWakeUp(deadline, waiter);
    return waiter;
}
