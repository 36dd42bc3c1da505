#include "service/web/HttpSlot.h"

#include "service/web/FailedLogins.h"
#include "service/web/HttpRequest.h"
#include "service/web/WebLog.h"

#include <QFile>
#include <QHostAddress>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <utility>

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

// One block is handed to the socket at a time, and the next only once the
// socket holds less than a block: a connection holds at most two blocks of
// its answer, however slowly its peer reads. A block this size takes most
// pages in one system call.
constexpr qint64 kBlockSize = 64 * 1024;

// What is read at a time.
constexpr qint64 kReadSize = 16 * 1024;

// Errors that only say the peer went away: no journal line.
bool peerWentAway(int error)
{
    return error == ECONNRESET || error == EPIPE || error == ETIMEDOUT;
}

// Reads and forgets what has come, so a close leaves nothing unread (unread
// input at close makes the kernel reset the connection, which can cost the
// peer the end of its answer). False at the peer's end or on an error.
bool discardInput(int fd)
{
    char scratch[4096];
    for (int i = 0; i < 16; ++i) {
        const ssize_t n = ::recv(fd, scratch, sizeof scratch, MSG_DONTWAIT);
        if (n > 0)
            continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
    }
    return true;
}

// Sends a short answer as far as the kernel takes it at once and closes fd
// without a reset.
void sendAndClose(int fd, const QByteArray& answer)
{
    discardInput(fd);
    static_cast<void>(::send(fd, answer.constData(), size_t(answer.size()), MSG_NOSIGNAL | MSG_DONTWAIT));
    ::shutdown(fd, SHUT_WR);
    discardInput(fd);
    ::close(fd);
}

// Bytes the kernel holds for the peer that the peer has not acknowledged
// (sent or not); -1 when it cannot say.
qint64 unackedInKernel(int fd)
{
    int unacked = 0;
    return ::ioctl(fd, SIOCOUTQ, &unacked) == 0 ? unacked : -1;
}

// The longest between two looks at an answer's progress.
constexpr int kLookMs = 1000;

// The head of an answer: up to and with the empty line.
QByteArray headOf(const QByteArray& bytes)
{
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    return end < 0 ? bytes : bytes.left(end + 4);
}

class FileBody final : public AnswerBody {
public:
    explicit FileBody(std::unique_ptr<QFile> file)
        : m_file(std::move(file))
    {
    }
    std::optional<QByteArray> next(qint64 maxBytes) override
    {
        QByteArray block = m_file->read(maxBytes);
        if (block.isEmpty() && !m_file->atEnd()) {
            qCDebug(lcWeb) << "file" << m_file->fileName() << "cannot be read:" << m_file->errorString();
            return std::nullopt;
        }
        return block;
    }

private:
    std::unique_ptr<QFile> m_file;
};

} // namespace

QString HttpSlot::peerText(const QHostAddress& address)
{
    // An IPv4 peer reached through the dual-stack listener is named as IPv4,
    // so it counts as one address however it came.
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : address.toString();
}

HttpSlot::HttpSlot(int fd, const SlotLimits& limits, qsizetype maxHeadBytes, QObject* parent)
    : QObject(parent)
    , m_fd(fd)
    , m_limits(limits)
    , m_maxHeadBytes(maxHeadBytes)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        m_peer = peerText(address);
        m_countedAs = countedText(address, m_peer);
    }
}

QString HttpSlot::peerOf(int fd)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    return ::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0 ? peerText(address)
                                                                                  : QString();
}

QString HttpSlot::countedPeerOf(int fd)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return {};
    return countedText(address, peerText(address));
}

QString HttpSlot::countedText(const sockaddr_storage& address, const QString& peer)
{
    // One machine may have a whole /64 to itself: its addresses count as
    // one, as its failed logins do.
    if (address.ss_family != AF_INET6 || !peer.contains(u':'))
        return peer;
    return FailedLogins::countedAs(QHostAddress(reinterpret_cast<const sockaddr*>(&address)));
}

QHostAddress HttpSlot::peerAddress() const
{
    // Asked only of whole requests to a protected page: the many
    // connections turned away never pay for it.
    if (m_peerAddress.isNull() && m_fd >= 0) {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getpeername(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_peerAddress = QHostAddress(reinterpret_cast<const sockaddr*>(&address));
    }
    return m_peerAddress;
}

bool HttpSlot::headHasCome(int fd, qsizetype maxHeadBytes)
{
    char peeked[kReadSize];
    const ssize_t n = ::recv(fd, peeked, sizeof peeked, MSG_PEEK | MSG_DONTWAIT);
    // As much as the buffer holds may be the start of a larger head: the
    // slot reads it whole.
    if (n >= qint64(sizeof peeked))
        return true;
    qsizetype length = 0;
    return n > 0
        && HttpRequest::findHead(QByteArray::fromRawData(peeked, n), maxHeadBytes, length)
        != HttpRequest::HeadState::Incomplete;
}

void HttpSlot::turnAway(int fd, const QByteArray& answer)
{
    sendAndClose(fd, answer);
}

QString HttpSlot::peerText(const sockaddr_storage& address)
{
    // An IPv4 peer, directly or through the dual-stack listener, is the
    // common case and is named without QHostAddress's allocations: a flood
    // of connections is turned away at this cost.
    const void* v4 = nullptr;
    if (address.ss_family == AF_INET) {
        v4 = &reinterpret_cast<const sockaddr_in*>(&address)->sin_addr;
    } else if (address.ss_family == AF_INET6) {
        const in6_addr& v6 = reinterpret_cast<const sockaddr_in6*>(&address)->sin6_addr;
        if (IN6_IS_ADDR_V4MAPPED(&v6))
            v4 = &v6.s6_addr[12];
    }
    char text[INET_ADDRSTRLEN];
    if (v4 && ::inet_ntop(AF_INET, v4, text, sizeof text))
        return QString::fromLatin1(text);
    return peerText(QHostAddress(reinterpret_cast<const sockaddr*>(&address)));
}

HttpSlot::~HttpSlot()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void HttpSlot::watchTime()
{
    m_timing = true;
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &HttpSlot::onTimeout);
    m_answerDeadline.setSingleShot(true);
    connect(&m_answerDeadline, &QTimer::timeout, this, [this] {
        qCDebug(lcWeb) << "slot" << m_index << "answer took too long";
        drop();
    });
}

void HttpSlot::onTimeout()
{
    if (m_state != State::Reading && m_takenAt.isValid()) {
        lookAtPeer();
        const qint64 since = m_takenAt.elapsed();
        if (since < m_limits.stallMs) {
            m_timer.start(int(qMin<qint64>(lookMs(), m_limits.stallMs - since)));
            return;
        }
        qCDebug(lcWeb) << "slot" << m_index << "peer took nothing of the answer for" << since << "ms";
        drop();
        return;
    }
    qCDebug(lcWeb) << "slot" << m_index << "timed out";
    if (m_state == State::Reading && !m_lateHeadAnswer.isEmpty()) {
        sendAndClose(m_fd, m_lateHeadAnswer);
        m_fd = -1;
        release();
        return;
    }
    drop();
}

bool HttpSlot::awaitsHead() const
{
    qsizetype length = 0;
    return m_state == State::Reading
        && HttpRequest::findHead(m_buffer, m_maxHeadBytes, length) == HttpRequest::HeadState::Incomplete;
}

std::optional<QByteArray> HttpSlot::headThatCame(bool& tooLarge) const
{
    tooLarge = false;
    if (m_state != State::Reading)
        return std::nullopt;
    qsizetype length = 0;
    switch (HttpRequest::findHead(m_buffer, m_maxHeadBytes, length)) {
    case HttpRequest::HeadState::Incomplete:
        return std::nullopt;
    case HttpRequest::HeadState::TooLarge:
        tooLarge = true;
        return m_buffer.left(512);
    case HttpRequest::HeadState::Complete:
        break;
    }
    return m_buffer.left(length);
}

void HttpSlot::takeWhatCame()
{
    // Under load most requests are there by the time they are accepted.
    if (!readAvailable() && m_state == State::Reading)
        m_state = State::Released;
}

void HttpSlot::start(int index)
{
    m_index = index;
    m_started = true;
    if (m_state == State::Released) {
        // Gone before it had its place.
        m_timer.stop();
        Q_EMIT released(this);
        return;
    }
    if (!m_timing) {
        watchTime();
        // The head must be whole within its time, however slowly it trickles
        // in; a connection is started as it is accepted.
        m_timer.start(m_limits.headMs);
    }
    m_readable = new QSocketNotifier(qintptr(m_fd), QSocketNotifier::Read, this);
    connect(m_readable, &QSocketNotifier::activated, this, &HttpSlot::onReadable);
    m_writable = new QSocketNotifier(qintptr(m_fd), QSocketNotifier::Write, this);
    m_writable->setEnabled(false);
    connect(m_writable, &QSocketNotifier::activated, this, &HttpSlot::onWritable);
    if (m_peerDone)
        m_readable->setEnabled(false);
    checkHead();
}

bool HttpSlot::readAvailable()
{
    while (!m_peerDone) {
        if (m_state != State::Reading) {
            if (!discardInput(m_fd))
                m_peerDone = true; // a POST body or anything else after the head, then its end
            return true;
        }
        // Read into the stack, and only what came is kept: most connections
        // send a few hundred bytes, many are turned away at once.
        char chunk[kReadSize];
        const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n > 0) {
            m_buffer.append(chunk, n);
            // Past the largest head: no need to read on.
            if (m_buffer.size() > m_maxHeadBytes || n < kReadSize)
                return true;
            continue;
        }
        if (n == 0) {
            // A half-close ends the request, not the connection: the answer
            // still goes out. Before a whole head it ends the connection.
            m_peerDone = true;
            qsizetype length = 0;
            return HttpRequest::findHead(m_buffer, m_maxHeadBytes, length)
                != HttpRequest::HeadState::Incomplete;
        }
        const int error = errno;
        if (error == EAGAIN || error == EWOULDBLOCK || error == EINTR)
            return true;
        if (m_started)
            failed(error);
        return false;
    }
    return true;
}

void HttpSlot::onReadable()
{
    if (m_state == State::Released)
        return;
    if (!readAvailable()) {
        release();
        return;
    }
    if (m_peerDone && m_readable)
        m_readable->setEnabled(false); // the end stays readable for ever
    checkHead();
}

void HttpSlot::checkHead()
{
    if (m_state != State::Reading)
        return;
    qsizetype headLength = 0;
    switch (HttpRequest::findHead(m_buffer, m_maxHeadBytes, headLength)) {
    case HttpRequest::HeadState::Incomplete:
        if (m_peerDone)
            release();
        return;
    case HttpRequest::HeadState::TooLarge: {
        m_state = State::Answering;
        m_timer.stop();
        const QByteArray start = m_buffer.left(512);
        m_buffer.clear();
        Q_EMIT requestTooLarge(this, start);
        return;
    }
    case HttpRequest::HeadState::Complete:
        m_state = State::Answering;
        // Building the answer is the server's time, not the peer's.
        m_timer.stop();
        const QByteArray head = m_buffer.left(headLength);
        m_buffer.clear();
        Q_EMIT requestArrived(this, head);
        return;
    }
}

void HttpSlot::answer(const QByteArray& bytes)
{
    if (m_state != State::Answering)
        return;
    startAnswer();
    m_answer = m_headOnly ? headOf(bytes) : bytes;
    m_sent = 0;
    pump();
}

void HttpSlot::answerFile(const QByteArray& head, std::unique_ptr<QFile> file, qint64 length)
{
    answerBody(head, std::make_unique<FileBody>(std::move(file)), length);
}

void HttpSlot::answerBody(const QByteArray& head, std::unique_ptr<AnswerBody> body, qint64 length)
{
    if (m_state != State::Answering)
        return;
    startAnswer();
    m_answer = m_headOnly ? headOf(head) : head;
    m_sent = 0;
    if (!m_headOnly) {
        m_body = std::move(body);
        m_remaining = length;
    }
    pump();
}

void HttpSlot::startAnswer()
{
    const int sendBuffer = kSendBufferBytes;
    ::setsockopt(m_fd, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
    m_takenAt.start();
    m_timer.start(lookMs());
    if (!m_authenticated)
        m_answerDeadline.start(m_limits.unauthenticatedAnswerMs);
}

int HttpSlot::lookMs() const
{
    return qMax(1, qMin(kLookMs, m_limits.stallMs));
}

void HttpSlot::lookAtPeer()
{
    const qint64 unacked = unackedInKernel(m_fd);
    // With nothing left for the peer, the wait is the server's own; what
    // cannot be known is not held against the peer.
    if (unacked < 0 || (unacked == 0 && pendingBytes() == 0)) {
        m_taken = m_handed;
        m_takenAt.start();
        return;
    }
    const qint64 taken = m_handed - unacked;
    if (taken > m_taken) {
        m_taken = taken;
        m_takenAt.start();
    }
}

bool HttpSlot::answerStalledFor(int ms, bool look)
{
    if ((m_state != State::Answering && m_state != State::Closing) || !m_takenAt.isValid()
        || m_takenAt.elapsed() < ms)
        return false;
    if (look)
        lookAtPeer();
    return m_takenAt.elapsed() >= ms;
}

void HttpSlot::limitHeadTime(int ms, const QByteArray& answer)
{
    m_lateHeadAnswer = answer;
    if (!m_timing)
        watchTime();
    if (m_state == State::Reading)
        m_timer.start(ms);
}

void HttpSlot::turnAway(const QByteArray& answer)
{
    m_state = State::Released;
    m_timer.stop();
    if (m_fd >= 0)
        sendAndClose(std::exchange(m_fd, -1), m_headOnly ? headOf(answer) : answer);
}

void HttpSlot::closeWithoutAnswer()
{
    if (m_state == State::Released || m_state == State::Closing)
        return;
    finish();
}

void HttpSlot::abort()
{
    drop();
}

void HttpSlot::drop()
{
    if (m_state == State::Released)
        return;
    // What the kernel still holds of the answer is thrown away too: a peer
    // that held the slot too long gets no more of it.
    const linger now{1, 0};
    ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
    release();
}

void HttpSlot::onWritable()
{
    if (m_state == State::Released)
        return;
    if (!flushPending())
        return;
    if (pendingBytes() > 0)
        return;
    m_writable->setEnabled(false);
    if (m_state == State::Closing)
        finish();
    else
        pump();
}

bool HttpSlot::flushPending()
{
    while (pendingBytes() > 0) {
        const ssize_t n = ::send(
            m_fd, m_pending.constData() + m_pendingSent, size_t(pendingBytes()), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            const int error = errno;
            if (error == EINTR)
                continue;
            if (error == EAGAIN || error == EWOULDBLOCK)
                return true;
            failed(error);
            release();
            return false;
        }
        m_pendingSent += n;
        m_handed += n;
    }
    m_pending.clear();
    m_pendingSent = 0;
    return true;
}

void HttpSlot::pump()
{
    if (m_state != State::Answering)
        return;
    while (pendingBytes() < kBlockSize) {
        // The rest of the head, or a block of it, and after the head's end
        // the body's next block in the same call.
        QByteArray first;
        if (m_sent < m_answer.size()) {
            const qsizetype n = qMin<qsizetype>(kBlockSize, m_answer.size() - m_sent);
            first = m_sent == 0 && n == m_answer.size() ? m_answer : m_answer.mid(m_sent, n);
            m_sent += n;
            if (m_sent == m_answer.size()) {
                m_answer.clear();
                m_sent = 0;
            }
        }
        QByteArray second;
        if (m_answer.isEmpty() && m_body && m_remaining > 0) {
            const std::optional<QByteArray> block = m_body->next(qMin(kBlockSize, m_remaining));
            if (!block || block->isEmpty() || block->size() > m_remaining) {
                qCDebug(lcWeb) << "slot" << m_index << "body is not the length announced";
                release();
                return;
            }
            m_remaining -= block->size();
            second = *block;
        }
        if (first.isEmpty() && second.isEmpty()) {
            m_body.reset();
            finish();
            return;
        }
        if (!send(first, second))
            return;
    }
    // The rest follows once the socket can take more.
}

bool HttpSlot::send(const QByteArray& first, const QByteArray& second)
{
    qint64 sent = 0;
    // With nothing waiting the order is kept when the kernel gets the bytes
    // directly: one call for head and body.
    if (pendingBytes() == 0) {
        iovec parts[2] = {{const_cast<char*>(first.constData()), size_t(first.size())},
            {const_cast<char*>(second.constData()), size_t(second.size())}};
        msghdr message{};
        message.msg_iov = parts;
        message.msg_iovlen = 2;
        const ssize_t n = ::sendmsg(m_fd, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            failed(errno);
            release();
            return false;
        }
        sent = qMax<ssize_t>(n, 0);
        m_handed += sent;
    }
    // What the kernel did not take waits for the socket to take more.
    for (const QByteArray* part : {&first, &second}) {
        const qint64 skip = qMin<qint64>(sent, part->size());
        sent -= skip;
        if (skip < part->size()) {
            if (m_pending.isEmpty() && skip == 0)
                m_pending = *part;
            else
                m_pending.append(part->constData() + skip, part->size() - skip);
        }
    }
    if (pendingBytes() > 0)
        m_writable->setEnabled(true);
    return true;
}

void HttpSlot::finish()
{
    m_state = State::Closing;
    if (pendingBytes() > 0) {
        m_writable->setEnabled(true);
        return; // closed once the rest has gone to the kernel
    }
    if (!m_peerDone)
        discardInput(m_fd);
    release();
}

void HttpSlot::failed(int error)
{
    if (peerWentAway(error)) {
        qCDebug(lcWeb) << "slot" << m_index << "peer went away:" << strerror(error);
        return;
    }
    Q_EMIT socketError(this, error, QString::fromLocal8Bit(strerror(error)));
}

void HttpSlot::release()
{
    if (m_state == State::Released)
        return;
    m_state = State::Released;
    m_timer.stop();
    m_answerDeadline.stop();
    m_answer.clear();
    m_body.reset();
    m_pending.clear();
    m_pendingSent = 0;
    // Deleted with the slot: this may run within their own signal.
    for (QSocketNotifier* notifier : {m_readable, m_writable}) {
        if (notifier)
            notifier->setEnabled(false);
    }
    // What the kernel holds of the answer still goes out after the close.
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
    if (m_started)
        Q_EMIT released(this);
}

#include "moc_HttpSlot.cpp"
