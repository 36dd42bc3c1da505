/*
 * Keeps a Unix stream socket bound at a path and hands each accepted connection, once it passes
 * checks, to a socket handler or a descriptor handler. listen() makes the socket owner-only before
 * bind, records the bound file's device and inode, and starts an AcceptLoop that calls
 * takeConnection for each descriptor. takeConnection refuses peers of other users and connections
 * that would eat into the reserve of free descriptors. close() closes the descriptor and unlinks
 * the path only while it still names this socket.
 */
#include "platform/LocalListener.h"

#include "platform/AcceptLoop.h"

#include <QFile>
#include <QLocalSocket>
#include <QLoggingCategory>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <utility>

Q_LOGGING_CATEGORY(lcListener, "ringvale.listener", QtWarningMsg)

namespace {

// Accepting returns the lowest free descriptor: when it is this high, every
// one below is taken and at most the reserve is left.
bool leavesTooFew(int fd, int reserve)
{
    // If the limit cannot be read or is unlimited, no connection is refused; with a limit of 1024
    // and reserve 16, descriptor 1008 is refused (1008+16 ≥ 1024) and 1007 is kept.
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return false;
    return rlim_t(fd) + rlim_t(reserve) >= limit.rlim_cur;
}

} // namespace

bool peerIsSameUser(int fd)
{
    struct ucred cred { };
    socklen_t length = sizeof cred;
    // A failed query or a reply of the wrong size counts as another user.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || length != sizeof cred)
        return false;
    return cred.uid == ::geteuid();
}

void raiseDescriptorLimit()
{
    rlimit limit{};
    // If the limit cannot be read or is already at the hard limit, there is nothing to raise.
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max)
        return;
    limit.rlim_cur = limit.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
        qCWarning(lcListener) << "cannot raise the descriptor limit:" << std::strerror(errno);
}

LocalListener::LocalListener(int reserve, Handler handler, QObject* parent)
    : QObject(parent)
    , m_reserve(reserve)
    , m_handler(std::move(handler))
{
}

LocalListener::LocalListener(int reserve, DescriptorHandler handler, QObject* parent)
    : QObject(parent)
    , m_reserve(reserve)
    , m_descriptorHandler(std::move(handler))
{
}

LocalListener::~LocalListener()
{
    close();
}

bool LocalListener::listen(const QString& path, QString* error)
{
    close();
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path and its closing NUL must fit in sun_path; the zeroed address supplies the NUL after
    // the copied bytes.
    if (native.size() >= qsizetype(sizeof address.sun_path)) {
        *error = QStringLiteral("the socket path is too long: ") + path;
        return false;
    }
    std::memcpy(address.sun_path, native.constData(), native.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = QStringLiteral("cannot make a socket: ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // The socket's own mode is what bind gives the name it makes: so no
    // change by path afterwards, which a link put there meanwhile would
    // lead elsewhere.
    const bool bound = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0
        && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (!bound || ::listen(fd, SOMAXCONN) != 0) {
        *error = QStringLiteral("cannot listen on ") + path + QStringLiteral(": ")
            + QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        // A path that was taken stays whoever's it is.
        if (bound)
            ::unlink(native.constData());
        return false;
    }
    // What was bound, so close() removes this socket and never one that
    // took its name since (a program that took the path over, say).
    struct stat made { };
    // If lstat fails, the identity stays zero, so close() unlinks only a socket file whose device
    // and inode are both zero.
    if (::lstat(native.constData(), &made) == 0) {
        m_device = quint64(made.st_dev);
        m_inode = quint64(made.st_ino);
    }
    m_fd = fd;
    m_path = path;
    m_accepting = new AcceptLoop(
        fd, [this](int connection) { takeConnection(connection); },
        [this] {
            // The out-of-descriptors warning is given once, until takeConnection keeps a
            // connection again and clears m_warnedFull.
            if (!std::exchange(m_warnedFull, true))
                qCWarning(lcListener) << "out of descriptors: closing new connections on" << m_path;
        },
        this);
    return true;
}

void LocalListener::close()
{
    delete m_accepting;
    m_accepting = nullptr;
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
        const QByteArray native = QFile::encodeName(m_path);
        struct stat named { };
        if (::lstat(native.constData(), &named) == 0 && S_ISSOCK(named.st_mode)
            && quint64(named.st_dev) == m_device && quint64(named.st_ino) == m_inode)
            ::unlink(native.constData());
    }
    m_path.clear();
    m_device = 0;
    m_inode = 0;
}

void LocalListener::takeConnection(int fd)
{
    if (!peerIsSameUser(fd)) {
        qCWarning(lcListener) << "refused a connection from another user on" << m_path;
        ::close(fd);
        return;
    }
    if (leavesTooFew(fd, m_reserve)) {
        if (!std::exchange(m_warnedFull, true))
            qCWarning(lcListener) << "descriptors run short: closing new connections on" << m_path;
        ::close(fd);
        return;
    }
    // A kept connection ends the shortage, so the next shortage is warned of again.
    m_warnedFull = false;
    if (m_descriptorHandler) {
        // With a descriptor handler, the non-blocking descriptor passes on as it is, and the
        // handler takes it over.
        m_descriptorHandler(fd);
        return;
    }
    auto* socket = new QLocalSocket(this);
    // On failure, both the descriptor and the unused socket are released, and the handler is not
    // called.
    if (!socket->setSocketDescriptor(fd)) {
        ::close(fd);
        delete socket;
        return;
    }
    m_handler(socket);
}

#include "moc_LocalListener.cpp"
