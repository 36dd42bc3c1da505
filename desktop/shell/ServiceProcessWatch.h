#pragma once

#include "platform/ProcessEndWatch.h"

#include <QObject>

class MessageControl;

// The line service's process as the link follows it: found among the peers
// of the process-control channel (where only the service listens) and
// watched to its end, so a service killed under the desktop is seen at once,
// with no polling.
class ServiceProcessWatch : public QObject {
    Q_OBJECT
public:
    // proc: the desktop's endpoint for the process-control channel.
    explicit ServiceProcessWatch(MessageControl& proc, QObject* parent = nullptr);

    // Watches the service listening now, unless one is watched already or
    // the desktop asked that one to end.
    void follow();
    // The desktop ends the service itself (its exit, a stop, a switch of
    // mode): no end is reported for the one watched or listening now.
    void expectEnd();
    bool isWatching() const { return m_watch.isWatching(); }
    qint64 pid() const { return m_watch.pid(); }

signals:
    // The service watched has ended, and nobody here asked it to.
    void ended();

private:
    qint64 listeningService();

    MessageControl& m_proc;
    ProcessEndWatch m_watch;
    // The service whose end the desktop asked for.
    qint64 m_dismissed = 0;
};
