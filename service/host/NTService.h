#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class QSocketNotifier;
class ServiceManagerNotifier;
class UnixSignalRoute;

// States the service reports, with their service-manager codes.
namespace ServiceState {
constexpr quint32 Stopped = 1;
constexpr quint32 StartPending = 2;
constexpr quint32 StopPending = 3;
constexpr quint32 Running = 4;
} // namespace ServiceState

// Controls the control handler acts on.
namespace ServiceControl {
constexpr quint32 Stop = 1;
constexpr quint32 Interrogate = 4;
constexpr quint32 Shutdown = 5;
} // namespace ServiceControl

// The service side of the service manager, on systemd and on the event loop's
// thread: the status record, whose every change goes out on the notify socket,
//   start-pending  STATUS=Starting
//   running        READY=1, STATUS=Running
//   stop-pending   STOPPING=1, STATUS=Stopping
//   stopped        STATUS=Stopped (then the process exits)
// and the controls, which arrive through the signal route (SIGTERM stop,
// SIGHUP interrogate) and are read when the event loop sees them. A
// start-pending service takes no controls: they wait in the route until it
// reports running, so stop-pending never overtakes running.
class NTService final : public QObject {
    Q_OBJECT
public:
    // notifySocket: NOTIFY_SOCKET as the start-up found it; empty when the
    // process was not started by systemd. controls: where SIGTERM and SIGHUP
    // arrive.
    NTService(const QByteArray& notifySocket, UnixSignalRoute& controls, QObject* parent = nullptr);
    ~NTService() override;
    NTService(const NTService&) = delete;
    NTService& operator=(const NTService&) = delete;

    // Connects to the service manager and reports start-pending; false when
    // the process was not started by one (the service never starts then).
    bool ServiceMain();
    // Stores state (unless 0) as the current state and reports the record; 0
    // re-reports the current state.
    void SetServiceState(quint32 state);
    quint32 CurrentState() const { return m_currentState; }
    // A stop the service asks for itself: reported and signalled as the stop
    // control would, unless a stop is already under way.
    void RequestStop();
    bool isStopping() const { return m_stopping; }

    const QString ServiceName = QStringLiteral("RingvaleSvc");

Q_SIGNALS:
    // A stop or shutdown control came (stop-pending is reported already).
    void stopControl();

private:
    void ServiceControlHandler(quint32 control);
    void takeControls();

    const QByteArray m_notifySocket;
    UnixSignalRoute& m_controls;
    QSocketNotifier* m_controlNotifier = nullptr;
    quint32 m_currentState = 0;
    bool m_stopping = false;
    std::unique_ptr<ServiceManagerNotifier> hServiceStatus;
};
