#include "platform/AcceptLoop.h"
#include "platform/LocalListener.h"

#include "tests/support/WaitUntil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace {

// A TCP listener on 127.0.0.1 with the largest queue the system allows.
class Listener {
public:
    Listener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), length) != 0
            || ::listen(m_fd, AcceptLoop::largestBacklog()) != 0
            || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_address = address;
    }
    ~Listener()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    int fd() const { return m_fd; }
    bool listening() const { return m_address.sin_port != 0; }
    // A client whose connection waits in the queue; -1 on failure.
    int connectClient() const
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&m_address), sizeof m_address) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

private:
    int m_fd = -1;
    sockaddr_in m_address{};
};

TEST(AcceptLoop, OneWakeTakesEveryWaitingConnection)
{
    raiseDescriptorLimit();
    Listener listener;
    ASSERT_TRUE(listener.listening());
    // Far more than a batch of old, fewer than the queue holds.
    const int waiting = 1000;
    std::vector<int> clients;
    for (int i = 0; i < waiting; ++i) {
        clients.push_back(listener.connectClient());
        ASSERT_GE(clients.back(), 0) << i;
    }
    int taken = 0;
    AcceptLoop loop(listener.fd(), [&](int fd) {
        ++taken;
        ::close(fd);
    });
    // Every connection waits when the loop first looks: left for a later
    // wake, the queue fills again under churn.
    const QDeadlineTimer deadline(testTimeout(5000));
    while (taken == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents();
    EXPECT_EQ(taken, waiting);
    for (const int fd : clients)
        ::close(fd);
}

// While the room check says no, connections wait in the queue untaken; once
// it says yes they are all taken, with no new connection to wake the loop.
TEST(AcceptLoop, ConnectionsWaitWhileTheRoomCheckSaysNo)
{
    Listener listener;
    ASSERT_TRUE(listener.listening());
    std::vector<int> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(listener.connectClient());
        ASSERT_GE(clients.back(), 0) << i;
    }
    int taken = 0;
    int asked = 0;
    bool room = false;
    AcceptLoop loop(listener.fd(), [&](int fd) {
        ++taken;
        ::close(fd);
    });
    loop.setRoomCheck([&] {
        ++asked;
        return room;
    });
    ASSERT_TRUE(waitUntil([&] { return asked > 0; }));
    EXPECT_TRUE(staysFalse([&] { return taken > 0; }, 300));
    // It rests between questions rather than spin on the queue.
    EXPECT_LT(asked, 10);
    room = true;
    EXPECT_TRUE(waitUntil([&] { return taken == 3; }));
    for (const int fd : clients)
        ::close(fd);
}

// A stream of connections that never ends (each one taken brings another,
// as clients ended to make room connect again at once) still lets other
// events have their turn, though each connection costs the handler a while.
TEST(AcceptLoop, AStreamThatNeverEndsLetsOtherEventsIn)
{
    raiseDescriptorLimit();
    Listener listener;
    ASSERT_TRUE(listener.listening());
    std::vector<int> clients{listener.connectClient()};
    QObject context;
    int taken = 0;
    int takenWhenOthersRan = -1;
    AcceptLoop loop(listener.fd(), [&](int fd) {
        // Queued behind the wake that takes this connection.
        if (++taken == 1)
            QTimer::singleShot(0, &context, [&] { takenWhenOthersRan = taken; });
        ::close(fd);
        clients.push_back(listener.connectClient());
        QThread::usleep(1000); // the handler's own work for each
    });
    ASSERT_TRUE(waitUntil([&] { return takenWhenOthersRan >= 0; }, 10000));
    // Far fewer than the queue can hold, which a wake took at most before.
    EXPECT_LT(takenWhenOthersRan, 1000);
    for (const int fd : clients)
        ::close(fd);
}

} // namespace
