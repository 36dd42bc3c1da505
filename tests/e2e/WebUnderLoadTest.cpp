#include "common/JournalFormat.h"
#include "common/RegistryRoutines.h"
#include "platform/LocalListener.h"
#include "tests/e2e/ChurningClients.h"
#include "tests/e2e/LiveWeb.h"
#include "tests/support/WaitUntil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// How many of a kind of client a test uses: the environment variable name
// raises it for a one-off measurement at full size.
int count(const char* name, int scaledDown)
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue(name, &ok);
    return ok && n > 0 ? n : scaledDown;
}

class WebUnderLoad : public LiveWeb { };

TEST_F(WebUnderLoad, ClientsThatReadNothingHoldNeitherMemoryNorTheLine)
{
    // The largest journal a page shows: over the 4 MiB it shows of one.
    QByteArray journal;
    for (int i = 0; journal.size() < 5 * 1024 * 1024; ++i)
        journal += "10:00:00 : ->Entry number " + QByteArray::number(i) + " of a long day(0)\r\n";
    QFile file(env.programFolder() + u"/Journal/12-01-2026_Sys.txt"_s);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(journal), journal.size());
    file.close();

    ASSERT_NO_FATAL_FAILURE(startServing());
    const qint64 idle = serviceKiB();
    ASSERT_GT(idle, 0);

    std::vector<int> clients;
    // From two addresses: one address holds at most 32 slots.
    for (int i = 0; i < 64; ++i) {
        const int fd = openAndAsk("GET /Journal?dt=12-01-2026_Sys.txt HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n",
            i % 2 ? "127.0.0.3" : "127.0.0.1");
        ASSERT_GE(fd, 0) << i;
        clients.push_back(fd);
    }
    qint64 peak = idle;
    const auto sample = [&] { peak = std::max(peak, serviceKiB()); };

    // A call placed while the pages are being built and sent goes through:
    // the line never waits for them. How soon is the latency benchmark's.
    ASSERT_EQ(line({u"call"_s, u"--number"_s, u"5551234"_s, u"--name"_s, u"Ann Lee"_s, u"--rings"_s, u"1"_s,
                       u"--fast"_s})
                  .exitCode,
        0);
    ASSERT_TRUE(waitUntil(
        [&] {
            sample();
            return !callerIds.isEmpty();
        },
        20000));
    ASSERT_TRUE(waitForIdles());

    // Every client has its answer waiting, unread: the service holds what
    // it holds for them now.
    const auto everyoneAnswered = [&] {
        sample();
        return std::all_of(clients.begin(), clients.end(), [](int fd) {
            pollfd p{fd, POLLIN, 0};
            return ::poll(&p, 1, 0) == 1;
        });
    };
    EXPECT_TRUE(waitUntil(everyoneAnswered, 20000));
    // What each is sent is the journal's page.
    for (const int fd : clients) {
        char start[16] = {};
        ASSERT_EQ(::recv(fd, start, sizeof start - 1, MSG_PEEK), ssize_t(sizeof start - 1));
        EXPECT_STREQ(start, "HTTP/1.0 200 OK");
    }
    sample();
#if !defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer keeps freed blocks resident (its quarantine), so only
    // a plain build can measure what the service holds.
    EXPECT_LT(peak - idle, 64 * 1024) << "idle " << idle << " KiB, peak " << peak << " KiB";
#endif

    for (const int fd : clients)
        ::close(fd);
    unload();
}

TEST_F(WebUnderLoad, ControlCharactersFromTheNetworkNeverReachTheFiles)
{
    ASSERT_NO_FATAL_FAILURE(startServing());
    const QString name = u"Ann"_s + QChar(0x1b) + u"[31m Lee"_s + QChar(0x07);
    ASSERT_EQ(line({u"call"_s, u"--number"_s, u"555"_s + QChar(0x1b) + u"1234"_s, u"--name"_s, name,
                       u"--rings"_s, u"1"_s, u"--fast"_s})
                  .exitCode,
        0);
    ASSERT_TRUE(waitForIdles());
    ASSERT_EQ(recordCount(), 1);
    EXPECT_EQ(trimmed(record(1)->CallerName), u"Ann [31m Lee"_s);
    EXPECT_EQ(trimmed(record(1)->CallerNumber), u"555 1234"_s);

    // Refused requests have a short line; this one is served and journaled whole.
    const int fd = openAndAsk(QByteArray("GET /calls?\x1b[2J\x07") + QByteArray(1, '\0')
        + " HTTP/1.0\r\nX-Pad: " + QByteArray(3000, 'p') + "\r\n\r\n");
    ASSERT_GE(fd, 0);
    const QString www = env.programFolder() + u"/Journal/"_s
        + JournalFormat::fileName(JournalFormat::Kind::WWW, QDate::currentDate());
    QByteArray text;
    ASSERT_TRUE(waitUntil([&] {
        QFile file(www);
        text = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        return text.contains("X-Pad");
    }));
    ::close(fd);
    QFile calls(env.programFolder() + u"/Journal/"_s
        + JournalFormat::fileName(JournalFormat::Kind::Calls, QDate::currentDate()));
    ASSERT_TRUE(calls.open(QIODevice::ReadOnly));
    for (const QByteArray& journalText : {text, calls.readAll()}) {
        const QByteArray body = QByteArray(journalText).replace("\r\n", "");
        EXPECT_FALSE(std::any_of(body.begin(), body.end(), [](char c) {
            return (uchar(c) < 0x20 && c != '\t') || uchar(c) == 0x7f;
        })) << journalText.toStdString();
    }
    // One entry of at most 1 KiB and the time in front of it.
    const QByteArray entry = text.mid(text.indexOf("GET /calls?"));
    EXPECT_LE(entry.size(), 1024 + 2);
    unload();
}

// Many slow-head and non-reading clients from one address (scaled down here;
// the full 1,000 and 256 are a one-off measurement) hold their share of the
// slots and no more: legitimate requests from another address are answered.
TEST_F(WebUnderLoad, SlowClientsOfOneAddressLeaveTheOthersServed)
{
    ASSERT_NO_FATAL_FAILURE(startServing());
    std::vector<int> slow;
    const int slowHeads = count("WEB_LOAD_SLOW_HEADS", 100);
    const int nonReading = count("WEB_LOAD_NON_READING", 40);
    // Spread over more addresses, the slow heads take every slot and the
    // longest waiting makes room.
    const int addresses = std::min(count("WEB_LOAD_ADDRESSES", 1), 250);
    for (int i = 0; i < slowHeads; ++i) {
        const QByteArray from = "127.0.0." + QByteArray::number(2 + i % addresses);
        const int fd = openAndAsk("GET /calls HTTP/1.0\r\nX-Slow: ", from.constData());
        if (fd >= 0)
            slow.push_back(fd);
    }
    for (int i = 0; i < nonReading; ++i) {
        const int fd = openAndAsk("GET /Journal HTTP/1.0\r\n\r\n", "127.0.0.2");
        if (fd >= 0)
            slow.push_back(fd);
    }
    ASSERT_FALSE(slow.empty());
    qint64 slowest = 0;
    for (int i = 0; i < 10; ++i) {
        QElapsedTimer timer;
        timer.start();
        const QByteArray answer = ask("GET /calls HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
        slowest = std::max(slowest, timer.elapsed());
        EXPECT_TRUE(answer.startsWith("HTTP/1.0 200 OK")) << i << ": " << answer.left(200).toStdString();
    }
    std::cout << "slowest of 10 requests beside " << slowHeads << " slow-head and " << nonReading
              << " non-reading clients: " << slowest << " ms\n";
    for (const int fd : slow)
        ::close(fd);
    unload();
}

// One address whose connections are turned away connects again at once,
// hundreds of thousands of times a minute; a logged-in person at another
// address is answered within a second all the same. A second is the longest
// a person waits without noticing, and less than the kernel's first retry
// of a connection dropped from a full queue.
TEST_F(WebUnderLoad, ChurnFromOneAddressKeepsNoLoggedInRequestWaiting)
{
    // The clients' descriptors besides the test's own.
    raiseDescriptorLimit();
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    ASSERT_GE(limit.rlim_cur, rlim_t(2048)) << "the descriptor limit cannot be raised enough";
    protect(u"ada"_s, u"Vq3-secret-8Lm"_s);
    ASSERT_NO_FATAL_FAILURE(startServing());
    const QByteArray request = "GET /calls HTTP/1.0\r\nHost: 127.0.0.1\r\nAuthorization: Basic "
        + QByteArray("ada:Vq3-secret-8Lm").toBase64() + "\r\n\r\n";
    ASSERT_TRUE(ask(request).startsWith("HTTP/1.0 200 OK"));

    const int slowHeads = 1000;
    const int nonReaders = 256;
    ChurningClients churn(port, "127.0.0.2", slowHeads, nonReaders);
    // Every client is there, and those turned away are coming back.
    ASSERT_TRUE(waitUntil([&] { return churn.connections() > 2 * (slowHeads + nonReaders); }, 30000))
        << churn.connections() << " connections opened";
    const qint64 before = churn.connections();
    // Spread over a few seconds of churn: a connection dropped from a full
    // queue is rare, and the kernel tries it again a second later.
    const int pacingMs = 300;
    QElapsedTimer churning;
    churning.start();
    QByteArray times;
    for (int i = 0; i < 10; ++i) {
        while (churning.elapsed() < i * qint64(pacingMs))
            QTest::qWait(int(i * qint64(pacingMs) - churning.elapsed()));
        QElapsedTimer timer;
        timer.start();
        const int fd = openAndAsk(request);
        // A connection the kernel dropped from a full queue shows here.
        const qint64 connected = timer.elapsed();
        const QByteArray answer = readToEnd(fd);
        const qint64 took = timer.elapsed();
        times += ' ' + QByteArray::number(took) + " (" + QByteArray::number(connected) + ')';
        EXPECT_TRUE(answer.startsWith("HTTP/1.0 200 OK")) << i << ": " << answer.left(200).toStdString();
#if !defined(__SANITIZE_ADDRESS__)
        // AddressSanitizer makes the service several times slower: on two
        // cores, each busy besides, a request waited over 2 s behind the
        // churn. Only a plain build measures the time; there every request
        // is still answered.
        EXPECT_LT(took, 1000) << "request " << i;
#endif
    }
    const qint64 opened = churn.connections() - before;
    std::cout << "10 logged-in requests, ms (of which connecting):" << times.constData() << "; beside "
              << opened << " connections of 127.0.0.2 in " << churning.elapsed() << " ms\n";
    // The churn went on while they were asked.
    EXPECT_GT(opened, 0);
    unload();
}

TEST_F(WebUnderLoad, BadRequestsHardlyGrowTheWebJournal)
{
    ASSERT_NO_FATAL_FAILURE(startServing());
    ASSERT_EQ(ask("GET /missing.css HTTP/1.0\r\n\r\n").left(12), "HTTP/1.0 404");
    const qint64 before = journalSize();
    const int requests = count("WEB_LOAD_BAD_REQUESTS", 2000);
    for (int i = 0; i < requests; ++i) {
        const int fd = openAndAsk(
            i % 2 ? "GET /missing.css HTTP/1.0\r\n\r\n" : "BREW / HTTP/1.0\r\n\r\n", "127.0.0.2");
        ASSERT_GE(fd, 0) << i;
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, testTimeout(5000)); // the answer, so no more than a few wait at a time
        ::close(fd);
    }
    const qint64 grown = journalSize() - before;
    std::cout << requests << " bad requests grew the web journal by " << grown << " bytes\n";
    // At most the refusal lines of one minute or two and their summaries.
    EXPECT_LT(grown, 2 * 21 * 256);
    unload();
}

TEST_F(WebUnderLoad, NoCredentialReachesAJournalAndDeletionNeedsThisSite)
{
    protect(u"ada"_s, u"Vq3-secret-8Lm"_s);
    ASSERT_NO_FATAL_FAILURE(startServing());
    ASSERT_NO_FATAL_FAILURE(placeCall());
    ASSERT_EQ(last().size(), 1);

    const QByteArray basic = QByteArray("ada:Vq3-secret-8Lm").toBase64();
    const QByteArray spellings[] = {
        "Authorization: Basic " + basic,
        "authorization:basic " + basic,
        "AUTHORIZATION:\tBasic " + basic,
        "Authorization : Basic " + basic,
        "Authorization\t: Basic " + basic,
        " Authorization: Basic " + basic,
        "Proxy-Authorization: Basic " + basic,
        "Cookie: session=ada:Vq3-secret-8Lm",
        "X-Api-Key: Vq3-secret-8Lm",
        "X-Note: Authorization: Basic " + basic,
    };
    for (const QByteArray& header : spellings)
        EXPECT_FALSE(ask("GET /calls HTTP/1.0\r\n" + header + "\r\n\r\n").isEmpty()) << header.toStdString();

    // A deletion that names no page it comes from is refused; the call stays.
    const QByteArray del
        = "GET /del?call=1 HTTP/1.0\r\nHost: 127.0.0.1\r\nAuthorization: Basic " + basic + "\r\n";
    const QByteArray refused = ask(del + "\r\n");
    EXPECT_TRUE(refused.startsWith("HTTP/1.0 403 Forbidden")) << refused.toStdString();
    EXPECT_TRUE(refused.contains("no Origin or Referer"));
    EXPECT_EQ(last().size(), 1);
    EXPECT_TRUE(ask(del + "Referer: http://127.0.0.1/calls\r\n\r\n").startsWith("HTTP/1.0 200 OK"));
    EXPECT_TRUE(last().isEmpty());

    unload();
    const QByteArray journals = journalFiles();
    ASSERT_TRUE(journals.contains("GET /calls 401")) << "the journals were written";
    for (const QByteArray& clear : {QByteArray("Vq3-secret-8Lm"), basic, basic.left(12)})
        EXPECT_FALSE(journals.contains(clear)) << clear.toStdString();
}

// The web journal's entries of a turn are written when it is over, and what
// waits is written when the web server stops: a service stopped right after
// its answers has journaled every one of them.
TEST_F(WebUnderLoad, EveryAnsweredRequestIsJournaledWhenSigtermEndsTheService)
{
    ASSERT_NO_FATAL_FAILURE(startServing());
    const int requests = 64;
    std::vector<int> clients;
    for (int i = 0; i < requests; ++i) {
        const int fd
            = openAndAsk("GET /calls?n=" + QByteArray::number(i) + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n",
                i % 2 ? "127.0.0.2" : "127.0.0.1");
        ASSERT_GE(fd, 0) << i;
        clients.push_back(fd);
    }
    // Every answer has begun (the request was journaled before it), and the
    // service is stopped at once.
    for (const int fd : clients) {
        pollfd p{fd, POLLIN, 0};
        ASSERT_EQ(::poll(&p, 1, testTimeout(10000)), 1);
    }
    svc->signal(SIGTERM);
    EXPECT_EQ(svc->waitForExit(testTimeout(10000)), 0);
    for (const int fd : clients)
        ::close(fd);
    const QByteArray journals = journalFiles();
    for (int i = 0; i < requests; ++i) {
        const QByteArray line = "GET /calls?n=" + QByteArray::number(i) + " HTTP/1.0 Host: 127.0.0.1  \r\n";
        EXPECT_EQ(journals.count(line), 1) << i;
    }
}

} // namespace
