#pragma once

#include <QList>
#include <QObject>

#include <functional>

class Clock;

// A handler's steps with the pauses between them, run from the event loop
// instead of a nested wait: the thread stays free while the order of actions
// is kept. The pauses take their time from Clock::instance(), so a test clock
// moves them on.
class TimedSteps : public QObject {
    Q_OBJECT
public:
    struct Step {
        std::function<void()> action;
        qint32 pauseTenths = 0; // after the action
    };

    explicit TimedSteps(QObject* parent = nullptr);
    ~TimedSteps() override;

    // Queued after the steps already queued.
    void append(const QList<Step>& steps);
    // Queued before them: a step that decides what comes next puts it here.
    void prepend(const QList<Step>& steps);

    // Runs the steps up to the first pause now, the rest when their time has
    // come; finished() follows the last one. Nothing when already running.
    void start();
    bool isRunning() const { return m_running; }

    // Called by the step being run when it started work that reports back:
    // the steps after it (its pause first) wait for resume(). A resume() from
    // within the step itself lets the run go on at once.
    void hold();
    void resume();

signals:
    void finished();

private:
    void runDue();
    void pauseFor(qint32 tenths);

    QList<Step> m_queue;
    qint64 m_dueMs = -1; // a pause runs until then
    bool m_running = false;
    bool m_inStep = false;
    bool m_held = false;
    qint32 m_pauseAfterHold = 0; // tenths
    Clock* m_clock = nullptr;
};
