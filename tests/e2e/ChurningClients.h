#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

// Clients of one address, or spread over several (IPv4 or IPv6), that each
// connect again as soon as the server closes them, on a thread of their own,
// so that what the server ends to make room is there again at once.
class ChurningClients {
public:
    // One kind of client: how many of it, what each sends once connected
    // (nothing, the start of a head, a whole request), whether it reads the
    // answer (one that does connects again as soon as any answer comes; one
    // that does not only sees the end of its connection), the receive
    // buffer it asks for (0: the system's), for one that does not read, how
    // often it takes one byte all the same (0: never), to look as if it
    // read, how long a connection lives before the client closes it and
    // connects again at once (0: until the server ends it), and how long a
    // client waits after the server has ended its connection before it
    // connects again (0: not at all).
    struct Kind {
        int count = 0;
        QByteArray request;
        bool readsAnswer = false;
        int receiveBufferBytes = 0;
        int trickleMs = 0;
        int lifeMs = 0;
        int gapMs = 0;
    };

    ChurningClients(quint16 port, const char* from, std::vector<Kind> kinds)
        : ChurningClients(port, std::vector<QByteArray>{from}, std::move(kinds))
    {
    }
    // Each kind's clients spread evenly over the addresses: a client
    // connects again from the address it had. An IPv6 address asks [::1],
    // and may be any of a prefix routed to this machine.
    ChurningClients(quint16 port, const std::vector<QByteArray>& froms, std::vector<Kind> kinds)
        : m_epoll(::epoll_create1(EPOLL_CLOEXEC))
        , m_kinds(std::move(kinds))
    {
        m_to4.sin_family = AF_INET;
        m_to4.sin_port = htons(port);
        m_to4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_to6.sin6_family = AF_INET6;
        m_to6.sin6_port = htons(port);
        m_to6.sin6_addr = in6addr_loopback;
        for (const QByteArray& from : froms) {
            sockaddr_storage address{};
            auto* const v4 = reinterpret_cast<sockaddr_in*>(&address);
            auto* const v6 = reinterpret_cast<sockaddr_in6*>(&address);
            if (::inet_pton(AF_INET, from.constData(), &v4->sin_addr) == 1)
                v4->sin_family = AF_INET;
            else if (::inet_pton(AF_INET6, from.constData(), &v6->sin6_addr) == 1)
                v6->sin6_family = AF_INET6;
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
    // A client to connect: its kind, the index of its address, and the
    // time it may connect again (of m_clock).
    struct Opening {
        size_t kind = 0;
        size_t from = 0;
        qint64 notBeforeMs = 0;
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
        const sockaddr_storage& from = m_froms.at(opening.from);
        const bool v6 = from.ss_family == AF_INET6;
        const int fd = ::socket(from.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        // Before the connection, so the window it offers is the small one.
        if (const int bytes = m_kinds.at(kind).receiveBufferBytes; bytes > 0)
            ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
        const int on = 1;
        if (v6)
            ::setsockopt(fd, IPPROTO_IPV6, IPV6_FREEBIND, &on, sizeof on);
        const socklen_t length = v6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
        const sockaddr* const to
            = v6 ? reinterpret_cast<const sockaddr*>(&m_to6) : reinterpret_cast<const sockaddr*>(&m_to4);
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&from), length) != 0
            || (::connect(fd, to, length) != 0 && errno != EINPROGRESS)) {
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
        m_open.insert(fd, {opening, m_clock.elapsed()});
        ++m_connections;
        return true;
    }

    void closeClient(int fd, Opening opening, bool endedByServer = true)
    {
        ::close(fd);
        m_open.remove(fd);
        m_trickling.remove(fd);
        opening.notBeforeMs = m_clock.elapsed() + (endedByServer ? m_kinds.at(opening.kind).gapMs : 0);
        m_toOpen.push_back(opening);
    }

    // Closes the connections that have lived their time; they connect again.
    void renew()
    {
        const qint64 now = m_clock.elapsed();
        std::vector<std::pair<int, Opening>> over;
        for (auto it = m_open.cbegin(); it != m_open.cend(); ++it) {
            const int life = m_kinds.at(it.value().opening.kind).lifeMs;
            if (life > 0 && now - it.value().openedMs >= life)
                over.emplace_back(it.key(), it.value().opening);
        }
        for (const auto& [fd, opening] : over) {
            ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, fd, nullptr);
            closeClient(fd, opening, false);
        }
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
            const qint64 now = m_clock.elapsed();
            for (const Opening& opening : toOpen) {
                if (opening.notBeforeMs > now || !open(opening))
                    m_toOpen.push_back(opening);
            }
            trickle();
            renew();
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
        for (auto it = m_open.cbegin(); it != m_open.cend(); ++it)
            ::close(it.key());
    }

    int m_epoll;
    std::vector<Kind> m_kinds;
    sockaddr_in m_to4{};
    sockaddr_in6 m_to6{};
    std::vector<sockaddr_storage> m_froms;
    std::vector<Opening> m_toOpen;
    // An open client: how it was opened, and when.
    struct Open {
        Opening opening;
        qint64 openedMs = 0;
    };
    QHash<int, Open> m_open;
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
