#include "tests/service/web/WebFixture.h"
#include "tests/service/web/WebTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include "platform/LocalListener.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>

#include <QFile>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iterator>
#include <list>
#include <optional>
#include <thread>
#include <vector>

namespace {

const QByteArray kCalls = "GET /calls HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";

// A server limit that must not run out during a test, however slowly the
// machine sets up its hundreds of connections: what the test sees is then
// the server's choice, not the clock's.
const int kNeverMs = testTimeout(120000);

// A client's receive buffer that a large answer fills at once.
constexpr int kSmallReceiveBuffer = 4096;

// The n-th of the loopback addresses the test's slow clients come from.
QByteArray otherAddress(int n)
{
    return "127.0.0." + QByteArray::number(2 + n);
}

// Whether the server has closed the client's connection (without a word).
bool closedSilently(Client& client, int timeoutMs)
{
    bool closed = false;
    return client.readToEnd(timeoutMs, &closed).isEmpty() && closed;
}

// Bytes waiting in the send queues of the server's side of the
// connections to port (their local port), as the kernel lists them.
qint64 serverSendQueue(quint16 port)
{
    qint64 queued = 0;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() < 5 || fields.at(3) != "01") // established
                continue;
            const QByteArray local = fields.at(1);
            if (local.mid(local.lastIndexOf(':') + 1).toUInt(nullptr, 16) != port)
                continue;
            queued += fields.at(4).left(fields.at(4).indexOf(':')).toLongLong(nullptr, 16);
        }
    }
    return queued;
}

class WebSlotsTest : public ::testing::Test {
protected:
    void SetUp() override { WebFixture::install(); }

    static bool waitForSlots(ServerThread& server, int taken)
    {
        return waitUntil([&] { return server.slotsTaken() == taken; }, 5000);
    }

    // Clients that each hold a slot with half a request head, from as many
    // addresses as their number needs (32 from each).
    static void holdSlots(std::list<Client>& clients, quint16 port, int count)
    {
        for (int i = 0; i < count; ++i) {
            clients.emplace_back(port, otherAddress(i / 32).constData());
            ASSERT_TRUE(clients.back().connected()) << i;
            ASSERT_TRUE(clients.back().send("GET /calls HTTP/1.0\r\n")) << i;
        }
    }

    TestEnvironment env;
};

TEST_F(WebSlotsTest, HeadMustBeWholeWithinItsTimeHoweverItTrickles)
{
    const int headMs = 1000;
    ServerThread server(openWebSettings(), headMs);
    QElapsedTimer connected;
    connected.start();
    Client client(server.port());
    ASSERT_TRUE(client.send("GET /calls HTTP/1.0\r\n"));
    // One header line every 100 ms keeps a per-line bound waiting for ever;
    // the head's bound counts from the connection.
    bool closed = false;
    for (int line = 0; !closed && connected.elapsed() < testTimeout(3 * headMs); ++line) {
        client.send("X-Line: " + QByteArray::number(line) + "\r\n");
        closed = closedSilently(client, 100);
    }
    EXPECT_TRUE(closed) << "still open after " << connected.elapsed() << " ms";
    // A timer may end a little early; half its time is surely not per line.
    EXPECT_GE(connected.elapsed(), headMs / 2);
    EXPECT_TRUE(waitForSlots(server, 0));
}

TEST_F(WebSlotsTest, OneAddressKeepsAtMostItsShareWaitingForHeads)
{
    ServerThread server(openWebSettings(), kNeverMs);
    std::list<Client> slow;
    ASSERT_NO_FATAL_FAILURE(holdSlots(slow, server.port(), 32));
    ASSERT_TRUE(waitForSlots(server, 32));

    // One more of that address without its head is told so and closed; the
    // others stay.
    Client extra(server.port(), otherAddress(0).constData());
    ASSERT_TRUE(extra.send("GET /calls HTTP/1.0\r\n"));
    const Answer refused = splitAnswer(extra.readToEnd(testTimeout(3000)));
    EXPECT_EQ(refused.statusLine, "HTTP/1.0 503 Service Unavailable");
    EXPECT_EQ(refused.header("Content-Length").toLongLong(), refused.body.size());
    EXPECT_FALSE(refused.body.isEmpty());
    EXPECT_EQ(server.slotsTaken(), 32);

    // One that sends its request at once makes the server wait for nothing:
    // it is served, from that address as from another. Sent while the server
    // is held, it is whole when taken, whatever the machine's speed (else a
    // slow client's request could come after the moment an address over its
    // share has for its head).
    std::optional<Client> whole;
    server.whileHeld([&] {
        whole.emplace(server.port(), otherAddress(0).constData());
        ASSERT_TRUE(whole->send(kCalls));
    });
    EXPECT_EQ(splitAnswer(whole->readToEnd(testTimeout(3000))).statusLine, "HTTP/1.0 200 OK");
    EXPECT_EQ(splitAnswer(exchange(server.port(), kCalls)).statusLine, "HTTP/1.0 200 OK");

    // A place given back is the address's to take again.
    slow.pop_front();
    ASSERT_TRUE(waitForSlots(server, 31));
    slow.emplace_back(server.port(), otherAddress(0).constData());
    ASSERT_TRUE(slow.back().send("GET /calls HTTP/1.0\r\n"));
    ASSERT_TRUE(waitForSlots(server, 32));
    EXPECT_FALSE(closedSilently(slow.back(), 50));
    ASSERT_TRUE(slow.back().send("\r\n"));
    EXPECT_EQ(splitAnswer(slow.back().readToEnd(testTimeout(3000))).statusLine, "HTTP/1.0 200 OK");
}

// Clients behind one address that read their answers, however slowly, are
// all served: when every slot holds an answer that goes on, a new connection
// waits for a free slot.
TEST_F(WebSlotsTest, AnswersThatGoOnAreNeverEndedToMakeRoom)
{
    // No limit may free a reader's slot while a slow machine sets up the
    // others: that would be room made by time, not by the late client.
    ServerThread server(openWebSettings(), kNeverMs, 16 * 1024, true,
        [](frmHTTP::Options& options) { options.limits.unauthenticatedAnswerMs = kNeverMs; });
    WebFixture::writeFile(QStringLiteral("WWW/huge.bin"), QByteArray(8 * 1024 * 1024, 'b'));
    // A slot taken before its request was read still waits for its head,
    // and a late client may rightly take it: each reader is answered before
    // the next comes. Filling a reader's socket buffers costs the server a
    // moment of its own on a loaded sanitizer build, so the bound is each
    // reader's, not one for all 256.
    std::list<Client> readers;
    for (int i = 0; i < frmHTTP::kSlotCount; ++i) {
        readers.emplace_back(server.port(), otherAddress(0).constData(), kSmallReceiveBuffer);
        ASSERT_TRUE(readers.back().send("GET /huge.bin HTTP/1.0\r\n\r\n")) << i;
        ASSERT_TRUE(readers.back().readSome(1, testTimeout(3000))) << "reader " << i << " has no answer";
    }
    ASSERT_EQ(server.slotsTaken(), frmHTTP::kSlotCount);
    // Each takes a buffer's worth at a time, as over a slow link.
    std::atomic<int> rounds{0};
    std::atomic<bool> reading{true};
    std::thread pace([&] {
        while (reading) {
            for (Client& reader : readers)
                reader.readWaiting(kSmallReceiveBuffer);
            ++rounds;
            std::this_thread::sleep_for(std::chrono::milliseconds(20)); // the readers' pace
        }
    });
    // Every reader has taken some before the late one comes.
    EXPECT_TRUE(waitUntil([&] { return rounds >= 2; }));
    Client late(server.port());
    ASSERT_TRUE(late.send(kCalls));
    // Several times the moment after which an answer counts as going nowhere.
    EXPECT_FALSE(late.readSome(1, 1500)) << "answered in the place of a reader";
    reading = false;
    pace.join();
    EXPECT_EQ(std::count_if(readers.begin(), readers.end(), [](const Client& r) { return r.ended(); }), 0);
    // Once one goes, the late one has its place.
    readers.pop_back();
    EXPECT_EQ(splitAnswer(late.readToEnd(testTimeout(5000))).statusLine, "HTTP/1.0 200 OK");
}

// Clients that take nothing of their answers hold every slot but one, whose
// head is on its way. A whole request ends the head on its way first: a
// request that has come outranks one that has not, of whatever address. Once
// every slot holds an answer that goes nowhere, the next request ends one of
// the address that holds the most of them, not the lone one of another
// address, and the journals say whose answer was ended and why.
TEST_F(WebSlotsTest, ARequestEndsAHeadThatHasNotComeThenAnAnswerThatGoesNowhere)
{
    ServerThread server(openWebSettings(), kNeverMs, 16 * 1024, true, [](frmHTTP::Options& options) {
        options.limits.unauthenticatedAnswerMs = kNeverMs;
        options.limits.yieldMs = 300;
    });
    WebFixture::writeFile(QStringLiteral("WWW/huge.bin"), QByteArray(8 * 1024 * 1024, 'b'));
    const auto stalledRequest = [&](std::list<Client>& clients, int address) {
        clients.emplace_back(server.port(), otherAddress(address).constData(), kSmallReceiveBuffer);
        ASSERT_TRUE(clients.back().send("GET /huge.bin HTTP/1.0\r\n\r\n"));
        ASSERT_TRUE(clients.back().readSome(1, testTimeout(3000))) << "no answer";
    };
    std::list<Client> stalled;
    for (int i = 0; i < frmHTTP::kSlotCount - 1; ++i)
        ASSERT_NO_FATAL_FAILURE(stalledRequest(stalled, i == 0 ? 1 : 0)) << i;
    Client coming(server.port(), otherAddress(2).constData());
    ASSERT_TRUE(coming.send("GET /calls HTTP/1.0\r\n"));
    ASSERT_TRUE(waitForSlots(server, frmHTTP::kSlotCount));
    const auto endedOfTheBusiest = [&] {
        return std::count_if(
            std::next(stalled.begin()), stalled.end(), [](const Client& c) { return c.ended(); });
    };

    Client late(server.port());
    ASSERT_TRUE(late.send(kCalls));
    EXPECT_EQ(splitAnswer(late.readToEnd(testTimeout(3000))).statusLine, "HTTP/1.0 200 OK");
    EXPECT_TRUE(waitUntil([&] { return coming.ended(); })) << "the head that had not come made room";
    EXPECT_FALSE(stalled.front().ended()) << "the other address keeps its slot";
    EXPECT_EQ(endedOfTheBusiest(), 0);
    EXPECT_TRUE(server.sysJournal().filter(QStringLiteral("was ended to make room")).isEmpty());

    // The late one's place is taken again by one that reads nothing.
    ASSERT_NO_FATAL_FAILURE(stalledRequest(stalled, 0));
    ASSERT_TRUE(waitForSlots(server, frmHTTP::kSlotCount));
    Client later(server.port());
    ASSERT_TRUE(later.send(kCalls));
    EXPECT_EQ(splitAnswer(later.readToEnd(testTimeout(3000))).statusLine, "HTTP/1.0 200 OK");
    EXPECT_TRUE(waitUntil([&] { return endedOfTheBusiest() == 1; })) << endedOfTheBusiest();
    EXPECT_FALSE(stalled.front().ended()) << "the other address keeps its slot";
    // The one that kept its slot still has the whole answer coming.
    EXPECT_TRUE(stalled.front().readSome(1024 * 1024, testTimeout(3000)));
    const QStringList said = server.sysJournal().filter(QStringLiteral("was ended to make room"));
    ASSERT_EQ(said.size(), 1) << said.join(u'\n').toStdString();
    EXPECT_TRUE(said.front().contains(QStringLiteral("The answer to ") + QString::fromLatin1(otherAddress(0))
        + QStringLiteral(
            " was ended to make room for a request of 127.0.0.1: its peer had taken none of it")))
        << said.front().toStdString();
    EXPECT_EQ(server.wwwJournal().filter(QStringLiteral("was ended to make room")).size(), 1);
}

// A client that takes nothing of a large answer holds a bounded part of it
// in the server's kernel: 256 such clients once held about a gigabyte.
TEST_F(WebSlotsTest, AReaderThatTakesNothingHoldsABoundedPartOfItsAnswer)
{
    ServerThread server(openWebSettings(), kNeverMs, 16 * 1024, true,
        [](frmHTTP::Options& options) { options.limits.unauthenticatedAnswerMs = kNeverMs; });
    WebFixture::writeFile(QStringLiteral("WWW/huge.bin"), QByteArray(16 * 1024 * 1024, 'b'));
    Client reader(server.port());
    ASSERT_TRUE(reader.send("GET /huge.bin HTTP/1.0\r\n\r\n"));
    ASSERT_TRUE(reader.readSome(1, testTimeout(3000)));
    // The queue fills while the reader's own buffer does, then stays.
    qint64 held = -1;
    int sameFor = 0;
    ASSERT_TRUE(waitUntil(
        [&] {
            const qint64 now = serverSendQueue(server.port());
            sameFor = now == held && now > 0 ? sameFor + 1 : 0;
            held = now;
            return sameFor >= 5;
        },
        testTimeout(10000)))
        << "the server's queue holds " << held;
    EXPECT_LE(held, HttpSlot::kSendBufferBytes * 4) << "bytes queued for a reader that reads nothing";
}

TEST_F(WebSlotsTest, FullSlotsMakeRoomFromTheLongestWaitingConnection)
{
    ServerThread server(openWebSettings(), kNeverMs);
    std::list<Client> slow;
    slow.emplace_back(server.port(), otherAddress(7).constData());
    ASSERT_TRUE(waitForSlots(server, 1)); // the one accepted first
    ASSERT_NO_FATAL_FAILURE(holdSlots(slow, server.port(), frmHTTP::kSlotCount - 1));
    ASSERT_TRUE(waitForSlots(server, frmHTTP::kSlotCount));

    // A request that finds every slot taken by connections that have not
    // authenticated is served without waiting for their time to run out.
    Client late(server.port());
    ASSERT_TRUE(late.send(kCalls));
    EXPECT_EQ(splitAnswer(late.readToEnd(testTimeout(3000))).statusLine, "HTTP/1.0 200 OK");
    EXPECT_TRUE(closedSilently(slow.front(), testTimeout(3000))) << "the longest waiting made room";
    EXPECT_FALSE(closedSilently(*std::next(slow.begin()), 50)) << "the others keep theirs";
    // The late one is done and the first gone: every other still holds its slot.
    EXPECT_EQ(server.slotsTaken(), frmHTTP::kSlotCount - 1) << "the others keep theirs";
}

// Every slot holds an answer its peer takes nothing of, all of one address.
// A request that will be refused needs no slot: it is answered at once and
// ends none of them, however busy their address.
TEST_F(WebSlotsTest, ARequestThatWillBeRefusedTakesNoSlotAndEndsNobody)
{
    WebAccessSettings settings = openWebSettings();
    settings.RCWWWProtect = 1;
    settings.RCWWWUserName = QStringLiteral("admin");
    settings.RCWWWPass = QStringLiteral("pw");
    ServerThread server(settings, kNeverMs, 1024, true, [](frmHTTP::Options& options) {
        options.limits.unauthenticatedAnswerMs = kNeverMs;
        // Stalled as soon as its peer has taken nothing for a moment.
        options.limits.yieldMs = 1;
    });
    WebFixture::writeFile(QStringLiteral("WWW/huge.bin"), QByteArray(8 * 1024 * 1024, 'b'));
    const QByteArray credentials = "Authorization: Basic " + QByteArray("admin:pw").toBase64() + "\r\n";
    std::list<Client> stalled;
    for (int i = 0; i < frmHTTP::kSlotCount; ++i) {
        stalled.emplace_back(server.port(), otherAddress(0).constData(), kSmallReceiveBuffer);
        ASSERT_TRUE(stalled.back().send("GET /huge.bin HTTP/1.0\r\n" + credentials + "\r\n")) << i;
        ASSERT_TRUE(stalled.back().readSome(1, testTimeout(3000))) << "reader " << i << " has no answer";
    }
    ASSERT_EQ(server.slotsTaken(), frmHTTP::kSlotCount);

    struct Refused {
        QByteArray request;
        QByteArray status;
    };
    const Refused refusals[] = {
        {kCalls, "HTTP/1.0 401 Access Denied"},
        {"GET /calls HTTP/1.0\r\nAuthorization: Basic " + QByteArray("admin:no").toBase64() + "\r\n\r\n",
            "HTTP/1.0 401 Access Denied"},
        {"GET /nothing.html HTTP/1.0\r\n" + credentials + "\r\n", "HTTP/1.0 404 Not Found"},
        {"GET /del?call=1 HTTP/1.0\r\n" + credentials + "\r\n", "HTTP/1.0 403 Forbidden"},
        {"PUT /calls HTTP/1.0\r\n" + credentials + "\r\n", "HTTP/1.0 501 Not Implemented"},
        {"GET /calls HTTP/1.0\r\nBad line\r\n\r\n", "HTTP/1.0 400 Bad Request"},
        {"GET /calls HTTP/1.0\r\nX-Long: " + QByteArray(2048, 'x'), "HTTP/1.0 400 Bad Request"},
    };
    for (const Refused& refused : refusals) {
        Client stranger(server.port(), otherAddress(1).constData());
        ASSERT_TRUE(stranger.send(refused.request));
        EXPECT_EQ(splitAnswer(stranger.readToEnd(testTimeout(3000))).statusLine, refused.status)
            << refused.request.left(40).constData();
    }
    EXPECT_EQ(std::count_if(stalled.begin(), stalled.end(), [](const Client& c) { return c.ended(); }), 0);
    EXPECT_EQ(server.slotsTaken(), frmHTTP::kSlotCount);
    EXPECT_EQ(server.wwwJournal().filter(QStringLiteral(" 401")).size(), 2)
        << server.wwwJournal().join(u'\n').toStdString();
}

TEST_F(WebSlotsTest, AuthenticatedConnectionsKeepTheirSlots)
{
    WebAccessSettings settings = openWebSettings();
    settings.RCWWWProtect = 1;
    settings.RCWWWUserName = QStringLiteral("admin");
    settings.RCWWWPass = QStringLiteral("pw");
    // Building an answer is the server's own time: the connection keeps
    // its slot meanwhile, and an authenticated one is not made to give it up.
    ServerThread server(settings, kNeverMs, 16 * 1024, true,
        [](frmHTTP::Options& options) { options.limits.unauthenticatedAnswerMs = 500; });
    const QByteArray big(8 * 1024 * 1024, 'b');
    WebFixture::writeFile(QStringLiteral("WWW/huge.bin"), big);
    const QByteArray request
        = "GET /huge.bin HTTP/1.0\r\nAuthorization: Basic " + QByteArray("admin:pw").toBase64() + "\r\n\r\n";

    // A reader that takes a little at a time outlives the bound of an
    // unauthenticated answer.
    Client reader(server.port());
    ASSERT_TRUE(reader.send(request));
    QElapsedTimer reading;
    reading.start();
    while (reading.elapsed() < 1500) {
        ASSERT_TRUE(reader.readSome(1024, testTimeout(3000))) << "cut after " << reading.elapsed() << " ms";
        QThread::msleep(20); // the reader's pace
    }
}

TEST_F(WebSlotsTest, AnswersThatStallOrTakeTooLongUnauthenticatedEnd)
{
    WebFixture::writeFile(QStringLiteral("WWW/huge.bin"), QByteArray(8 * 1024 * 1024, 'b'));
    const QByteArray request = "GET /huge.bin HTTP/1.0\r\n\r\n";
    {
        // A peer that takes nothing of its answer.
        ServerThread server(openWebSettings(), kNeverMs, 16 * 1024, true,
            [](frmHTTP::Options& options) { options.limits.stallMs = 500; });
        Client still(server.port());
        ASSERT_TRUE(still.send(request));
        ASSERT_TRUE(still.readSome(1, testTimeout(3000)));
        EXPECT_TRUE(waitForSlots(server, 0));
    }
    {
        // A peer that takes a little at a time, past the whole answer's bound.
        ServerThread server(openWebSettings(), kNeverMs, 16 * 1024, true,
            [](frmHTTP::Options& options) { options.limits.unauthenticatedAnswerMs = 500; });
        Client trickle(server.port());
        ASSERT_TRUE(trickle.send(request));
        QElapsedTimer reading;
        reading.start();
        bool cut = false;
        qint64 taken = 0;
        while (!cut && reading.elapsed() < testTimeout(5000)) {
            cut = !trickle.readSome(1024, testTimeout(3000));
            taken += 1024;
            QThread::msleep(20); // the reader's pace
        }
        EXPECT_TRUE(cut);
        EXPECT_LT(taken, 1024 * 1024) << "cut, not finished";
        EXPECT_TRUE(waitForSlots(server, 0));
    }
}

// A peer that reads steadily but slowly takes bytes all the time, while the
// server's socket, full, takes none from the server for seconds (it wants a
// third of its buffer free first): the answer goes on past the stall limit.
TEST_F(WebSlotsTest, AReaderThatTakesSlowlyKeepsItsAnswerThoughTheSocketStaysFull)
{
    const int stallMs = 1500;
    ServerThread server(openWebSettings(), kNeverMs, 16 * 1024, true, [](frmHTTP::Options& options) {
        options.limits.stallMs = stallMs;
        options.limits.unauthenticatedAnswerMs = kNeverMs;
    });
    WebFixture::writeFile(QStringLiteral("WWW/huge.bin"), QByteArray(8 * 1024 * 1024, 'b'));
    Client reader(server.port(), "127.0.0.1", kSmallReceiveBuffer);
    ASSERT_TRUE(reader.send("GET /huge.bin HTTP/1.0\r\n\r\n"));
    ASSERT_TRUE(reader.readSome(1, testTimeout(3000)));
    // 16 KB/s: the server's socket holds far more than that reads in the
    // whole test, so the server hands it nothing new meanwhile.
    QElapsedTimer reading;
    reading.start();
    qint64 taken = 0;
    while (reading.elapsed() < 3 * stallMs) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250)); // the reader's pace
        taken += reader.readWaiting(4096);
        ASSERT_FALSE(reader.ended()) << "cut after " << reading.elapsed() << " ms, " << taken
                                     << " bytes read";
    }
    EXPECT_GT(taken, 3 * stallMs / 250 * 4096 / 2) << "the reader was kept waiting";
    EXPECT_EQ(server.slotsTaken(), 1);
}

TEST_F(WebSlotsTest, ClosedConnectionsFreeTheirSlotsAtOnce)
{
    ServerThread server(openWebSettings(), kNeverMs);
    {
        std::list<Client> clients;
        for (int i = 0; i < frmHTTP::kSlotCount; ++i)
            clients.emplace_back(server.port(), otherAddress(i / 32).constData());
        ASSERT_TRUE(waitForSlots(server, frmHTTP::kSlotCount));
    }
    EXPECT_TRUE(waitForSlots(server, 0));
    EXPECT_EQ(splitAnswer(exchange(server.port(), kCalls)).statusLine, "HTTP/1.0 200 OK");
    // A peer going away is no error worth a journal line.
    EXPECT_TRUE(server.sysJournal().isEmpty()) << server.sysJournal().join(u'\n').toStdString();
}

// A burst of connections far larger than the slots, all at once while the
// server's loop is busy, waits in the kernel's queue: none is dropped (its
// peer would try again only a second later), and each is served.
TEST_F(WebSlotsTest, ABurstOfConnectionsWaitsInTheQueueAndIsEachServed)
{
    raiseDescriptorLimit();
    // The server on the test's own thread: it takes nothing while the
    // clients connect.
    frmHTTP::Options options;
    options.anyPort = true;
    options.now = &ServerThread::fixedNow;
    options.wwwJournal = [](const QString&) {};
    options.sysJournal = [](const QString&, qint32, const QString&) {};
    frmHTTP server(openWebSettings(), options);
    ASSERT_TRUE(server.start());

    const int burst = 4 * frmHTTP::kSlotCount;
    std::vector<int> clients;
    for (int i = 0; i < burst; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0) << i;
        clients.push_back(fd);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(server.serverPort());
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        ASSERT_TRUE(connected == 0 || errno == EINPROGRESS) << i << ": " << std::strerror(errno);
    }
    // A connection the queue had room for is set up by the kernel alone.
    const QDeadlineTimer deadline(testTimeout(500));
    int established = 0;
    for (const int fd : clients) {
        pollfd p{fd, POLLOUT, 0};
        established += ::poll(&p, 1, int(deadline.remainingTime())) == 1 && !(p.revents & POLLERR) ? 1 : 0;
    }
    ASSERT_EQ(established, burst);

    for (const int fd : clients)
        ASSERT_EQ(::send(fd, kCalls.constData(), size_t(kCalls.size()), MSG_NOSIGNAL), kCalls.size());
    // Each gets its page once the server's loop runs.
    std::vector<QByteArray> answers(clients.size());
    const auto allAnswered = [&] {
        bool all = true;
        for (size_t i = 0; i < clients.size(); ++i) {
            char buffer[4096];
            ssize_t n = 0;
            while ((n = ::recv(clients[i], buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
                answers[i].append(buffer, n);
            all = all && answers[i].size() >= 16;
        }
        return all;
    };
    EXPECT_TRUE(waitUntil(allAnswered, 20000));
    EXPECT_EQ(std::count_if(answers.begin(), answers.end(),
                  [](const QByteArray& answer) { return answer.startsWith("HTTP/1.0 200 OK"); }),
        burst);
    for (const int fd : clients)
        ::close(fd);
}

} // namespace
