/*
 * Reports the service's state to systemd as notify assignments and turns SIGTERM and SIGHUP, read
 * from the signal route when its descriptor is readable, into stop and interrogate controls.
 * ServiceMain must run first: it makes the notifier and the disabled control notifier.
 * SetServiceState reads controls only outside start-pending and stopped, so signals wait in the
 * route until running is reported.
 */
#include "service/host/NTService.h"

#include "platform/ServiceManagerNotifier.h"
#include "platform/UnixSignalRoute.h"
#include "service/host/HostLog.h"

#include <QSocketNotifier>

#include <csignal>

namespace {

QByteArray statusAssignments(quint32 state)
{
    switch (state) {
    case ServiceState::StartPending:
        return QByteArrayLiteral("STATUS=Starting");
    case ServiceState::Running:
        return QByteArrayLiteral("READY=1\nSTATUS=Running");
    case ServiceState::StopPending:
        return QByteArrayLiteral("STOPPING=1\nSTATUS=Stopping");
    case ServiceState::Stopped:
        return QByteArrayLiteral("STATUS=Stopped");
    // State 0, before any state is set, has no assignments, which SetServiceState logs as a failed
    // report.
    default:
        return {};
    }
}

} // namespace

NTService::NTService(const QByteArray& notifySocket, UnixSignalRoute& controls, QObject* parent)
    : QObject(parent)
    , m_notifySocket(notifySocket)
    , m_controls(controls)
{
}

NTService::~NTService() = default;

bool NTService::ServiceMain()
{
    // Like a dispatcher that finds no service manager to connect to.
    if (m_notifySocket.isEmpty())
        return false;
    // A notifier that cannot send is not examined: reports then fail quietly.
    hServiceStatus = std::make_unique<ServiceManagerNotifier>(m_notifySocket);
    if (!hServiceStatus->isValid())
        qCDebug(lcHost) << "cannot use NOTIFY_SOCKET" << m_notifySocket;
    // Without a route the signals keep their default: SIGTERM ends the process.
    if (m_controls.isValid()) {
        m_controlNotifier = new QSocketNotifier(m_controls.readFd(), QSocketNotifier::Read, this);
        // Kept off until SetServiceState reports a state that takes controls.
        m_controlNotifier->setEnabled(false);
        connect(m_controlNotifier, &QSocketNotifier::activated, this, &NTService::takeControls);
    }
    SetServiceState(ServiceState::StartPending);
    return true;
}

void NTService::takeControls()
{
    // Drains every signal the route holds; takeSignal giving 0 ends the loop, and other signals
    // are ignored.
    while (const int signal = m_controls.takeSignal()) {
        if (signal == SIGTERM)
            ServiceControlHandler(ServiceControl::Stop);
        else if (signal == SIGHUP)
            ServiceControlHandler(ServiceControl::Interrogate);
    }
}

void NTService::ServiceControlHandler(quint32 control)
{
    if (control == ServiceControl::Stop || control == ServiceControl::Shutdown) {
        SetServiceState(ServiceState::StopPending);
        m_stopping = true;
        Q_EMIT stopControl();
    } else {
        // Interrogate, and any other control, re-reports the current state.
        SetServiceState(0);
    }
}

void NTService::SetServiceState(quint32 state)
{
    if (state != 0)
        m_currentState = state;
    const QByteArray assignments = statusAssignments(m_currentState);
    if (!hServiceStatus || assignments.isEmpty() || !hServiceStatus->notify(assignments))
        qCDebug(lcHost) << "status report failed, state" << m_currentState;
    // Example: after Running, controls are read; after Stopped, they stay in the route.
    if (m_controlNotifier) {
        m_controlNotifier->setEnabled(
            m_currentState != ServiceState::StartPending && m_currentState != ServiceState::Stopped);
    }
}

void NTService::RequestStop()
{
    // Only this path checks m_stopping.
    if (!m_stopping)
        ServiceControlHandler(ServiceControl::Stop);
}

#include "moc_NTService.cpp"
