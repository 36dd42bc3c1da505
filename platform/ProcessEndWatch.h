#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;

// Tells when one process ends, from the event loop: the kernel makes a
// descriptor for the process (pidfd) readable at its end, so nothing polls
// and nothing waits. Any process the user may signal can be watched, not only
// a child.
class ProcessEndWatch : public QObject {
    Q_OBJECT
public:
    explicit ProcessEndWatch(QObject* parent = nullptr);
    ~ProcessEndWatch() override;
    ProcessEndWatch(const ProcessEndWatch&) = delete;
    ProcessEndWatch& operator=(const ProcessEndWatch&) = delete;

    // Watches pid from now on instead of any process before; false when it
    // cannot be watched (gone already, or no pidfd on this system).
    bool watch(qint64 pid);
    // Watches nothing; no ended() comes for the process watched before.
    void stop();
    bool isWatching() const { return m_fd >= 0; }
    // The process watched, 0 when none.
    qint64 pid() const { return m_pid; }

    // The program name the kernel keeps for pid ("comm"), empty when the
    // process is gone or cannot be read.
    static QString processName(qint64 pid);

signals:
    // Emitted once; the watch then watches nothing.
    void ended(qint64 pid);

private:
    void endSeen();

    int m_fd = -1;
    qint64 m_pid = 0;
    QSocketNotifier* m_notifier = nullptr; // a child
};
