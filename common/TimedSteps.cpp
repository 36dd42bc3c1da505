#include "common/TimedSteps.h"

#include "common/Clock.h"

#include <utility>

TimedSteps::TimedSteps(QObject* parent)
    : QObject(parent)
{
}

TimedSteps::~TimedSteps()
{
    if (m_clock)
        m_clock->cancelWakeUps(this);
}

void TimedSteps::append(const QList<Step>& steps)
{
    m_queue.append(steps);
}

void TimedSteps::prepend(const QList<Step>& steps)
{
    m_queue = steps + m_queue;
}

void TimedSteps::start()
{
    if (m_running)
        return;
    m_running = true;
    m_dueMs = -1;
    // The clock of this run: a test may have put in its own since the last.
    if (m_clock != &Clock::instance()) {
        if (m_clock)
            disconnect(m_clock, nullptr, this, nullptr);
        m_clock = &Clock::instance();
        connect(m_clock, &Clock::wakeUp, this, &TimedSteps::runDue);
    }
    runDue();
}

void TimedSteps::runDue()
{
    // A step that shows a message box runs the loop: its wake-ups wait.
    if (!m_running || m_inStep || m_held)
        return;
    Clock& clock = *m_clock;
    if (m_dueMs >= 0 && clock.elapsedMs() < m_dueMs)
        return; // another waiter's wake-up
    m_dueMs = -1;
    clock.cancelWakeUps(this);
    while (!m_queue.isEmpty()) {
        const Step step = m_queue.takeFirst();
        if (step.action) {
            m_inStep = true;
            step.action();
            m_inStep = false;
        }
        if (m_held) {
            m_pauseAfterHold = step.pauseTenths;
            return;
        }
        if (step.pauseTenths > 0) {
            pauseFor(step.pauseTenths);
            return;
        }
    }
    m_running = false;
    emit finished();
}

void TimedSteps::pauseFor(qint32 tenths)
{
    m_dueMs = m_clock->elapsedMs() + qint64(tenths) * 100;
    m_clock->requestWakeUp(m_dueMs, this);
}

void TimedSteps::hold()
{
    if (m_running && m_inStep)
        m_held = true;
}

void TimedSteps::resume()
{
    if (!m_held)
        return;
    m_held = false;
    if (m_inStep)
        return; // the step's own loop goes on
    if (m_pauseAfterHold > 0) {
        pauseFor(std::exchange(m_pauseAfterHold, 0));
        return;
    }
    // Not from inside the reporter's own call: the steps run from the loop.
    QMetaObject::invokeMethod(this, &TimedSteps::runDue, Qt::QueuedConnection);
}

#include "moc_TimedSteps.cpp"
