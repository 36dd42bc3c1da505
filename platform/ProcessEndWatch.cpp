/*
 * Watches one process at a time through a pidfd handed to a QSocketNotifier, whose activation runs
 * endSeen; endSeen clears the state through stop() before emitting ended(), so each watch reports
 * at most once and a slot may call watch() again. watch() and the destructor both go through
 * stop(), so an earlier descriptor is closed first.
 */
#include "platform/ProcessEndWatch.h"

#include <QFile>
#include <QSocketNotifier>

#include <sys/syscall.h>
#include <unistd.h>

ProcessEndWatch::ProcessEndWatch(QObject* parent)
    : QObject(parent)
{
}

ProcessEndWatch::~ProcessEndWatch()
{
    stop();
}

bool ProcessEndWatch::watch(qint64 pid)
{
    stop();
    if (pid <= 0)
        return false;
    const long fd = ::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0U);
    if (fd < 0)
        return false;
    // Made close-on-exec by the kernel.
    m_fd = static_cast<int>(fd);
    m_pid = pid;
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ProcessEndWatch::endSeen);
    return true;
}

void ProcessEndWatch::stop()
{
    // It may be the one reporting the end right now.
    if (m_notifier) {
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_pid = 0;
}

void ProcessEndWatch::endSeen()
{
    // Taken before stop(), which resets m_pid to 0; otherwise ended() would carry 0.
    const qint64 pid = m_pid;
    stop();
    emit ended(pid);
}

QString ProcessEndWatch::processName(qint64 pid)
{
    if (pid <= 0)
        return {};
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    // At most 15 characters and a line feed.
    return QString::fromUtf8(comm.read(64)).trimmed();
}

#include "moc_ProcessEndWatch.cpp"
