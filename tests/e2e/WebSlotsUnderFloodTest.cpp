#include "platform/LocalListener.h"
#include "tests/e2e/ChurningClients.h"
#include "tests/e2e/LiveWeb.h"
#include "tests/e2e/LocalSlash64.h"
#include "tests/support/WaitUntil.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QByteArray kUserAndPassword = "ada:Vq3-secret-8Lm";
const QByteArray kCredentials = "Authorization: Basic " + kUserAndPassword.toBase64() + "\r\n";
const QByteArray kBigFile = "GET /big.bin HTTP/1.0\r\n" + kCredentials + "\r\n";
const QByteArray kCallsPage = "GET /calls HTTP/1.0\r\n" + kCredentials + "\r\n";
constexpr qint64 kBigFileBytes = 8 * 1024 * 1024;

// How long the owner reads while the flood goes on: past the few seconds in
// which a flood used to cut a download. ROOM_FLOOD_MS lengthens it for a
// one-off measurement.
int floodMs()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("ROOM_FLOOD_MS", &ok);
    return ok && ms > 0 ? ms : 4000;
}

// A download read at a pace of its own on a thread of its own: up to
// bytesPerStep, then a pause of stepMs, as a slow link or a player would.
class PacedDownload {
public:
    PacedDownload(int fd, qint64 bytesPerStep, int stepMs)
        : m_fd(fd)
        , m_thread([this, bytesPerStep, stepMs] { run(bytesPerStep, stepMs); })
    {
    }
    ~PacedDownload()
    {
        m_stop = true;
        m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    PacedDownload(const PacedDownload&) = delete;
    PacedDownload& operator=(const PacedDownload&) = delete;

    qint64 received() const { return m_received; }
    // The server closed or reset the connection before the download was done.
    bool cut() const { return m_cut; }
    std::string why() const { return m_why; }

private:
    void run(qint64 bytesPerStep, int stepMs)
    {
        QElapsedTimer since;
        since.start();
        std::vector<char> buffer(static_cast<size_t>(bytesPerStep), 0);
        while (!m_stop && !m_cut) {
            qint64 taken = 0;
            while (taken < bytesPerStep) {
                pollfd p{m_fd, POLLIN, 0};
                if (::poll(&p, 1, 50) != 1) {
                    if (m_stop)
                        return;
                    continue;
                }
                const ssize_t n = ::recv(m_fd, buffer.data(), size_t(bytesPerStep - taken), MSG_DONTWAIT);
                if (n > 0) {
                    taken += n;
                    m_received += n;
                    continue;
                }
                if (n < 0 && (errno == EAGAIN || errno == EINTR))
                    continue;
                if (m_received < kBigFileBytes) {
                    m_why = (n == 0 ? "closed" : std::string("reset: ") + std::strerror(errno)) + " after "
                        + std::to_string(since.elapsed()) + " ms";
                    m_cut = true;
                }
                return;
            }
            // The pause, a slice at a time: a reset meanwhile is seen at
            // once, also in a pause that lasts the whole test.
            for (int paused = 0; paused < stepMs && !m_stop; paused += kSliceMs) {
                pollfd p{m_fd, 0, 0}; // errors and hang-ups only
                if (::poll(&p, 1, std::min(kSliceMs, stepMs - paused)) == 1) {
                    m_why = "reset in a pause after " + std::to_string(since.elapsed()) + " ms";
                    m_cut = true;
                    return;
                }
            }
        }
    }

    static constexpr int kSliceMs = 50;

    int m_fd;
    std::atomic<qint64> m_received{0};
    std::atomic<bool> m_cut{false};
    std::atomic<bool> m_stop{false};
    std::string m_why;
    std::thread m_thread;
};

// Clients behind one address that connect at once, each sending its request
// as soon as its connection is made, or all of them thinkMs after all are
// connected, and read their answers to the end. Their answers: the bytes
// each got (empty when it got nothing, a reset among them).
std::vector<QByteArray> crowdAsks(quint16 port, int clients, const QByteArray& request, int thinkMs)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<pollfd> fds;
    for (int i = 0; i < clients; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0
            && errno != EINPROGRESS) {
            ::close(fd);
            continue;
        }
        fds.push_back({fd, POLLOUT, 0});
    }
    if (thinkMs > 0) {
        for (pollfd& p : fds)
            ::poll(&p, 1, testTimeout(5000));
        std::this_thread::sleep_for(std::chrono::milliseconds(thinkMs));
    }
    std::vector<QByteArray> answers(fds.size());
    std::vector<bool> open(fds.size(), true);
    size_t left = fds.size();
    const QDeadlineTimer deadline(testTimeout(20000));
    while (left > 0 && !deadline.hasExpired()) {
        if (::poll(fds.data(), fds.size(), 100) <= 0)
            continue;
        for (size_t i = 0; i < fds.size(); ++i) {
            pollfd& p = fds[i];
            if (!open[i] || !p.revents)
                continue;
            bool done = false;
            if (p.events == POLLOUT) {
                done = ::send(p.fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL)
                    != request.size();
                p.events = POLLIN;
            } else {
                char buffer[16384];
                const ssize_t n = ::recv(p.fd, buffer, sizeof buffer, 0);
                if (n > 0)
                    answers[i].append(buffer, n);
                done = n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR);
            }
            if (done) {
                ::close(p.fd);
                p.fd = -1; // poll skips it from now on
                open[i] = false;
                --left;
            }
        }
    }
    for (size_t i = 0; i < fds.size(); ++i) {
        if (open[i])
            ::close(fds[i].fd);
    }
    answers.resize(size_t(clients));
    return answers;
}

// What floods the web server: connections that send nothing, the start of a
// head and never its end, or a whole logged-in request for the large file of
// which they read nothing (a small receive buffer) or a byte every second to
// look as if they read. Each is opened again as soon as the server ends it.
enum class Flood { None, Idle, SlowHeads, LoggedInNonReaders, LoggedInTricklers };

// Whom the flood must not harm: the owner's downloads, each read at its own
// pace; a crowd of logged-in clients behind one address (a NAT, a proxy)
// that send their requests at once; two downloads of the owner's address
// that pause (a player that has read ahead), so that the server sees two
// answers of which their peer takes nothing; or the owner's page requests
// alone.
enum class Victim { Downloads, Crowd, PausedDownloads, Pages };

// The service's descriptors: as many as the test gives itself, or 128 (room
// for a few connections only).
enum class Descriptors { Plenty, Few };

struct FloodRow {
    const char* name; // what must hold, and against what
    Flood flood;
    int addresses;
    int connections;
    Victim victim;
    int crowd = 0;
    // How long the crowd thinks between connecting and asking.
    int thinkMs = 0;
    // How long a flood connection lives before its client closes it and
    // connects again, so that it never waits past the second a head may
    // take (0: until the server ends it).
    int lifeMs = 0;
    // Beside the flood, clients of its first 20 addresses that ask for the
    // calls page without credentials, twice a second each (401).
    bool refusedToo = false;
    // The flood comes from addresses of one IPv6 /64, not 127.0.0.x.
    bool oneSlash64 = false;
    Descriptors descriptors = Descriptors::Plenty;
    // How long after its connection the owner's page request sends its head.
    int headLateMs = 0;
};

// A failing row is named by what must hold.
void PrintTo(const FloodRow& row, std::ostream* out)
{
    *out << row.name;
}

class WebSlotsUnderFlood : public LiveWeb, public ::testing::WithParamInterface<FloodRow> {
protected:
    void SetUp() override
    {
        LiveWeb::SetUp();
        // The flood's connections beside the test's own.
        raiseDescriptorLimit();
        ASSERT_TRUE(QDir(env.programFolder()).mkpath(u"WWW"_s));
        QFile big(env.programFolder() + u"/WWW/big.bin"_s);
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(kBigFileBytes));
        big.close();
        protect(u"ada"_s, QString::fromLatin1(kUserAndPassword.mid(4)));
    }

    static std::unique_ptr<ChurningClients> startFlood(
        quint16 port, const FloodRow& row, const LocalSlash64* slash64)
    {
        std::vector<QByteArray> froms;
        for (int i = 0; i < row.addresses; ++i) {
            // 127.0.0.2 on, past 127.0.0.254 into 127.0.1.1 and on.
            froms.push_back(slash64 ? slash64->address(i)
                                    : "127.0." + QByteArray::number((i + 1) / 254) + '.'
                        + QByteArray::number((i + 1) % 254 + 1));
        }
        ChurningClients::Kind kind{row.connections, QByteArray(), true};
        if (row.flood == Flood::SlowHeads)
            kind.request = "GET /calls HTTP/1.0\r\nX-Slow: ";
        if (row.flood == Flood::LoggedInNonReaders)
            kind = {row.connections, kBigFile, false, 1024};
        if (row.flood == Flood::LoggedInTricklers)
            kind = {row.connections, kBigFile, false, 1024, 1000};
        kind.lifeMs = row.lifeMs;
        // Told no, a renewing client tries again a moment later.
        kind.gapMs = row.lifeMs > 0 ? 50 : 0;
        std::vector<ChurningClients::Kind> kinds{kind};
        if (row.refusedToo) {
            ChurningClients::Kind refused{std::min(20, row.addresses), "GET /calls HTTP/1.0\r\n\r\n", true};
            refused.gapMs = 500;
            kinds.push_back(refused);
        }
        return std::make_unique<ChurningClients>(port, froms, kinds);
    }

    // A request of the owner's for the calls page from 127.0.0.1, its head
    // sent headLateMs after its connection, timed to the end of its answer.
    QByteArray timedCallsPage(qint64& took, int headLateMs = 0) const
    {
        QElapsedTimer timer;
        timer.start();
        const int fd = openAndAsk(QByteArray());
        if (headLateMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(headLateMs)); // a slow link's head
        const bool sent = fd >= 0
            && ::send(fd, kCallsPage.constData(), size_t(kCallsPage.size()), MSG_NOSIGNAL)
                == kCallsPage.size();
        const QByteArray answer = sent ? readToEnd(fd) : QByteArray();
        if (fd >= 0 && !sent)
            ::close(fd);
        took = timer.elapsed();
        return answer;
    }
};

// The owner downloads the large file three times from 127.0.0.1 while the
// flood goes on: at 64 KB/s, at 4 KB/s (a window that stays shut for many
// seconds between its openings) and in 64 KB reads a second apart. None is
// cut, each goes on at its pace, and the owner's page is answered beside.
TEST_P(WebSlotsUnderFlood, WhatMustHold)
{
    const FloodRow& row = GetParam();
    std::optional<LocalSlash64> slash64;
    if (row.oneSlash64) {
        slash64.emplace();
        if (!slash64->isRouted()) {
            if (qEnvironmentVariable("CI") == u"true")
                FAIL() << slash64->problem();
            GTEST_SKIP() << slash64->problem();
        }
    }
    ASSERT_NO_FATAL_FAILURE(startServing());
    ASSERT_TRUE(ask(kCallsPage).startsWith("HTTP/1.0 200 OK"));
    if (row.descriptors == Descriptors::Few) {
        ASSERT_TRUE(holdDescriptorsTo(128, true));
    }

    std::vector<std::unique_ptr<PacedDownload>> downloads;
    struct Pace {
        qint64 bytesPerStep;
        int stepMs;
    };
    std::vector<Pace> paces{{16 * 1024, 250}, {1024, 250}, {64 * 1024, 1000}};
    // A block, then a pause as long as the test.
    if (row.victim == Victim::PausedDownloads)
        paces = {{64 * 1024, 3600 * 1000}, {64 * 1024, 3600 * 1000}};
    if (row.victim == Victim::Downloads || row.victim == Victim::PausedDownloads) {
        for (const Pace& pace : paces) {
            const int fd = openAndAsk(kBigFile);
            ASSERT_GE(fd, 0);
            downloads.push_back(std::make_unique<PacedDownload>(fd, pace.bytesPerStep, pace.stepMs));
        }
        // Each has begun before the flood comes.
        for (const auto& download : downloads)
            ASSERT_TRUE(waitUntil([&] { return download->received() > 0; }));
    }

    const std::unique_ptr<ChurningClients> flood = startFlood(port, row, slash64 ? &*slash64 : nullptr);
    // The flood holds every slot it can get, and those ended come back;
    // a logged-in non-reader is ended for nobody but the owner.
    const bool loggedIn = row.flood == Flood::LoggedInNonReaders || row.flood == Flood::LoggedInTricklers;
    const qint64 renewed = loggedIn ? 0 : std::min(64, row.connections);
    if (row.flood != Flood::None) {
        ASSERT_TRUE(waitUntil([&] { return flood->connections() >= row.connections + renewed; }, 20000))
            << flood->connections() << " connections opened";
    }

    if (row.victim == Victim::Crowd) {
        int served = 0;
        QByteArray refused;
        for (const QByteArray& answer : crowdAsks(port, row.crowd, kCallsPage, row.thinkMs)) {
            if (answer.startsWith("HTTP/1.0 200 OK") && isWhole(answer))
                ++served;
            else if (refused.isEmpty())
                refused = answer.left(60).isEmpty() ? QByteArray("nothing") : answer.left(60);
        }
        EXPECT_EQ(served, row.crowd) << "the first not served got: " << refused.constData();
        std::cout << row.name << ": " << served << " of " << row.crowd << " served beside "
                  << flood->connections() << " flood connections\n";
        return;
    }

    QElapsedTimer flooding;
    flooding.start();
    qint64 slowest = 0;
    int pages = 0;
    while (flooding.elapsed() < floodMs()) {
        qint64 took = 0;
        const QByteArray answer = timedCallsPage(took, row.headLateMs);
        slowest = std::max(slowest, took);
        ++pages;
        EXPECT_TRUE(answer.startsWith("HTTP/1.0 200 OK"))
            << "page " << pages << ": " << answer.left(100).toStdString();
        for (size_t i = 0; i < downloads.size(); ++i)
            ASSERT_FALSE(downloads[i]->cut()) << "download " << i << " " << downloads[i]->why();
        QTest::qWait(200);
    }
    // Each went on at its pace: what the kernel held for it at the start
    // would last the slowest a minute, so it is counted from what was read.
    const qint64 seconds = flooding.elapsed() / 1000;
    QByteArray read;
    for (size_t i = 0; i < downloads.size(); ++i) {
        const qint64 paced = paces[i].bytesPerStep * 1000 / paces[i].stepMs * seconds;
        EXPECT_GE(downloads[i]->received(), paced / 2) << "download " << i;
        read += ' ' + QByteArray::number(downloads[i]->received());
    }
    // A page of the owner's waits a few seconds at most: the time after
    // which an answer of which nothing is taken makes room, and a margin.
    EXPECT_LT(slowest, testTimeout(1500));
    std::cout << row.name << ": downloads read" << read.constData() << " bytes; " << pages
              << " pages, the slowest " << slowest << " ms; " << flood->connections()
              << " flood connections\n";
    if (row.descriptors == Descriptors::Few)
        unloadSayingOnlyShortages();
}

std::string rowName(const ::testing::TestParamInfo<FloodRow>& info)
{
    return info.param.name;
}

// A suite of rows per kind of flood, so that they run side by side.
INSTANTIATE_TEST_SUITE_P(Idle, WebSlotsUnderFlood,
    ::testing::Values(FloodRow{"From1_DownloadsGoOn", Flood::Idle, 1, 320, Victim::Downloads},
        FloodRow{"From8_DownloadsGoOn", Flood::Idle, 8, 320, Victim::Downloads},
        FloodRow{"From64_DownloadsGoOn", Flood::Idle, 64, 320, Victim::Downloads}),
    rowName);
INSTANTIATE_TEST_SUITE_P(SlowHeads, WebSlotsUnderFlood,
    ::testing::Values(FloodRow{"From1_DownloadsGoOn", Flood::SlowHeads, 1, 320, Victim::Downloads},
        FloodRow{"From8_DownloadsGoOn", Flood::SlowHeads, 8, 320, Victim::Downloads},
        FloodRow{"From64_DownloadsGoOn", Flood::SlowHeads, 64, 320, Victim::Downloads}),
    rowName);
INSTANTIATE_TEST_SUITE_P(LoggedInNonReaders, WebSlotsUnderFlood,
    ::testing::Values(FloodRow{"From1_DownloadsGoOn", Flood::LoggedInNonReaders, 1, 320, Victim::Downloads},
        FloodRow{"From8_DownloadsGoOn", Flood::LoggedInNonReaders, 8, 320, Victim::Downloads},
        FloodRow{"From64_DownloadsGoOn", Flood::LoggedInNonReaders, 64, 320, Victim::Downloads},
        FloodRow{"TricklingFrom8_DownloadsGoOn", Flood::LoggedInTricklers, 8, 320, Victim::Downloads}),
    rowName);
INSTANTIATE_TEST_SUITE_P(Crowd, WebSlotsUnderFlood,
    ::testing::Values(FloodRow{"Alone_300AreAllServed", Flood::None, 1, 0, Victim::Crowd, 300},
        // Their heads come a moment after the connections: within the
        // second a head may take.
        FloodRow{"Alone_300ThatAskAMomentLaterAreAllServed", Flood::None, 1, 0, Victim::Crowd, 300, 200},
        FloodRow{"BesideIdleFrom8_300AreAllServed", Flood::Idle, 8, 320, Victim::Crowd, 300},
        FloodRow{"BesideIdleFrom64_300AreAllServed", Flood::Idle, 64, 320, Victim::Crowd, 300}),
    rowName);

// Strangers' floods that once kept the owner out or cut an answer: each row
// is what a stranger did, and what must hold against it.
INSTANTIATE_TEST_SUITE_P(Strangers, WebSlotsUnderFlood,
    ::testing::Values(
        // Requests without credentials need no slot: they never end an
        // answer, not even one of two that their peer has paused.
        FloodRow{.name = "IdleAndRefusedFrom64_TwoPausedDownloadsOfOneAddressGoOn",
            .flood = Flood::Idle,
            .addresses = 64,
            .connections = 320,
            .victim = Victim::PausedDownloads,
            .lifeMs = 700,
            .refusedToo = true},
        // A request outranks every connection without one, however few
        // each address holds.
        FloodRow{.name = "OneIdleEachFrom20At128Descriptors_PagesServed",
            .flood = Flood::Idle,
            .addresses = 20,
            .connections = 20,
            .victim = Victim::Pages,
            .lifeMs = 800,
            .descriptors = Descriptors::Few},
        // A head on its way has its moment, though no address holds more
        // than its own: it is read again before it is told no.
        FloodRow{.name = "OneIdleEachFrom20At128Descriptors_LateHeadsServed",
            .flood = Flood::Idle,
            .addresses = 20,
            .connections = 20,
            .victim = Victim::Pages,
            .lifeMs = 800,
            .descriptors = Descriptors::Few,
            .headLateMs = 50},
        // A head slower than that moment takes, on its way, the place of one
        // of an address that holds more, a /64 counting as one address.
        FloodRow{.name = "TwentyIdleFrom1At128Descriptors_SlowHeadsServed",
            .flood = Flood::Idle,
            .addresses = 1,
            .connections = 20,
            .victim = Victim::Pages,
            .lifeMs = 800,
            .descriptors = Descriptors::Few,
            .headLateMs = 300},
        FloodRow{.name = "OneIdleEachFrom20OfOneSlash64At128Descriptors_SlowHeadsServed",
            .flood = Flood::Idle,
            .addresses = 20,
            .connections = 20,
            .victim = Victim::Pages,
            .lifeMs = 800,
            .oneSlash64 = true,
            .descriptors = Descriptors::Few,
            .headLateMs = 300},
        FloodRow{.name = "SlotsAndLineFullFrom8_LateHeadsServed",
            .flood = Flood::Idle,
            .addresses = 8,
            .connections = 1280,
            .victim = Victim::Pages,
            .lifeMs = 800,
            .headLateMs = 50}),
    rowName);

} // namespace
