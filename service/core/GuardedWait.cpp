#include "service/core/GuardedWait.h"

#include "common/Clock.h"

#include <QCoreApplication>
#include <QTimer>

GuardedWait::~GuardedWait()
{
    cancel();
}

void GuardedWait::waitThen(qint64 ms, std::function<void()> then)
{
    if (m_waiter) {
        // Never two at once: the later step follows the earlier one.
        std::function<void()> first = std::move(m_then);
        m_then = [this, first = std::move(first), ms, then = std::move(then)]() mutable {
            if (first)
                first();
            waitThen(ms, std::move(then));
        };
        return;
    }
    auto* waiter = new QObject(this);
    m_waiter = waiter;
    m_then = std::move(then);
    if (ms <= 0) {
        // No time to pass: the next round of the loop, whatever the clock.
        QTimer::singleShot(0, waiter, [this, waiter] {
            if (m_waiter == waiter)
                finishWait();
        });
        return;
    }
    Clock& clock = Clock::instance();
    const qint64 deadline = clock.elapsedMs() + ms;
    connect(&clock, &Clock::wakeUp, waiter, [this, waiter, deadline] {
        if (m_waiter == waiter && Clock::instance().elapsedMs() >= deadline)
            finishWait();
    });
    clock.requestWakeUp(deadline, waiter);
}

void GuardedWait::afterWaits(std::function<void()> rest)
{
    if (m_waiter)
        waitThen(0, std::move(rest));
    else
        rest();
}

void GuardedWait::pollThen(
    qint64 stepMs, qint32 steps, std::function<bool()> done, std::function<void(bool)> then)
{
    if (done()) {
        then(true);
        return;
    }
    if (steps <= 0) {
        then(false);
        return;
    }
    waitThen(stepMs, [this, stepMs, steps, done = std::move(done), then = std::move(then)]() mutable {
        pollThen(stepMs, steps - 1, std::move(done), std::move(then));
    });
}

void GuardedWait::finishWait()
{
    QObject* waiter = m_waiter.data();
    m_waiter.clear();
    Clock::instance().cancelWakeUps(waiter);
    waiter->deleteLater();
    const std::function<void()> then = std::move(m_then);
    m_then = nullptr;
    if (then)
        then();
    runKept();
}

void GuardedWait::runKept()
{
    // A kept handler that starts a wait of its own keeps the rest back again.
    const QPointer<GuardedWait> self(this);
    while (!m_waiter && !m_kept.empty()) {
        const std::function<void()> handler = std::move(m_kept.front());
        m_kept.pop_front();
        handler();
        if (!self || m_waiter || m_kept.empty())
            continue;
        // What a kept handler posted (the idle event of the call its drop
        // ended) runs before the next kept one, as it did when they ran in
        // turns of the loop after a blocking wait: a dial kept behind a
        // hang-up then finds the line idle.
        m_runningPosted = true;
        QCoreApplication::sendPostedEvents();
        if (self)
            m_runningPosted = false;
    }
}

bool GuardedWait::hold(std::function<void()> handler)
{
    if (!m_waiter && (m_kept.empty() || m_runningPosted))
        return false;
    m_kept.push_back(std::move(handler));
    return true;
}

void GuardedWait::cancel()
{
    m_kept.clear();
    m_then = nullptr;
    if (QObject* waiter = m_waiter.data()) {
        m_waiter.clear();
        Clock::instance().cancelWakeUps(waiter);
        waiter->deleteLater();
    }
}

#include "moc_GuardedWait.cpp"
