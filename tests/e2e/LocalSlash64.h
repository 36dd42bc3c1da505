#pragma once

#include "tests/support/WaitUntil.h"

#include <QByteArray>
#include <QProcess>
#include <QStringList>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

// Whether a connection from address (IPv6) reaches [::1]: only when its
// prefix is routed to this machine. Asked of a listener of its own, within
// a second, since a SYN answered elsewhere would be retried for minutes.
inline bool routedHere(const char* address)
{
    const int listener = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int client = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in6 server{};
    server.sin6_family = AF_INET6;
    server.sin6_addr = in6addr_loopback;
    socklen_t length = sizeof server;
    sockaddr_in6 local{};
    local.sin6_family = AF_INET6;
    const int on = 1;
    bool reached = listener >= 0 && client >= 0
        && ::bind(listener, reinterpret_cast<const sockaddr*>(&server), sizeof server) == 0
        && ::listen(listener, 1) == 0
        && ::getsockname(listener, reinterpret_cast<sockaddr*>(&server), &length) == 0
        && ::inet_pton(AF_INET6, address, &local.sin6_addr) == 1
        && ::setsockopt(client, IPPROTO_IPV6, IPV6_FREEBIND, &on, sizeof on) == 0
        && ::bind(client, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
    if (reached && ::connect(client, reinterpret_cast<const sockaddr*>(&server), sizeof server) != 0) {
        pollfd p{client, POLLOUT, 0};
        int error = 0;
        socklen_t size = sizeof error;
        reached = errno == EINPROGRESS && ::poll(&p, 1, 1000) == 1
            && ::getsockopt(client, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    for (const int fd : {listener, client}) {
        if (fd >= 0)
            ::close(fd);
    }
    return reached;
}

// A /64 of its own routed to this machine for as long as it lives, so that
// a test may connect from many addresses of one /64 (the loopback has only
// [::1]). Routing needs root, as CI has; without it a test skips, except
// under CI=true, where it fails.
class LocalSlash64 {
public:
    LocalSlash64()
        : m_prefix("fd00:6c:6f67:" + QByteArray::number(::getpid() & 0xffff, 16) + "::")
    {
        if (::geteuid() != 0) {
            m_problem = "routing a /64 needs root";
            return;
        }
        m_added = ip({QStringLiteral("add")});
        if (!m_added)
            m_problem = "ip -6 route add failed";
        else if (!routedHere(address(0).constData()))
            m_problem = "the route added takes no connection";
    }
    ~LocalSlash64()
    {
        if (m_added)
            ip({QStringLiteral("del")});
    }
    LocalSlash64(const LocalSlash64&) = delete;
    LocalSlash64& operator=(const LocalSlash64&) = delete;

    bool isRouted() const { return m_problem.empty(); }
    std::string problem() const { return m_problem; }
    QByteArray prefix() const { return m_prefix; }
    QByteArray address(int i) const { return m_prefix + QByteArray::number(0x1000 + i, 16); }

private:
    bool ip(const QStringList& command) const
    {
        QProcess ip;
        ip.start(QStringLiteral("ip"),
            QStringList{QStringLiteral("-6"), QStringLiteral("route")} + command
                + QStringList{QStringLiteral("local"), QString::fromLatin1(m_prefix) + QStringLiteral("/64"),
                    QStringLiteral("dev"), QStringLiteral("lo")});
        return ip.waitForFinished(testTimeout(5000)) && ip.exitStatus() == QProcess::NormalExit
            && ip.exitCode() == 0;
    }

    QByteArray m_prefix;
    std::string m_problem;
    bool m_added = false;
};
