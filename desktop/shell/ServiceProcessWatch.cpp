#include "desktop/shell/ServiceProcessWatch.h"

#include "common/ChannelMessages.h"
#include "platform/MessageControl.h"

namespace {

// What the kernel names the service program's processes.
const QString kServiceProcessName = QStringLiteral("RingvaleSvc");

} // namespace

ServiceProcessWatch::ServiceProcessWatch(MessageControl& proc, QObject* parent)
    : QObject(parent)
    , m_proc(proc)
{
    connect(&m_watch, &ProcessEndWatch::ended, this, [this](qint64 pid) {
        if (pid != m_dismissed)
            emit ended();
    });
}

qint64 ServiceProcessWatch::listeningService()
{
    if (!m_proc.Channel(ChannelNumber::ProcChannel))
        return 0;
    // A tool or a test may listen there too; the service is told by its name.
    for (const qint64 pid : m_proc.peerProcessIds()) {
        if (ProcessEndWatch::processName(pid) == kServiceProcessName)
            return pid;
    }
    return 0;
}

void ServiceProcessWatch::follow()
{
    if (m_watch.isWatching())
        return;
    const qint64 pid = listeningService();
    if (pid != 0 && pid != m_dismissed)
        m_watch.watch(pid);
}

void ServiceProcessWatch::expectEnd()
{
    m_dismissed = m_watch.isWatching() ? m_watch.pid() : listeningService();
    m_watch.stop();
}

#include "moc_ServiceProcessWatch.cpp"
