#pragma once

#include "platform/ServiceManagerControl.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>
#include <optional>

// The desktop's jobs on the systemd user unit, without ever waiting on the
// GUI thread: every systemctl runs as an asynchronous process (through
// ServiceManagerControl::runAsync), one at a time in the order asked, and
// the waits of installing and restarting are steps on the clock. The panel's
// refresh reads the state once a second only while polling is on.
class ServiceController : public QObject {
    Q_OBJECT
public:
    // 0 on success, else the status (NTServiceControl's codes) and why.
    struct Result {
        qint32 status = 0;
        QString why;
    };
    using Done = std::function<void(const Result&)>;

    // The service states and how long a state wait lasts.
    static constexpr qint32 kStopped = 1;
    static constexpr qint32 kRunning = 4;
    static constexpr qint64 kStateWaitMs = 30000;
    static constexpr qint64 kStatePollMs = 500;
    static constexpr int kPollIntervalMs = 1000;

    // manager: the user's systemd instance, or a test's stand-in.
    explicit ServiceController(ServiceManagerControl& manager, QObject* parent = nullptr);
    ~ServiceController() override;

    // The last state read: installed is 0 when the unit was loaded
    // (ServiceIsInstalled), state as ServiceGetState.
    qint32 installed() const { return m_installed; }
    qint32 state() const { return m_state; }
    bool stateKnown() const { return m_known; }
    // Why the last read found no unit.
    QString installedWhy() const { return m_why; }
    // The unit's ActiveState at the last read ("failed", say).
    QString activeState() const { return m_active; }

    // Whether the user's service manager answers at all (units can be
    // installed and run there): answer gets an empty text when it does, else
    // why not; not at all once context is gone.
    void AskManager(QObject* context, std::function<void(const QString& whyNot)> answer);
    // Reads the state once; stateRead() follows, then done.
    void ReadState(std::function<void()> done = {});
    // A read every second while on; a tick is skipped while anything is
    // asked already.
    void SetPolling(bool on);
    bool isPolling() const { return m_poll.isActive(); }
    // Nothing asked and nothing waiting.
    bool isIdle() const;

    // The jobs of NTServiceControl, asynchronously. Install composes the
    // account at once (composedAccount) and answers through done; the unit
    // runs the RingvaleSvc of programFolder (ending in "/").
    void Install(const QString& programFolder, const QString& account, QString& composedAccount, Done done);
    void Uninstall(Done done);
    void Start(Done done);
    void Stop(Done done);
    // Reads the state every kStatePollMs of the clock until it is state or
    // kStateWaitMs have passed; done(true) when it came.
    void WaitForState(qint32 state, std::function<void(bool)> done);
    // After a start: reads the state the same way until the unit runs
    // (done(true)), or has failed, is gone, or kStateWaitMs have passed
    // (done(false)). A unit still inactive may not have begun its job.
    void WaitForRunning(std::function<void(bool)> done);

signals:
    // A read has set installed() and state().
    void stateRead();

private:
    using Reply = ServiceManagerControl::ReplyHandler;
    struct Request {
        QString verb;
        QStringList arguments;
        Reply done;
    };
    // Queues one systemctl run; the next starts when it has answered.
    void ask(const QString& verb, const QStringList& arguments, Reply done);
    void runNext();
    void takeState(const ServiceManagerReply& reply);
    // What a read means to a wait: true or false ends it, nothing reads again.
    using Outcome = std::function<std::optional<bool>()>;
    void waitFor(Outcome outcome, std::function<void(bool)> done);
    void pollState(Outcome outcome, qint64 deadline, std::function<void(bool)> done);

    ServiceManagerControl& m_manager;
    std::deque<Request> m_queue;
    bool m_inFlight = false;
    int m_steps = 0; // state waits on the clock, answers on their way
    qint32 m_installed = -1;
    qint32 m_state = 0;
    bool m_known = false;
    QString m_why;
    QString m_active;
    QTimer m_poll;
};
