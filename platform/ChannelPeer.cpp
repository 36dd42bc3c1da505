#include "platform/ChannelPeer.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

Q_DECLARE_LOGGING_CATEGORY(lcChannels)

ChannelPeer::ChannelPeer(int fd, QObject* parent)
    : QObject(parent)
    , m_fd(fd)
    , m_readable(qintptr(fd), QSocketNotifier::Read)
    , m_writable(qintptr(fd), QSocketNotifier::Write)
{
    m_writable.setEnabled(false);
    connect(&m_readable, &QSocketNotifier::activated, this, &ChannelPeer::readable);
    connect(&m_writable, &QSocketNotifier::activated, this, [this] {
        if (writePending())
            return;
        lost();
    });
}

ChannelPeer::~ChannelPeer()
{
    closeDescriptor();
}

void ChannelPeer::closeDescriptor()
{
    m_readable.setEnabled(false);
    m_writable.setEnabled(false);
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_pending.clear();
    m_offset = 0;
}

bool ChannelPeer::write(const QByteArray& bytes)
{
    if (m_fd < 0)
        return false;
    if (bytesToWrite() == 0) {
        m_pending = bytes;
        m_offset = 0;
    } else {
        m_pending.append(bytes);
    }
    if (writePending())
        return true;
    lost();
    return false;
}

bool ChannelPeer::writePending()
{
    while (m_fd >= 0 && bytesToWrite() > 0) {
        const ssize_t n = ::send(
            m_fd, m_pending.constData() + m_offset, size_t(bytesToWrite()), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            m_offset += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break; // the peer's buffer is full: the rest goes when it reads
        qCDebug(lcChannels) << "write to a peer failed:" << std::strerror(errno);
        return false;
    }
    const bool waiting = bytesToWrite() > 0;
    if (!waiting) {
        m_pending.clear();
        m_offset = 0;
    } else if (m_offset > 1024 * 1024 && m_offset > m_pending.size() / 2) {
        m_pending.remove(0, m_offset);
        m_offset = 0;
    }
    if (m_fd >= 0)
        m_writable.setEnabled(waiting);
    if (!waiting && m_closing) {
        closeDescriptor();
        deleteLater();
    }
    return true;
}

void ChannelPeer::readable()
{
    // A peer sends nothing; what it does send is dropped. End of file or an
    // error: it has gone.
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0)
            continue;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        break;
    }
    lost();
}

void ChannelPeer::lost()
{
    const bool wasOpen = m_fd >= 0;
    closeDescriptor();
    deleteLater();
    if (wasOpen)
        emit closed();
}

bool ChannelPeer::waitForWritten(const QDeadlineTimer& deadline)
{
    while (m_fd >= 0 && bytesToWrite() > 0) {
        const qint64 left = deadline.remainingTime();
        if (left == 0)
            break;
        pollfd p{m_fd, POLLOUT, 0};
        const int ready = ::poll(&p, 1, left < 0 ? -1 : int(qMin<qint64>(left, 1 << 30)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        if (!writePending()) {
            lost();
            break;
        }
    }
    return bytesToWrite() == 0;
}

bool ChannelPeer::waitForRead(const QDeadlineTimer& deadline)
{
    if (!waitForWritten(deadline))
        return false;
    // A local socket's output queue holds what its peer has not read yet. A
    // peer that closes with some of it unread leaves ECONNRESET on this
    // socket, set before its queue is dropped; one that read it all leaves
    // no error.
    for (int pauseMs = 1;; pauseMs = std::min(pauseMs * 2, 16)) {
        if (m_fd < 0)
            return false;
        int unread = 0;
        if (::ioctl(m_fd, SIOCOUTQ, &unread) != 0)
            return false;
        if (unread == 0) {
            int error = 0;
            socklen_t length = sizeof error;
            return ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
        }
        const qint64 left = deadline.remainingTime();
        if (left == 0)
            return false;
        // Nothing wakes a sender when its text is read; a close ends the
        // pause at once.
        pollfd p{m_fd, POLLRDHUP, 0};
        ::poll(&p, 1, left < 0 ? pauseMs : int(std::min<qint64>(left, pauseMs)));
    }
}

void ChannelPeer::closeWhenWritten()
{
    m_closing = true;
    if (m_fd < 0 || bytesToWrite() == 0) {
        closeDescriptor();
        deleteLater();
    }
}

void ChannelPeer::abort()
{
    closeDescriptor();
    deleteLater();
}

#include "moc_ChannelPeer.cpp"
