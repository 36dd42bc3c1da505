#include "platform/AcceptLoop.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <utility>

Q_LOGGING_CATEGORY(lcAccept, "ringvale.listener", QtWarningMsg)

namespace {

// How long accepting rests when not even the spare could be had, or the
// room check said no.
constexpr int RestMsecs = 100;
// The longest a wake takes connections before other events have their turn.
constexpr int WakeMsecs = 50;

int openSpare()
{
    return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

// Connections waiting in a TCP listener's queue now (the kernel reports them
// as the listener's unacknowledged); 0 for a socket of another kind.
int connectionsQueued(int fd)
{
    tcp_info info{};
    socklen_t length = sizeof info;
    return ::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) == 0 ? int(info.tcpi_unacked) : 0;
}

} // namespace

AcceptLoop::AcceptLoop(int listenFd, Handler handler, std::function<void()> outOfDescriptors, QObject* parent)
    : QObject(parent)
    , m_fd(listenFd)
    , m_handler(std::move(handler))
    , m_outOfDescriptors(std::move(outOfDescriptors))
    , m_perWake(largestBacklog() + 1)
    , m_spare(openSpare())
{
    m_notifier = new QSocketNotifier(qintptr(listenFd), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &AcceptLoop::acceptPending);
}

AcceptLoop::~AcceptLoop()
{
    if (m_spare >= 0)
        ::close(m_spare);
}

int AcceptLoop::largestBacklog()
{
    QFile file(QStringLiteral("/proc/sys/net/core/somaxconn"));
    bool ok = false;
    const int n = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toInt(&ok) : 0;
    return ok && n > 0 ? n : SOMAXCONN;
}

bool AcceptLoop::hasWaiting() const
{
    pollfd queue{m_fd, POLLIN, 0};
    return ::poll(&queue, 1, 0) == 1 && (queue.revents & POLLIN);
}

void AcceptLoop::setPaused(bool paused)
{
    m_paused = paused;
    updateNotifier();
}

void AcceptLoop::updateNotifier()
{
    m_notifier->setEnabled(!m_paused && !m_resting);
}

void AcceptLoop::acceptPending()
{
    // Until the queue is empty: connections left waiting for the next wake
    // fill the queue under churn, and the kernel then drops new ones, whose
    // peers retry only a second later. Past those waiting when the wake
    // began, for a moment at most: where each connection takes the place of
    // another, which connects again at once, the stream never ends, and what
    // the handler began meanwhile (a page built for a connection taken) must
    // go out. The queue is still readable then, so the next wake comes once
    // the other events are done.
    const int queued = connectionsQueued(m_fd);
    QElapsedTimer wake;
    wake.start();
    for (int taken = 0; taken < m_perWake && !m_paused && !m_resting;) {
        if (taken > 0 && taken >= queued && wake.elapsed() >= WakeMsecs)
            return;
        if (m_hasRoom && !m_hasRoom()) {
            rest();
            return;
        }
        const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            if (error == EINTR || error == ECONNABORTED)
                continue;
            if (error == EMFILE || error == ENFILE) {
                if (!shedOne())
                    return;
                ++taken;
                continue;
            }
            if (error != EAGAIN && error != EWOULDBLOCK)
                qCWarning(lcAccept) << "accept failed:" << std::strerror(error);
            return;
        }
        ++taken;
        m_handler(fd);
    }
}

bool AcceptLoop::shedOne()
{
    if (m_outOfDescriptors)
        m_outOfDescriptors();
    if (m_spare >= 0) {
        ::close(m_spare);
        m_spare = -1;
        const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
        m_spare = openSpare();
    }
    if (m_spare >= 0)
        return true;
    // Someone else took the spare's place: rest rather than spin on a queue
    // that cannot be emptied, and try for the spare again.
    rest();
    return false;
}

void AcceptLoop::rest()
{
    m_resting = true;
    updateNotifier();
    QTimer::singleShot(RestMsecs, this, [this] {
        if (m_spare < 0)
            m_spare = openSpare();
        m_resting = false;
        updateNotifier();
    });
}

#include "moc_AcceptLoop.cpp"
