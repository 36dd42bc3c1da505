#pragma once

#include "common/JournalFormat.h"
#include "tests/e2e/LiveLine.h"
#include "tests/support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

// The web server of the real service, with the line open beside it, asked
// through plain sockets as hostile or busy clients would.
class LiveWeb : public LiveLine {
protected:
    void SetUp() override
    {
        LiveLine::SetUp();
        set(QStringLiteral("RemoteAccess\\TabInternetAccess"), QStringLiteral("chkAllowWWWRemoteAccess"),
            QStringLiteral("1"));
        set(QStringLiteral("RemoteAccess\\TabInternetAccess"), QStringLiteral("chkWWWProtect"),
            QStringLiteral("0"));
    }

    // A connection from the loopback address from that sends request and
    // then reads nothing; -1 on failure. An IPv6 from asks [::1], and may be
    // any address of a prefix routed to this machine (IPV6_FREEBIND: it
    // need not be one of the interfaces' own).
    int openAndAsk(const QByteArray& request, const char* from = "127.0.0.1") const
    {
        sockaddr_storage local{};
        sockaddr_storage server{};
        socklen_t length = sizeof(sockaddr_in);
        auto* const local4 = reinterpret_cast<sockaddr_in*>(&local);
        auto* const local6 = reinterpret_cast<sockaddr_in6*>(&local);
        if (::inet_pton(AF_INET, from, &local4->sin_addr) == 1) {
            local4->sin_family = AF_INET;
            auto* const server4 = reinterpret_cast<sockaddr_in*>(&server);
            server4->sin_family = AF_INET;
            server4->sin_port = htons(port);
            server4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        } else if (::inet_pton(AF_INET6, from, &local6->sin6_addr) == 1) {
            local6->sin6_family = AF_INET6;
            auto* const server6 = reinterpret_cast<sockaddr_in6*>(&server);
            server6->sin6_family = AF_INET6;
            server6->sin6_port = htons(port);
            server6->sin6_addr = in6addr_loopback;
            length = sizeof(sockaddr_in6);
        } else {
            return -1;
        }
        const int fd = ::socket(local.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        if (fd >= 0 && local.ss_family == AF_INET6)
            ::setsockopt(fd, IPPROTO_IPV6, IPV6_FREEBIND, &on, sizeof on);
        if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&local), length) != 0
            || ::connect(fd, reinterpret_cast<const sockaddr*>(&server), length) != 0
            || ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) != request.size()) {
            if (fd >= 0)
                ::close(fd);
            return -1;
        }
        return fd;
    }

    // The service's descriptors: links to files, and to what is no file
    // (sockets, pipes, devices).
    QStringList serviceDescriptorNames() const
    {
        return QDir(QStringLiteral("/proc/%1/fd").arg(svc->processId()))
            .entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    }

    // Descriptors the service holds now.
    qint64 serviceDescriptors() const { return serviceDescriptorNames().size(); }

    // Holds the service to limit descriptors: the soft limit, which the web
    // server goes by, or the hard one too.
    bool holdDescriptorsTo(rlim_t limit, bool hardToo) const
    {
        rlimit held{};
        if (::prlimit(pid_t(svc->processId()), RLIMIT_NOFILE, nullptr, &held) != 0)
            return false;
        held.rlim_cur = limit;
        if (hardToo)
            held.rlim_max = limit;
        return ::prlimit(pid_t(svc->processId()), RLIMIT_NOFILE, &held, nullptr) == 0;
    }

    // UNLOAD ends the service, which has said nothing but that the web ran
    // short of descriptors.
    void unloadSayingOnlyShortages()
    {
        const ToolRun unloaded = tool(QStringLiteral("ringvale-chan"),
            {QStringLiteral("send"), QStringLiteral("305"), QStringLiteral("UNLOAD")});
        EXPECT_EQ(unloaded.exitCode, 0) << unloaded.err.toStdString();
        EXPECT_EQ(svc->waitForExit(), 0);
        for (const QByteArray& said : svc->userStderr().split('\n')) {
            EXPECT_TRUE(said.isEmpty()
                || said.startsWith("RingvaleSvc: The web server ran short of descriptors")
                || said.startsWith("RingvaleSvc: The web server has too few descriptors"))
                << said.constData();
        }
    }

    // The service's resident memory in KiB, from its /proc status.
    qint64 serviceKiB() const
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(svc->processId()));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
        return -1;
    }

    // Everything the server sends on fd until it closes, then fd closed;
    // reset tells whether the connection ended in a reset (or an error).
    static QByteArray readToEnd(int fd, bool* reset = nullptr)
    {
        QByteArray answer;
        char buffer[65536];
        bool failed = false;
        while (fd >= 0) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, testTimeout(5000)) != 1) {
                failed = true;
                break;
            }
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                failed = n < 0;
                break;
            }
            answer.append(buffer, n);
        }
        if (fd >= 0)
            ::close(fd);
        if (reset)
            *reset = failed;
        return answer;
    }

    // The Content-Length of an answer's head; -1 when it has none.
    static qint64 announcedLength(const QByteArray& answer)
    {
        const qsizetype end = answer.indexOf("\r\n\r\n");
        for (const QByteArray& line : answer.left(end).split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                return line.mid(15).trimmed().toLongLong();
        }
        return -1;
    }

    // The answer is whole: the body is as long as its head says.
    static bool isWhole(const QByteArray& answer)
    {
        const qsizetype end = answer.indexOf("\r\n\r\n");
        return end >= 0 && announcedLength(answer) == answer.size() - end - 4;
    }

    // The whole answer to request from 127.0.0.1, read to its end.
    QByteArray ask(const QByteArray& request) const { return readToEnd(openAndAsk(request)); }

    QByteArray journalFiles() const
    {
        QByteArray all;
        const QDir folder(env.programFolder() + QStringLiteral("/Journal"));
        for (const QString& name : folder.entryList(QDir::Files)) {
            QFile file(folder.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                all += file.readAll();
        }
        return all;
    }

    qint64 journalSize(JournalFormat::Kind kind = JournalFormat::Kind::WWW) const
    {
        return QFileInfo(env.programFolder() + QStringLiteral("/Journal/")
            + JournalFormat::fileName(kind, QDate::currentDate()))
            .size();
    }

    // Protection on with these credentials; set before start().
    void protect(const QString& user, const QString& password)
    {
        const QString section = QStringLiteral("RemoteAccess\\TabInternetAccess");
        set(section, QStringLiteral("chkWWWProtect"), QStringLiteral("1"));
        set(section, QStringLiteral("txtWWWUserName"), user);
        set(section, QStringLiteral("txtWWWPass"), password);
    }

    // One call of Ann Lee through the simulated line, stored and over.
    void placeCall()
    {
        ASSERT_EQ(line({QStringLiteral("call"), QStringLiteral("--number"), QStringLiteral("5551234"),
                           QStringLiteral("--name"), QStringLiteral("Ann Lee"), QStringLiteral("--rings"),
                           QStringLiteral("1"), QStringLiteral("--fast")})
                      .exitCode,
            0);
        ASSERT_TRUE(waitForIdles());
    }

    // The service started, with its web server listening.
    void startServing()
    {
        ASSERT_NO_FATAL_FAILURE(start());
        port = env.waitForWebPort();
        ASSERT_NE(port, 0);
    }

    quint16 port = 0;
};
