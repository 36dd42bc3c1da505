#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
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

// Clients of one address, or spread over several, that each connect again as
// soon as the server closes them, on a thread of their own, so that what the
// server ends to make room is there again at once.
class ChurningClients {
public:
    // One kind of client: how many of it, what each sends once connected
    // (nothing, the start of a head, a whole request), whether it reads the
    // answer (one that does connects again as soon as any answer comes; one
    // that does not only sees the end of its connection), the receive
    // buffer it asks for (0: the system's) and, for one that does not read,
    // how often it takes one byte all the same (0: never), to look as if it
    // read.
    struct Kind {
        int count = 0;
        QByteArray request;
        bool readsAnswer = false;
        int receiveBufferBytes = 0;
        int trickleMs = 0;
    };

    ChurningClients(quint16 port, const char* from, std::vector<Kind> kinds)
        : ChurningClients(port, std::vector<QByteArray>{from}, std::move(kinds))
    {
    }
    // Each kind's clients spread evenly over the addresses: a client
    // connects again from the address it had.
    ChurningClients(quint16 port, const std::vector<QByteArray>& froms, std::vector<Kind> kinds)
        : m_epoll(::epoll_create1(EPOLL_CLOEXEC))
        , m_kinds(std::move(kinds))
    {
        m_to.sin_family = AF_INET;
        m_to.sin_port = htons(port);
        m_to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        for (const QByteArray& from : froms) {
            sockaddr_in address{};
            address.sin_family = AF_INET;
            ::inet_pton(AF_INET, from.constData(), &address.sin_addr);
            m_froms.push_back(address);
        }
        for (const Kind& kind : m_kinds) {
            for (int i = 0; i < kind.count; ++i)
                m_toOpen.push_back({size_t(&kind - m_kinds.data()), size_t(i) % m_froms.size()});
        }
        m_clock.start();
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
    // A client to connect: its kind and the index of its address.
    struct Opening {
        size_t kind = 0;
        size_t from = 0;
    };

    // An epoll entry's data: the descriptor, its kind, whether it is still
    // connecting and its address.
    static quint64 tag(int fd, Opening opening, bool connecting)
    {
        return quint64(quint32(fd)) | quint64(opening.kind & 0xff) << 32 | quint64(connecting) << 40
            | quint64(opening.from & 0xffff) << 41;
    }

    bool open(Opening opening)
    {
        const size_t kind = opening.kind;
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        // Before the connection, so the window it offers is the small one.
        if (const int bytes = m_kinds.at(kind).receiveBufferBytes; bytes > 0)
            ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
        const sockaddr_in& from = m_froms.at(opening.from);
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&from), sizeof from) != 0
            || (::connect(fd, reinterpret_cast<const sockaddr*>(&m_to), sizeof m_to) != 0
                && errno != EINPROGRESS)) {
            ::close(fd);
            return false;
        }
        epoll_event event{};
        event.events = EPOLLOUT;
        event.data.u64 = tag(fd, opening, true);
        if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &event) != 0) {
            ::close(fd);
            return false;
        }
        m_open.insert(fd);
        ++m_connections;
        return true;
    }

    void closeClient(int fd, Opening opening)
    {
        ::close(fd);
        m_open.remove(fd);
        m_trickling.remove(fd);
        m_toOpen.push_back(opening);
    }

    // One byte from each client that trickles, when its time has come.
    void trickle()
    {
        const qint64 now = m_clock.elapsed();
        for (auto it = m_trickling.begin(); it != m_trickling.end(); ++it) {
            const int every = m_kinds.at(it.value().kind).trickleMs;
            if (now - it.value().lastMs < every)
                continue;
            char byte = 0;
            static_cast<void>(::recv(it.key(), &byte, 1, MSG_DONTWAIT));
            it.value().lastMs = now;
        }
    }

    void run()
    {
        std::vector<epoll_event> events(1024);
        while (!m_stop) {
            // One that cannot be opened now (no port free for a moment) is
            // tried again at the next turn.
            std::vector<Opening> toOpen;
            toOpen.swap(m_toOpen);
            for (const Opening& opening : toOpen) {
                if (!open(opening))
                    m_toOpen.push_back(opening);
            }
            trickle();
            const int n = ::epoll_wait(m_epoll, events.data(), int(events.size()), 10);
            for (int i = 0; i < n; ++i) {
                const int fd = int(quint32(events[i].data.u64));
                const Opening opening{
                    size_t((events[i].data.u64 >> 32) & 0xff), size_t((events[i].data.u64 >> 41) & 0xffff)};
                const size_t kind = opening.kind;
                const bool connecting = (events[i].data.u64 >> 40) & 1;
                int error = 0;
                socklen_t length = sizeof error;
                if (!connecting || (events[i].events & (EPOLLERR | EPOLLHUP))
                    || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
                    // An answer, the server's close or a reset: again.
                    closeClient(fd, opening);
                    continue;
                }
                const QByteArray& request = m_kinds.at(kind).request;
                epoll_event event{};
                event.events = EPOLLRDHUP | (m_kinds.at(kind).readsAnswer ? quint32(EPOLLIN) : 0u);
                event.data.u64 = tag(fd, opening, false);
                if (::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) != request.size()
                    || ::epoll_ctl(m_epoll, EPOLL_CTL_MOD, fd, &event) != 0)
                    closeClient(fd, opening);
                else if (m_kinds.at(kind).trickleMs > 0)
                    m_trickling.insert(fd, {kind, m_clock.elapsed()});
            }
        }
        for (const int fd : std::as_const(m_open))
            ::close(fd);
    }

    int m_epoll;
    std::vector<Kind> m_kinds;
    sockaddr_in m_to{};
    std::vector<sockaddr_in> m_froms;
    std::vector<Opening> m_toOpen;
    QSet<int> m_open;
    // A client that trickles: its kind and when it last took a byte.
    struct Trickling {
        size_t kind = 0;
        qint64 lastMs = 0;
    };
    QHash<int, Trickling> m_trickling;
    QElapsedTimer m_clock;
    std::atomic<qint64> m_connections{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
