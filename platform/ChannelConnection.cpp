#include "platform/ChannelConnection.h"

#include <QLoggingCategory>
#include <QPointer>

#include <cerrno>

#include <unistd.h>

Q_DECLARE_LOGGING_CATEGORY(lcChannels)

namespace {

constexpr size_t kReadBytes = 64 * 1024;
// Reads in one turn of the event loop, at most: a sender that never stops
// writing still lets the others and the loop's timers have their turn.
constexpr int kReadsPerTurn = 16;

} // namespace

ChannelConnection::ChannelConnection(int fd, int frameBoundMs, QObject* parent)
    : QObject(parent)
    , m_fd(fd)
    , m_notifier(qintptr(fd), QSocketNotifier::Read)
{
    m_frameBound.setSingleShot(true);
    m_frameBound.setInterval(frameBoundMs);
    connect(&m_frameBound, &QTimer::timeout, this, [this] {
        qCWarning(lcChannels) << "dropping a sender whose text did not come whole within"
                              << m_frameBound.interval() << "ms";
        end();
    });
    connect(&m_notifier, &QSocketNotifier::activated, this, &ChannelConnection::readAvailable);
}

ChannelConnection::~ChannelConnection()
{
    closeDescriptor();
}

void ChannelConnection::closeDescriptor()
{
    m_notifier.setEnabled(false);
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

void ChannelConnection::shutdown()
{
    m_ended = true;
    m_frameBound.stop();
    m_reader = {};
    closeDescriptor();
    deleteLater();
}

void ChannelConnection::readAvailable()
{
    if (m_ended || m_fd < 0)
        return;
    char buffer[kReadBytes];
    bool closed = false;
    for (int reads = 0; reads < kReadsPerTurn && !m_reader.failed(); ++reads) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (n <= 0) {
            closed = true; // the sender has gone, or the connection broke
            break;
        }
        m_reader.append(QByteArray(buffer, qsizetype(n)));
        if (size_t(n) < sizeof buffer)
            break; // nothing more waits: spares a read that finds nothing
    }
    if (closed) {
        // Level-triggered: a closed socket would wake every loop, nested ones
        // too, until it is let go.
        m_ended = true;
        m_frameBound.stop();
        closeDescriptor();
    } else if (!m_frameBound.isActive()) {
        watchFrame(false);
    }
    deliver();
}

void ChannelConnection::watchFrame(bool newFrame)
{
    if (m_ended || m_reader.buffered() == 0)
        m_frameBound.stop();
    else if (newFrame || !m_frameBound.isActive())
        m_frameBound.start();
}

void ChannelConnection::end()
{
    m_ended = true;
    m_frameBound.stop();
    closeDescriptor();
    // Not from inside the timer's signal: the texts that came whole before go
    // out from the event loop, then this goes.
    QMetaObject::invokeMethod(this, &ChannelConnection::deliver, Qt::QueuedConnection);
}

void ChannelConnection::deliver()
{
    // A handler below that runs a nested event loop lands here again; the
    // running loop hands out whatever has come meanwhile, in order.
    if (m_delivering)
        return;
    m_delivering = true;
    const QPointer<ChannelConnection> self(this);
    bool delivered = false;
    while (std::optional<QByteArray> payload = m_reader.next()) {
        delivered = true;
        emit textArrived(QString::fromUtf8(*payload));
        if (!self)
            return;
    }
    m_delivering = false;
    if (m_reader.failed() && !m_ended) {
        qCWarning(lcChannels) << "dropping a sender whose text is longer than" << ChannelFrame::MaxPayload
                              << "bytes";
        end();
        return;
    }
    watchFrame(delivered);
    if (m_ended)
        deleteLater();
}

#include "moc_ChannelConnection.cpp"
