#pragma once

#include <QByteArray>
#include <QSet>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

// Clients of one address that each connect again as soon as the server
// closes them, on a thread of their own, so that what the server ends to
// make room is there again at once.
class ChurningClients {
public:
    // One kind of client: how many of it, what each sends once connected
    // (nothing, the start of a head, a whole request), whether it reads the
    // answer (one that does connects again as soon as any answer comes; one
    // that does not only sees the end of its connection) and the receive
    // buffer it asks for (0: the system's).
    struct Kind {
        int count = 0;
        QByteArray request;
        bool readsAnswer = false;
        int receiveBufferBytes = 0;
    };

    ChurningClients(quint16 port, const char* from, std::vector<Kind> kinds)
        : m_epoll(::epoll_create1(EPOLL_CLOEXEC))
        , m_kinds(std::move(kinds))
    {
        m_to.sin_family = AF_INET;
        m_to.sin_port = htons(port);
        m_to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_from.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &m_from.sin_addr);
        for (const Kind& kind : m_kinds)
            m_toOpen.push_back(kind.count);
        m_thread = std::thread([this] { run(); });
    }
    // Slow heads (the start of a head, never its end) and non-readers (a
    // whole request for the calls page, nothing of the answer read).
    ChurningClients(quint16 port, const char* from, int slowHeads, int nonReaders)
        : ChurningClients(port, from,
            {{slowHeads, "GET /calls HTTP/1.0\r\nX-Slow: ", true},
                {nonReaders, "GET /calls HTTP/1.0\r\n\r\n"}})
    {
    }
    ~ChurningClients()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_epoll); // the clients' descriptors are closed in run()
    }
    ChurningClients(const ChurningClients&) = delete;
    ChurningClients& operator=(const ChurningClients&) = delete;

    // Connections opened so far.
    qint64 connections() const { return m_connections; }

private:
    // An epoll entry's data: the descriptor, its kind and whether it is
    // still connecting.
    static quint64 tag(int fd, size_t kind, bool connecting)
    {
        return quint64(quint32(fd)) | quint64(kind & 0xff) << 32 | quint64(connecting) << 40;
    }

    void open(size_t kind)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return;
        // Before the connection, so the window it offers is the small one.
        if (const int bytes = m_kinds.at(kind).receiveBufferBytes; bytes > 0)
            ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&m_from), sizeof m_from) != 0
            || (::connect(fd, reinterpret_cast<const sockaddr*>(&m_to), sizeof m_to) != 0
                && errno != EINPROGRESS)) {
            ::close(fd);
            return;
        }
        epoll_event event{};
        event.events = EPOLLOUT;
        event.data.u64 = tag(fd, kind, true);
        if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &event) != 0) {
            ::close(fd);
            return;
        }
        --m_toOpen.at(kind);
        m_open.insert(fd);
        ++m_connections;
    }

    void closeClient(int fd, size_t kind)
    {
        ::close(fd);
        m_open.remove(fd);
        ++m_toOpen.at(kind);
    }

    void run()
    {
        std::vector<epoll_event> events(1024);
        while (!m_stop) {
            for (size_t kind = 0; kind < m_kinds.size(); ++kind) {
                for (int n = m_toOpen.at(kind); n > 0; --n)
                    open(kind);
            }
            const int n = ::epoll_wait(m_epoll, events.data(), int(events.size()), 10);
            for (int i = 0; i < n; ++i) {
                const int fd = int(quint32(events[i].data.u64));
                const size_t kind = (events[i].data.u64 >> 32) & 0xff;
                const bool connecting = (events[i].data.u64 >> 40) & 1;
                int error = 0;
                socklen_t length = sizeof error;
                if (!connecting || (events[i].events & (EPOLLERR | EPOLLHUP))
                    || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
                    // An answer, the server's close or a reset: again.
                    closeClient(fd, kind);
                    continue;
                }
                const QByteArray& request = m_kinds.at(kind).request;
                epoll_event event{};
                event.events = EPOLLRDHUP | (m_kinds.at(kind).readsAnswer ? quint32(EPOLLIN) : 0u);
                event.data.u64 = tag(fd, kind, false);
                if (::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) != request.size()
                    || ::epoll_ctl(m_epoll, EPOLL_CTL_MOD, fd, &event) != 0)
                    closeClient(fd, kind);
            }
        }
        for (const int fd : std::as_const(m_open))
            ::close(fd);
    }

    int m_epoll;
    std::vector<Kind> m_kinds;
    sockaddr_in m_to{};
    sockaddr_in m_from{};
    std::vector<int> m_toOpen;
    QSet<int> m_open;
    std::atomic<qint64> m_connections{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
