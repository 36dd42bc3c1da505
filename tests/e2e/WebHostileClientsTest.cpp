#include "common/JournalFormat.h"
#include "platform/LocalListener.h"
#include "tests/e2e/ChurningClients.h"
#include "tests/e2e/LiveWeb.h"
#include "tests/support/WaitUntil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <iostream>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QByteArray kCalls = "GET /calls HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";

class WebHostileClients : public LiveWeb {
protected:
    static QByteArray withCredentials(const QByteArray& userAndPassword)
    {
        return "GET /calls HTTP/1.0\r\nAuthorization: Basic " + userAndPassword.toBase64() + "\r\n\r\n";
    }

    // How many times the service holds path open now.
    int serviceOpens(const QString& path) const
    {
        const QString target = QFileInfo(path).canonicalFilePath();
        const QString fds = u"/proc/%1/fd/"_s.arg(svc->processId());
        int opens = 0;
        for (const QString& fd : serviceDescriptorNames())
            opens += QFile::symLinkTarget(fds + fd) == target ? 1 : 0;
        return opens;
    }

    // A logged-in request for the calls page from 127.0.0.1, timed to the
    // end of its answer; each took is noted in times.
    QByteArray timedLoggedInRequest(qint64& took, QByteArray& times) const
    {
        QElapsedTimer timer;
        timer.start();
        const QByteArray answer = ask(withCredentials(kUserAndPassword));
        took = timer.elapsed();
        times += ' ' + QByteArray::number(took);
        return answer;
    }

    static inline const QByteArray kUserAndPassword = "ada:Vq3-secret-8Lm";
};

// A reverse proxy, or many people behind one NAT address: one address with
// as many connections as there are slots, each sending its request at once.
TEST_F(WebHostileClients, ManyConnectionsFromOneAddressAreEachAnsweredWhole)
{
    ASSERT_NO_FATAL_FAILURE(startServing());
    const int connections = 256;
    std::vector<int> clients;
    for (int i = 0; i < connections; ++i) {
        const int fd = openAndAsk(kCalls);
        ASSERT_GE(fd, 0) << i;
        clients.push_back(fd);
    }
    int whole = 0;
    for (int i = 0; i < connections; ++i) {
        bool reset = false;
        const QByteArray answer = readToEnd(clients.at(i), &reset);
        EXPECT_FALSE(reset) << i;
        EXPECT_TRUE(answer.startsWith("HTTP/1.0 200 OK")) << i << ": " << answer.left(100).toStdString();
        whole += isWhole(answer) ? 1 : 0;
    }
    EXPECT_EQ(whole, connections);
    unload();
}

// More connections of one address waiting for their heads than its share:
// one more is told so, and those already there are not disturbed.
TEST_F(WebHostileClients, OneConnectionOverItsAddressesShareIsAnswered503)
{
    ASSERT_NO_FATAL_FAILURE(startServing());
    std::vector<int> waiting;
    for (int i = 0; i < 32; ++i) {
        const int fd = openAndAsk("GET /calls HTTP/1.0\r\n", "127.0.0.9");
        ASSERT_GE(fd, 0) << i;
        waiting.push_back(fd);
    }
    // Until they are all held, one might be accepted before another.
    bool unavailable = false;
    ASSERT_TRUE(waitUntil(
        [&] {
            const QByteArray answer = readToEnd(openAndAsk("GET /calls HTTP/1.0\r\n", "127.0.0.9"));
            unavailable = answer.startsWith("HTTP/1.0 503 Service Unavailable");
            return unavailable || !answer.isEmpty();
        },
        10000));
    EXPECT_TRUE(unavailable);
    // Those waiting finish their heads and are served.
    for (const int fd : waiting) {
        ASSERT_EQ(::send(fd, "\r\n", 2, MSG_NOSIGNAL), 2);
        const QByteArray answer = readToEnd(fd);
        EXPECT_TRUE(answer.startsWith("HTTP/1.0 200 OK") && isWhole(answer))
            << answer.left(100).toStdString();
    }
    unload();
}

// A client that closes its sending side after the request ("nc -N", some
// HTTP/1.0 clients) still reads the whole answer, on every route.
TEST_F(WebHostileClients, AHalfClosedRequestGetsTheWholeAnswerOnEveryRoute)
{
    ASSERT_TRUE(QDir(env.programFolder()).mkpath(u"WWW"_s));
    QFile robots(env.programFolder() + u"/WWW/robots.txt"_s);
    ASSERT_TRUE(robots.open(QIODevice::WriteOnly));
    ASSERT_EQ(robots.write("User-agent: *\r\nDisallow: /\r\n"), 28);
    robots.close();
    ASSERT_NO_FATAL_FAILURE(startServing());
    ASSERT_NO_FATAL_FAILURE(placeCall());
    const QString journal = JournalFormat::fileName(JournalFormat::Kind::Calls, QDate::currentDate());
    struct Case {
        QByteArray target;
        QByteArray status;
    };
    const Case cases[] = {
        {"/calls", "200 OK"},
        {"/", "200 OK"},
        {"/Journal", "200 OK"},
        {"/Journal?dt=" + journal.toUtf8(), "200 OK"},
        {"/robots.txt", "200 OK"},
        {"/missing.css", "404 Not Found"},
    };
    for (const Case& c : cases) {
        for (const QByteArray& method : {QByteArray("GET"), QByteArray("HEAD")}) {
            const int fd = openAndAsk(method + ' ' + c.target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::shutdown(fd, SHUT_WR), 0);
            const QByteArray answer = readToEnd(fd);
            EXPECT_TRUE(answer.startsWith(QByteArray("HTTP/1.0 " + c.status)))
                << method.constData() << ' ' << c.target.constData() << ": "
                << answer.left(100).toStdString();
            if (method == "GET")
                EXPECT_TRUE(isWhole(answer)) << c.target.constData();
            else
                EXPECT_TRUE(answer.endsWith("\r\n\r\n")) << c.target.constData();
        }
    }
    unload();
}

// Descriptors run out while many connections are held, then come back: the
// port answers again, and the shortage is said once. The limit leaves no room
// for a connection at all, so it is said as such: the web holds none.
TEST_F(WebHostileClients, TheWebPortAnswersAgainAfterADescriptorShortage)
{
    ASSERT_NO_FATAL_FAILURE(startServing());
    ASSERT_TRUE(ask(kCalls).startsWith("HTTP/1.0 200 OK"));
    rlimit old{};
    ASSERT_EQ(::prlimit(pid_t(svc->processId()), RLIMIT_NOFILE, nullptr, &old), 0);
    const rlimit low{rlim_t(serviceDescriptors() + 40), old.rlim_max};
    ASSERT_EQ(::prlimit(pid_t(svc->processId()), RLIMIT_NOFILE, &low, nullptr), 0);

    // Idle connections from several addresses, each within its share.
    std::vector<int> idle;
    for (int i = 0; i < 160; ++i) {
        const QByteArray from = "127.0.1." + QByteArray::number(1 + i / 30);
        const int fd = openAndAsk("GET /calls HTTP/1.0\r\n", from.constData());
        if (fd >= 0)
            idle.push_back(fd);
    }
    const QByteArray tooFew = "RingvaleSvc: The web server has too few descriptors for a connection: the "
                              "limit of open files is "
        + QByteArray::number(qulonglong(low.rlim_cur)) + ", it needs at least ";
    const std::optional<QByteArray> said = svc->waitForLine(tooFew, 10000);
    EXPECT_TRUE(said) << svc->userStderr().constData();
    for (const int fd : idle)
        ::close(fd);
    ASSERT_EQ(::prlimit(pid_t(svc->processId()), RLIMIT_NOFILE, &old, nullptr), 0);

    QByteArray answer;
    EXPECT_TRUE(waitUntil(
        [&] {
            answer = ask(kCalls);
            return answer.startsWith("HTTP/1.0 200 OK");
        },
        10000))
        << answer.left(100).toStdString();
    // The line said is the only one.
    ASSERT_TRUE(svc->isRunning());
    svc->signal(SIGTERM);
    EXPECT_EQ(svc->waitForExit(testTimeout(10000)), 0);
    EXPECT_EQ(svc->userStderr(), tooFew + said.value_or(QByteArray()) + '\n');
}

// Started under a hard limit of descriptors that leaves the web server no
// room for one connection, the service says so once, with the limit it
// needs, and turns every request away at once instead of leaving it to wait
// until its client gives up; it never says the web holds fewer connections.
// Started again at the limit it named, it serves.
TEST_F(WebHostileClients, WithNoRoomForAConnectionTheWebNamesTheLimitItNeedsAndTurnsRequestsAway)
{
    const auto heldTo = [](rlim_t limit) {
        return [limit] {
            const rlimit held{limit, limit};
            ::setrlimit(RLIMIT_NOFILE, &held);
        };
    };
    inChild = heldTo(116);
    ASSERT_NO_FATAL_FAILURE(startServing());
    const QByteArray prefix
        = "RingvaleSvc: The web server has too few descriptors for a connection: the limit "
          "of open files is 116, it needs at least ";
    const std::optional<QByteArray> said = svc->waitForLine(prefix);
    ASSERT_TRUE(said) << svc->userStderr().constData();
    bool isNumber = false;
    const int needed = said->left(said->indexOf(' ')).toInt(&isNumber);
    ASSERT_TRUE(isNumber) << said->constData();
    EXPECT_GT(needed, 116);
    std::cout << "at 116 descriptors: \"..." << said->constData() << "\"\n";
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer timer;
        timer.start();
        bool reset = false;
        const QByteArray answer = readToEnd(openAndAsk(kCalls), &reset);
        EXPECT_TRUE(answer.startsWith("HTTP/1.0 503 Service Unavailable") || (answer.isEmpty() && !reset))
            << i << ": " << answer.left(100).toStdString();
        // With the fault, until the client gives up.
        EXPECT_LT(timer.elapsed(), testTimeout(500)) << "request " << i;
    }
    const ToolRun unloaded = tool(u"ringvale-chan"_s, {u"send"_s, u"305"_s, u"UNLOAD"_s});
    EXPECT_EQ(unloaded.exitCode, 0) << unloaded.err.toStdString();
    EXPECT_EQ(svc->waitForExit(), 0);
    EXPECT_EQ(svc->userStderr(), prefix + *said + '\n');
    EXPECT_EQ(journalFiles().count("The web server has too few descriptors"), 1);

    inChild = heldTo(rlim_t(needed));
    events.clear(); // the line's closing, of the first
    ASSERT_NO_FATAL_FAILURE(startServing());
    const QByteArray answer = ask(kCalls);
    EXPECT_TRUE(answer.startsWith("HTTP/1.0 200 OK")) << answer.left(100).toStdString();
    unload();
}

// Held to each limit from a little below to a little above the one where a
// place in the line fits and a slot does not, with nobody else connected:
// every request is answered at once, served or told no (503); none waits
// in the line for a slot that cannot come until its client gives up. Both
// answers are seen, so the limits span the edge.
TEST_F(WebHostileClients, AroundTheEdgeOfASlotsDescriptorsEveryRequestIsAnsweredAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(startServing());
    ASSERT_TRUE(ask(kCalls).startsWith("HTTP/1.0 200 OK"));
    // What the web leaves the rest of the service; a slot needs a
    // descriptor or two more than a place in the line.
    const qint64 reserve = LocalListener::ChannelReserve + 16;
    const qint64 open = serviceDescriptors();
    QByteArray seen;
    for (qint64 limit = open + reserve - 2; limit <= open + reserve + 6; ++limit) {
        ASSERT_TRUE(holdDescriptorsTo(rlim_t(limit), false));
        for (int i = 0; i < 2; ++i) {
            QElapsedTimer timer;
            timer.start();
            bool reset = false;
            const QByteArray answer = readToEnd(openAndAsk(kCalls), &reset);
            const bool told = answer.startsWith("HTTP/1.0 200 OK")
                || answer.startsWith("HTTP/1.0 503 Service Unavailable") || (answer.isEmpty() && !reset);
            EXPECT_TRUE(told) << "at " << limit << ": " << answer.left(60).toStdString();
            // With the fault, until the client gives up.
            EXPECT_LT(timer.elapsed(), testTimeout(500)) << "a request waited at a limit of " << limit;
            seen += ' ' + QByteArray::number(limit) + ':' + answer.left(12).mid(9);
        }
    }
    std::cout << "with " << open << " descriptors open:" << seen.constData() << "\n";
    EXPECT_TRUE(seen.contains(":503")) << seen.constData();
    EXPECT_TRUE(seen.contains(":200")) << seen.constData();
    unloadSayingOnlyShortages();
}

struct DescriptorLimitRow {
    const char* name;
    rlim_t limit;
    bool webRunsShort;
};

class WebDescriptorLimit : public WebHostileClients,
                           public ::testing::WithParamInterface<DescriptorLimitRow> { };

// The service held to a descriptor limit, with 300 connections waiting for
// their heads: the web keeps its reserve, so a call on the line is stored and
// UNLOAD on 305 is read and ends the service. At 128 the web runs short and
// says so; at 1,024 it still makes room for a request that comes whole.
TEST_P(WebDescriptorLimit, IdleConnectionsLeaveTheLineAndTheChannelsTheirDescriptors)
{
    const DescriptorLimitRow& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(startServing());
    const rlimit held{row.limit, row.limit};
    ASSERT_EQ(::prlimit(pid_t(svc->processId()), RLIMIT_NOFILE, &held, nullptr), 0);
    std::vector<int> idle;
    for (int i = 0; i < 300; ++i) {
        const QByteArray from = "127.0.1." + QByteArray::number(1 + i / 30);
        const int fd = openAndAsk("GET /calls HTTP/1.0\r\n", from.constData());
        ASSERT_GE(fd, 0) << i;
        idle.push_back(fd);
    }
    const QByteArray said = "RingvaleSvc: The web server ran short of descriptors";
    if (row.webRunsShort)
        ASSERT_TRUE(svc->waitForLine(said, 10000)) << svc->userStderr().constData();
    else
        EXPECT_TRUE(ask(kCalls).startsWith("HTTP/1.0 200 OK"));

    ASSERT_NO_FATAL_FAILURE(placeCall());
    ASSERT_EQ(recordCount(), 1);
    EXPECT_EQ(trimmed(record(1)->CallerNumber), u"5551234"_s);
    EXPECT_EQ(last(), QStringList{lastEntryOf(1)});

    const ToolRun unloaded = tool(u"ringvale-chan"_s, {u"send"_s, u"305"_s, u"UNLOAD"_s});
    EXPECT_EQ(unloaded.exitCode, 0) << unloaded.err.toStdString();
    EXPECT_EQ(svc->waitForExit(), 0);
    EXPECT_EQ(svc->userStderr(),
        row.webRunsShort ? said + ": it holds fewer connections until some are free\n" : QByteArray());
    for (const int fd : idle)
        ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(Limits, WebDescriptorLimit,
    ::testing::Values(DescriptorLimitRow{"128", 128, true}, DescriptorLimitRow{"1024", 1024, false}),
    [](const ::testing::TestParamInfo<DescriptorLimitRow>& info) { return std::string(info.param.name); });

// 256 logged-in clients of one address ask for a large file and read none of
// it (a small receive buffer), each connecting again as soon as it is ended:
// every slot holds an answer that goes nowhere. A logged-in request from
// another address is answered within a few seconds all the same, and the
// file's clients keep the slots it leaves.
TEST_F(WebHostileClients, LoggedInClientsThatReadNothingKeepNoOtherAddressWaiting)
{
    raiseDescriptorLimit();
    const QString huge = env.programFolder() + u"/WWW/huge.bin"_s;
    ASSERT_TRUE(QDir(env.programFolder()).mkpath(u"WWW"_s));
    QFile file(huge);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(QByteArray(8 * 1024 * 1024, 'b')), 8 * 1024 * 1024);
    file.close();
    protect(u"ada"_s, QString::fromLatin1(kUserAndPassword.mid(4)));
    ASSERT_NO_FATAL_FAILURE(startServing());

    const QByteArray request
        = "GET /huge.bin HTTP/1.0\r\nAuthorization: Basic " + kUserAndPassword.toBase64() + "\r\n\r\n";
    ASSERT_TRUE(ask(withCredentials(kUserAndPassword)).startsWith("HTTP/1.0 200 OK"));
    ChurningClients nonReaders(port, "127.0.0.2", {{256, request, false, 1024}});
    const auto everySlotSendsTheFile = [&] { return serviceOpens(huge) >= 256; };
    ASSERT_TRUE(waitUntil(everySlotSendsTheFile, 30000)) << serviceOpens(huge) << " answers of the file";
    QByteArray times;
    for (int i = 0; i < 10; ++i) {
        // Each request finds every slot held by the file's clients again.
        ASSERT_TRUE(waitUntil(everySlotSendsTheFile, 10000)) << i << ": " << serviceOpens(huge);
        qint64 took = 0;
        const QByteArray answer = timedLoggedInRequest(took, times);
        EXPECT_TRUE(answer.startsWith("HTTP/1.0 200 OK")) << i << ": " << answer.left(100).toStdString();
        // An answer gives way once its peer has taken nothing of it for a
        // few seconds (3 s, seen at the next look, within a second): a
        // slow reader's window may stay shut that long.
        EXPECT_LT(took, testTimeout(1500)) << "request " << i;
    }
    std::cout << "10 logged-in requests beside 256 non-readers of one address, ms:" << times.constData()
              << "\n";
    unload();
}

// Held to 128 descriptors the web server has room for a few connections
// only, far fewer than one address's share of those waiting for their heads.
// 200 connections of one address that never send a head, each opened again
// as soon as it is ended, keep no logged-in request of another address
// waiting; the line and the channels keep their descriptors.
TEST_F(WebHostileClients, AtALowDescriptorLimitIdleConnectionsKeepNoOneOut)
{
    raiseDescriptorLimit();
    protect(u"ada"_s, QString::fromLatin1(kUserAndPassword.mid(4)));
    ASSERT_NO_FATAL_FAILURE(startServing());
    ASSERT_TRUE(ask(withCredentials(kUserAndPassword)).startsWith("HTTP/1.0 200 OK"));
    const rlimit held{128, 128};
    ASSERT_EQ(::prlimit(pid_t(svc->processId()), RLIMIT_NOFILE, &held, nullptr), 0);
    QByteArray times;
    {
        ChurningClients idle(port, "127.0.0.2", {{200, QByteArray(), true}});
        ASSERT_TRUE(waitUntil([&] { return idle.connections() >= 200; }, 10000)) << idle.connections();
        for (int i = 0; i < 3; ++i) {
            qint64 took = 0;
            const QByteArray answer = timedLoggedInRequest(took, times);
            EXPECT_TRUE(answer.startsWith("HTTP/1.0 200 OK")) << i << ": " << answer.left(100).toStdString();
            // With the fault it is minutes.
            EXPECT_LT(took, testTimeout(750)) << "request " << i;
        }
        std::cout
            << "3 logged-in requests beside 200 idle connections of one address, at 128 descriptors, ms:"
            << times.constData() << "; " << idle.connections() << " connections opened\n";
    }
    ASSERT_NO_FATAL_FAILURE(placeCall());
    ASSERT_EQ(recordCount(), 1);
    const QByteArray said = "RingvaleSvc: The web server ran short of descriptors";
    const ToolRun unloaded = tool(u"ringvale-chan"_s, {u"send"_s, u"305"_s, u"UNLOAD"_s});
    EXPECT_EQ(unloaded.exitCode, 0) << unloaded.err.toStdString();
    EXPECT_EQ(svc->waitForExit(), 0);
    EXPECT_TRUE(svc->userStderr().startsWith(said)) << svc->userStderr().constData();
}

TEST_F(WebHostileClients, WithNoPasswordStoredThePageAdmitsNobody)
{
    protect(u"ada"_s, QString());
    ASSERT_NO_FATAL_FAILURE(startServing());
    EXPECT_EQ(svc->waitForLine("RingvaleSvc: web page closed: "), "no password is set");
    EXPECT_FALSE(svc->progress().contains("password asked")) << svc->progress().constData();
    for (const QByteArray& request :
        {withCredentials("ada:"), withCredentials(":"), QByteArray("GET /calls HTTP/1.0\r\n\r\n")})
        EXPECT_TRUE(ask(request).startsWith("HTTP/1.0 401 Access Denied")) << request.constData();
    unload();
}

TEST_F(WebHostileClients, FailedLoginsAreSlowedAfterTheTwentieth)
{
    protect(u"ada"_s, u"Vq3-secret-8Lm"_s);
    ASSERT_NO_FATAL_FAILURE(startServing());
    QList<QByteArray> statuses;
    for (int i = 0; i < 40; ++i)
        statuses.append(ask(withCredentials("ada:guess" + QByteArray::number(i))).left(12));
    EXPECT_EQ(statuses.mid(0, 20), QList<QByteArray>(20, "HTTP/1.0 401"));
    EXPECT_EQ(statuses.mid(20), QList<QByteArray>(20, "HTTP/1.0 429"));
    // The right password waits for the minute's end too; another address
    // is not held back.
    EXPECT_TRUE(ask(withCredentials("ada:Vq3-secret-8Lm")).startsWith("HTTP/1.0 429 Too Many Requests"));
    const QByteArray other = readToEnd(openAndAsk(withCredentials("ada:Vq3-secret-8Lm"), "127.0.0.5"));
    EXPECT_TRUE(other.startsWith("HTTP/1.0 200 OK")) << other.left(100).toStdString();
    unload();
    EXPECT_EQ(journalFiles().count("Too many failed logins from 127.0.0.1"), 2) << "web and system journal";
}

// Oversized heads from many addresses: each address's allowance is no bound
// for the system journal, the server's whole allowance is. Scaled down here
// (WEB_LOAD_OVERSIZED raises it; 100,000 was measured once).
TEST_F(WebHostileClients, RefusedOversizedHeadsHardlyGrowTheSystemJournal)
{
    ASSERT_NO_FATAL_FAILURE(startServing());
    const qint64 before = journalSize(JournalFormat::Kind::Sys);
    bool ok = false;
    const int requested = qEnvironmentVariableIntValue("WEB_LOAD_OVERSIZED", &ok);
    const int requests = ok && requested > 0 ? requested : 1000;
    const QByteArray oversized = "GET /calls HTTP/1.0\r\nX-Pad: " + QByteArray(17 * 1024, 'p') + "\r\n\r\n";
    for (int i = 0; i < requests; ++i) {
        const QByteArray from
            = "127.0." + QByteArray::number(2 + i / 250 % 200) + '.' + QByteArray::number(1 + i % 250);
        const int fd = openAndAsk(oversized, from.constData());
        ASSERT_GE(fd, 0) << i;
        readToEnd(fd);
    }
    unload();
    const qint64 grown = journalSize(JournalFormat::Kind::Sys) - before;
    std::cout << requests << " oversized heads grew the system journal by " << grown << " bytes\n";
    EXPECT_TRUE(journalFiles().contains("errDataArrival:The request is too large")) << "the journal is on";
    // At most the server's lines of a minute or two.
    EXPECT_LT(grown, 2 * 200 * 100);
}

} // namespace
