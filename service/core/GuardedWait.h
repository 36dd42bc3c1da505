#pragma once

#include <QObject>
#include <QPointer>

#include <deque>
#include <functional>

// A wait inside a handler as a timer step: what followed the wait runs once
// the time has passed on the process clock, and the thread is free meanwhile.
// Where nothing else of the handler's owner may run during the wait, the
// owner's handlers go through hold(): while a wait is pending (or handlers
// kept by an earlier one still wait their turn) they are kept, and they run
// after it in the order they came, as they would have after a blocking wait.
class GuardedWait final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~GuardedWait() override;

    // Runs then after ms; a second wait started before the first is over is
    // taken as following it (its time counts from now).
    void waitThen(qint64 ms, std::function<void()> then);
    // Runs rest now when no wait is pending, else right after the pending
    // wait and whatever it goes on to wait for: the rest of a handler that
    // called something which may wait.
    void afterWaits(std::function<void()> rest);
    // Checks done() now and then every stepMs, at most steps times more:
    // then(true) as soon as it holds, then(false) when it still does not.
    // Start it only where nothing waits, or from a step.
    void pollThen(qint64 stepMs, qint32 steps, std::function<bool()> done, std::function<void(bool)> then);
    // True when a wait is pending.
    bool isWaiting() const { return m_waiter != nullptr; }
    // True when a wait is pending or handlers it kept have yet to run.
    bool isHolding() const { return isWaiting() || !m_kept.empty(); }
    // True when handler was kept for later; false when it may run now.
    bool hold(std::function<void()> handler);
    // Drops the pending wait and every kept handler (the owner unloads).
    void cancel();

    // A callable for connect(): runs (owner->*handler)(args...) now, or keeps
    // it while a wait holds the owner's handlers.
    template<typename Owner, typename... Args>
    auto guarded(Owner* owner, void (Owner::*handler)(Args...))
    {
        return [this, owner, handler](Args... args) {
            if (!hold([owner, handler, args...] { (owner->*handler)(args...); }))
                (owner->*handler)(args...);
        };
    }

private:
    void finishWait();
    void runKept();

    QPointer<QObject> m_waiter;
    std::function<void()> m_then;
    std::deque<std::function<void()>> m_kept;
    // While what kept handlers posted runs: it is not kept again.
    bool m_runningPosted = false;
};
