/*
 * Runs the real web server on its own QThread and gives tests blocking loopback clients, plus
 * helpers that build requests and take answers apart. ServerThread creates, starts, stops and
 * deletes its frmHTTP only inside closures that run() executes on that thread through a context
 * object and a blocking queued call, so each public call returns after the server thread has
 * finished the work. The journals are the one state touched from both threads; they have their own
 * mutex and are shared by pointer with the logging callbacks. exchange sends one request on a
 * fresh Client and reads until the server closes, and splitAnswer cuts those bytes at the first
 * empty line.
 */
#include "tests/service/web/WebTestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMetaObject>
#include <QMutexLocker>
#include <QTcpServer>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

ServerThread::ServerThread(const WebAccessSettings& settings, int idleTimeoutMs, qsizetype maxRequestBytes,
    bool anyPort, const std::function<void(frmHTTP::Options&)>& adjust)
{
    // The thread's event loop must be running before the first run() below, because a blocking
    // queued call has to be picked up by that loop before it can return.
    m_thread.start();
    m_context = new QObject;
    // invokeMethod on this object executes on the server thread; the object carries no other
    // state.
    m_context->moveToThread(&m_thread);
    frmHTTP::Options options;
    options.productTitle = QStringLiteral("Ringvale 1.1");
    options.limits.headMs = idleTimeoutMs;
    options.limits.stallMs = idleTimeoutMs;
    options.maxRequestBytes = maxRequestBytes;
    options.anyPort = anyPort;
    options.now = &ServerThread::fixedNow;
    // The callbacks capture a copy of the shared pointer, not this, so the journals stay alive as
    // long as any copy of a callback does.
    std::shared_ptr<Journals> journals = m_journals;
    options.wwwJournal = [journals](const QString& text) {
        QMutexLocker lock(&journals->mutex);
        journals->www.append(text);
    };
    options.sysJournal = [journals](const QString& message, qint32 number, const QString& source) {
        QMutexLocker lock(&journals->mutex);
        // For example, source "web", message "up" and number 5 append "web|up|5".
        journals->sys.append(source + u'|' + message + u'|' + QString::number(number));
    };
    // adjust runs after every option above is set, so it can override the timeouts and the journal
    // callbacks too.
    if (adjust)
        adjust(options);
    // Creating the server on its own thread ties its sockets and timers to that thread's loop;
    // capturing by reference is fine because run() blocks until the closure ends.
    run([&] {
        m_server = new frmHTTP(settings, options);
        m_started = m_server->start();
        m_port = m_server->serverPort();
    });
}

ServerThread::~ServerThread()
{
    // The server is deleted on the thread that made it, and only then is the loop quit; wait()
    // joins the thread before the members go away.
    run([&] {
        delete m_server;
        m_server = nullptr;
    });
    m_context->deleteLater();
    m_thread.quit();
    m_thread.wait();
}

QDateTime ServerThread::fixedNow()
{
    return QDateTime(QDate(2026, 12, 10), QTime(14, 5, 9));
}

template<class F>
void ServerThread::run(F&& f)
{
    // The caller waits until f has returned on the server thread; calling run() from that same
    // thread would deadlock.
    QMetaObject::invokeMethod(m_context, std::forward<F>(f), Qt::BlockingQueuedConnection);
}

void ServerThread::whileHeld(const std::function<void()>& f)
{
    // While f runs, the server thread is busy inside it and its event loop handles no socket
    // events until f returns.
    run(f);
}

void ServerThread::stop()
{
    run([&] { m_server->stop(); });
}

bool ServerThread::restart()
{
    run([&] {
        // The port is read again because with anyPort the system may pick a different port on each
        // start.
        m_started = m_server->start();
        m_port = m_server->serverPort();
    });
    return m_started;
}

int ServerThread::slotsTaken()
{
    int taken = 0;
    // taken is written on the server thread and read here only after run() has returned.
    run([&] { taken = m_server->slotsTaken(); });
    return taken;
}

WebAccessSettings ServerThread::settings()
{
    WebAccessSettings settings;
    run([&] { settings = m_server->settings(); });
    return settings;
}

QStringList ServerThread::wwwJournal()
{
    // Takes the mutex the callbacks take; the list is returned by value, so later appends do not
    // change what the caller holds.
    QMutexLocker lock(&m_journals->mutex);
    return m_journals->www;
}

QStringList ServerThread::sysJournal()
{
    QMutexLocker lock(&m_journals->mutex);
    return m_journals->sys;
}

WebAccessSettings openWebSettings()
{
    WebAccessSettings settings;
    settings.RCWWWAllow = 1;
    settings.RCWWWPort = 8080;
    return settings;
}

qint64 residentKiB(qint64 pid)
{
    // pid 0 selects /proc/self; pid 1234 reads /proc/1234/status.
    QFile status(pid == 0 ? QStringLiteral("/proc/self/status") : QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            bool ok = false;
            // A line "VmRSS:   20480 kB" loses its six-character prefix, is trimmed to "20480 kB",
            // and its first space-separated field gives 20480; a field that is not a number gives
            // -1.
            const qint64 kib = line.mid(6).trimmed().split(' ').value(0).toLongLong(&ok);
            return ok ? kib : -1;
        }
    }
    return -1;
}

Client::Client(quint16 port, const char* from, int receiveBufferBytes)
{
    // SOCK_CLOEXEC keeps the descriptor out of any child process started later.
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return;
    const int one = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Before the connection, so the window it offers is the small one.
    if (receiveBufferBytes > 0)
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBufferBytes, sizeof receiveBufferBytes);
    // The socket is bound to the from address on port 0, so the server sees that source address; a
    // bad address string or a failed bind leaves m_fd at -1 and connected() false.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    if (::inet_pton(AF_INET, from, &local.sin_addr) != 1
        || ::bind(m_fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A refused connection also leaves m_fd at -1.
    if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

Client::~Client()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool Client::send(const QByteArray& bytes)
{
    qsizetype sent = 0;
    // ::send may accept only part of the buffer, so the loop resumes at sent; MSG_NOSIGNAL makes a
    // write to a closed peer fail instead of raising SIGPIPE.
    while (m_fd >= 0 && sent < bytes.size()) {
        const ssize_t n = ::send(m_fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += n;
    }
    return m_fd >= 0;
}

bool Client::readSome(qsizetype bytes, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    qsizetype got = 0;
    while (m_fd >= 0 && got < bytes) {
        // The remaining time is recomputed on each pass, so timeoutMs bounds the whole read rather
        // than each wait.
        const qint64 left = timeoutMs - timer.elapsed();
        if (left <= 0)
            return false;
        pollfd p{m_fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, int(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char buffer[4096];
        // It never asks for more than is still missing, so later bytes stay queued; wanting 10000
        // reads 4096, then 4096, then 1808.
        const ssize_t n = ::recv(m_fd, buffer, size_t(qMin<qsizetype>(sizeof buffer, bytes - got)), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += n;
    }
    return got >= bytes;
}

qsizetype Client::readWaiting(qsizetype bytes)
{
    char buffer[4096];
    qsizetype got = 0;
    while (m_fd >= 0 && got < bytes) {
        const ssize_t n
            = ::recv(m_fd, buffer, size_t(qMin<qsizetype>(sizeof buffer, bytes - got)), MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    return got;
}

bool Client::ended() const
{
    pollfd p{m_fd, POLLRDHUP, 0};
    // POLLRDHUP reports the peer's shutdown even while unread data is still queued; POLLHUP and
    // POLLERR are reported whether or not they were asked for.
    return m_fd >= 0 && ::poll(&p, 1, 0) == 1 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

QByteArray Client::readToEnd(int timeoutMs, bool* closedByServer)
{
    QByteArray data;
    QElapsedTimer timer;
    timer.start();
    // Cleared first, so running out of time or a failed poll reports false.
    if (closedByServer)
        *closedByServer = false;
    while (m_fd >= 0) {
        const qint64 left = timeoutMs - timer.elapsed();
        if (left <= 0)
            break;
        pollfd p{m_fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, int(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char buffer[65536];
        // Only 0 or an error from recv counts as the server closing; a reset therefore counts too.
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (closedByServer)
                *closedByServer = true;
            break;
        }
        data.append(buffer, n);
    }
    return data;
}

QByteArray get(const char* path)
{
    // HTTP/1.0 with no keep-alive, so the answer ends when the server closes the connection, which
    // is what readToEnd waits for.
    return "GET " + QByteArray(path) + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
}

QByteArray fromOwnPage(const char* path)
{
    return "GET " + QByteArray(path)
        + " HTTP/1.0\r\nHost: 127.0.0.1\r\nReferer: http://127.0.0.1/calls\r\n\r\n";
}

QByteArray exchange(quint16 port, const QByteArray& request, int timeoutMs)
{
    Client client(port);
    if (!client.connected() || !client.send(request))
        return "(no connection)";
    return client.readToEnd(timeoutMs);
}

Answer splitAnswer(const QByteArray& bytes)
{
    Answer answer;
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    // The head keeps the CRLF of its last header (end + 2), and the body starts after all four
    // bytes; "HTTP/1.0 200 OK\r\nA: b\r\n\r\nhi" gives the head "HTTP/1.0 200 OK\r\nA: b\r\n" and
    // the body "hi".
    answer.head = end < 0 ? bytes : bytes.left(end + 2);
    answer.body = end < 0 ? QByteArray() : bytes.mid(end + 4);
    answer.statusLine = answer.head.left(answer.head.indexOf("\r\n"));
    return answer;
}

QByteArray Answer::header(const QByteArray& name) const
{
    for (const QByteArray& line : head.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        // The match ignores case and must reach the colon, so "Content-Length" does not match a
        // "Content-Length-X:" line; the first match wins, and trimming drops the \r left by
        // splitting on \n.
        if (trimmed.toLower().startsWith(QByteArray(name.toLower() + ':')))
            return trimmed.mid(name.size() + 1).trimmed();
    }
    return {};
}
