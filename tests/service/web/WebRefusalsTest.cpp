#include "service/web/RefusedRequests.h"
#include "tests/service/web/WebFixture.h"
#include "tests/service/web/WebTestSupport.h"
#include "tests/support/TestClock.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(RefusedRequests, TwentyLinesAMinuteEachAddressThenOneSummary)
{
    RefusedRequests refusals;
    QStringList summaries;
    int lines = 0;
    for (int i = 0; i < 25; ++i)
        lines += refusals.admit(QStringLiteral("192.0.2.7"), 1000 + i, summaries) ? 1 : 0;
    EXPECT_EQ(lines, 20);
    // Another address has its own allowance.
    EXPECT_TRUE(refusals.admit(QStringLiteral("192.0.2.8"), 2000, summaries));
    EXPECT_TRUE(summaries.isEmpty());
    EXPECT_TRUE(refusals.takeSummaries(60999).isEmpty()) << "the minute is not over";

    // The next refusal after the minute says what was left out, then has a
    // line of its own again.
    EXPECT_TRUE(refusals.admit(QStringLiteral("192.0.2.7"), 61000, summaries));
    EXPECT_EQ(summaries, QStringList{QStringLiteral("5 more refused requests from 192.0.2.7")});

    // Without a further request the timer's sweep says it; an address that
    // lost nothing gets no summary.
    summaries.clear();
    for (int i = 0; i < 22; ++i)
        refusals.admit(QStringLiteral("192.0.2.7"), 62000, summaries);
    EXPECT_EQ(refusals.takeSummaries(121000),
        QStringList{QStringLiteral("3 more refused requests from 192.0.2.7")});
    EXPECT_TRUE(refusals.takeSummaries(200000).isEmpty());
    EXPECT_TRUE(summaries.isEmpty());
}

TEST(RefusedRequests, AddressesPastTheBoundShareOneCount)
{
    RefusedRequests refusals;
    QStringList summaries;
    // Each address gets a line of its own (all of them in a minute would
    // spend the minute's lines and share a count), so each has its place.
    const qint64 apart = RefusedRequests::kMinuteMs / RefusedRequests::kLinesPerMinuteAll;
    for (int i = 0; i < RefusedRequests::kMaxAddresses; ++i)
        ASSERT_TRUE(
            refusals.admit(QStringLiteral("10.0.%1.%2").arg(i / 256).arg(i % 256), i * apart, summaries));
    // Their minutes are over but not yet summed up: the table is still full.
    const qint64 later = RefusedRequests::kMaxAddresses * apart + RefusedRequests::kMinuteMs;
    int lines = 0;
    for (int i = 0; i < 100; ++i)
        lines += refusals.admit(QStringLiteral("10.1.0.%1").arg(i), later, summaries) ? 1 : 0;
    EXPECT_EQ(lines, RefusedRequests::kLinesPerMinute);
    EXPECT_TRUE(refusals.takeSummaries(later + RefusedRequests::kMinuteMs)
                    .contains(QStringLiteral("80 more refused requests from other addresses")));
}

// Each address's allowance is no bound when there are many addresses: all of
// them together get a bounded number of lines a minute.
TEST(RefusedRequests, ManyAddressesTogetherGetABoundedNumberOfLines)
{
    RefusedRequests refusals;
    QStringList summaries;
    int lines = 0;
    int summaryLines = 0;
    // 100,000 refusals from 2,000 addresses, over five minutes.
    for (int i = 0; i < 100000; ++i) {
        const qint64 at = qint64(i) * 5 * RefusedRequests::kMinuteMs / 100000;
        lines += refusals.admit(QStringLiteral("10.2.%1.%2").arg(i % 2000 / 256).arg(i % 256), at, summaries)
            ? 1
            : 0;
        if (i % 1000 == 0)
            summaryLines += int(refusals.takeSummaries(at).size());
    }
    summaryLines += int(summaries.size() + refusals.takeSummaries(std::numeric_limits<qint64>::max()).size());
    EXPECT_LE(lines, 5 * RefusedRequests::kLinesPerMinuteAll);
    EXPECT_GE(lines, 4 * RefusedRequests::kLinesPerMinuteAll) << "a line each while the minute allows";
    // One summary per address and minute at most; each says how many.
    EXPECT_LE(summaryLines, 5 * 2000 + 2000);
}

// Refused once each after the minute's lines are spent, thousands of
// addresses get one summary together, not one each.
TEST(RefusedRequests, AddressesWithoutALineShareOneSummary)
{
    RefusedRequests refusals;
    QStringList summaries;
    int lines = 0;
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 25; ++j)
            lines += refusals.admit(QStringLiteral("10.3.0.%1").arg(i), 0, summaries) ? 1 : 0;
    ASSERT_EQ(lines, RefusedRequests::kLinesPerMinuteAll);
    for (int i = 0; i < 3000; ++i)
        EXPECT_FALSE(refusals.admit(QStringLiteral("10.4.%1.%2").arg(i / 256).arg(i % 256), 1000, summaries));
    summaries += refusals.takeSummaries(2 * RefusedRequests::kMinuteMs);
    EXPECT_LE(summaries.size(), 11) << summaries.join(u'\n').toStdString();
    EXPECT_TRUE(summaries.contains(QStringLiteral("3000 more refused requests from other addresses")))
        << summaries.join(u'\n').toStdString();
    EXPECT_TRUE(summaries.contains(QStringLiteral("5 more refused requests from 10.3.0.9")));
}

class WebRefusalsTest : public ::testing::Test {
protected:
    void SetUp() override { WebFixture::install(); }
    TestEnvironment env;
};

TEST_F(WebRefusalsTest, RefusalsOfOneAddressAreJournaledWithinItsAllowance)
{
    // The allowance's minute is the clock's: a slow machine must not see it
    // end halfway.
    TestClock clock;
    ServerThread server(openWebSettings(), testTimeout(3000), 1024);
    const QByteArray missing = "GET /missing.css HTTP/1.0\r\n\r\n";
    const QByteArray tooLarge = "GET / HTTP/1.0\r\nX-Pad: " + QByteArray(2000, 'p') + "\r\n\r\n";
    for (int i = 0; i < 30; ++i) {
        Client client(server.port(), "127.0.0.2");
        ASSERT_TRUE(client.send(i % 2 ? missing : tooLarge));
        EXPECT_TRUE(client.readToEnd(testTimeout(3000)).startsWith(i % 2 ? "HTTP/1.0 404" : "HTTP/1.0 400"));
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(exchange(server.port(), missing).startsWith("HTTP/1.0 404"));

    const QStringList www = server.wwwJournal();
    EXPECT_EQ(www.count(QStringLiteral("GET /missing.css 404")), 10 + 3) << www.join(u'\n').toStdString();
    EXPECT_EQ(www.count(QStringLiteral("GET / 400")), 10);
    // The system journal's line of a refusal is within the same allowance.
    EXPECT_EQ(server.sysJournal().size(), 10);
    // Served requests are never held back.
    EXPECT_EQ(splitAnswer(exchange(server.port(), "GET /style.css HTTP/1.0\r\n\r\n")).statusLine,
        "HTTP/1.0 200 OK");
    EXPECT_EQ(server.wwwJournal().size(), www.size() + 1);

    // Stopping says what was left out, though its minute is not over.
    server.stop();
    EXPECT_TRUE(server.wwwJournal().contains(QStringLiteral("10 more refused requests from 127.0.0.2")))
        << server.wwwJournal().mid(www.size()).join(u'\n').toStdString();
}

// Header spellings a client might use to slip a credential past the mask:
// none of them leaves the secret in a journal, whatever the answer.
TEST_F(WebRefusalsTest, NoHeaderSpellingPutsACredentialInAJournal)
{
    const QByteArray secret = "Zq9-secret-7Wk";
    const QByteArray token = "admin:" + secret;
    const QByteArray basic = token.toBase64();
    struct Case {
        QByteArray header;
        QByteArray status; // with a password asked for
        const char* why;
    };
    const Case cases[] = {
        {"Authorization: Basic " + basic, "HTTP/1.0 200 OK", "the usual spelling"},
        {"authorization:basic " + basic, "HTTP/1.0 200 OK", "lower case, no blank"},
        {"AUTHORIZATION:\tBasic " + basic, "HTTP/1.0 200 OK", "a tab after the colon"},
        {"Authorization : Basic " + basic, "HTTP/1.0 400 Bad Request", "a blank before the colon"},
        {"Authorization\t: Basic " + basic, "HTTP/1.0 400 Bad Request", "a tab before the colon"},
        {" Authorization: Basic " + basic, "HTTP/1.0 400 Bad Request", "a leading blank (a folded line)"},
        {"Proxy-Authorization: Basic " + basic, "HTTP/1.0 401 Access Denied", "the proxy's credentials"},
        {"Cookie: session=" + token, "HTTP/1.0 401 Access Denied", "a session cookie"},
        {"X-Api-Key: " + token, "HTTP/1.0 401 Access Denied", "a key of another scheme"},
        {"X-Note: Authorization: Basic " + basic, "HTTP/1.0 401 Access Denied", "folded into another value"},
    };
    for (const int protect : {1, 0}) {
        WebAccessSettings settings = openWebSettings();
        settings.RCWWWProtect = protect;
        settings.RCWWWUserName = QStringLiteral("admin");
        settings.RCWWWPass = QString::fromLatin1(secret);
        ServerThread server(settings);
        for (const Case& c : cases) {
            const Answer answer = splitAnswer(exchange(
                server.port(), "GET /calls HTTP/1.0\r\nHost: 127.0.0.1\r\n" + c.header + "\r\n\r\n"));
            const QByteArray status = protect || c.status.contains("400") ? c.status : "HTTP/1.0 200 OK";
            EXPECT_EQ(answer.statusLine, status) << c.why << " (protect " << protect << ")";
        }
        const QString journals = server.wwwJournal().join(u'\n') + server.sysJournal().join(u'\n');
        EXPECT_EQ(server.wwwJournal().size(), 10);
        for (const QByteArray& clear : {secret, basic, basic.left(12)})
            EXPECT_FALSE(journals.contains(QString::fromLatin1(clear))) << journals.toStdString();
    }
}

} // namespace

namespace {

WebAccessSettings protectedBy(const QString& password)
{
    WebAccessSettings settings = openWebSettings();
    settings.RCWWWProtect = 1;
    settings.RCWWWUserName = QStringLiteral("ada");
    settings.RCWWWPass = password;
    return settings;
}

QByteArray withCredentials(const QByteArray& userAndPassword)
{
    return "GET /calls HTTP/1.0\r\nAuthorization: Basic " + userAndPassword.toBase64() + "\r\n\r\n";
}

QByteArray statusOf(const QByteArray& answer)
{
    return splitAnswer(answer).statusLine;
}

} // namespace

// An empty password is no protection: with none stored, nobody gets in.
TEST_F(WebRefusalsTest, WithNoPasswordStoredEveryRequestIsRefused)
{
    for (const QString& user : {QStringLiteral("ada"), QString()}) {
        WebAccessSettings settings = protectedBy(QString());
        settings.RCWWWUserName = user;
        ServerThread server(settings);
        for (const QByteArray& request : {withCredentials(user.toUtf8() + ':'), withCredentials(":"),
                 withCredentials("ada:x"), QByteArray("GET /style.css HTTP/1.0\r\n\r\n")})
            EXPECT_EQ(statusOf(exchange(server.port(), request)), "HTTP/1.0 401 Access Denied")
                << user.toStdString() << ": " << request.constData();
    }
}

TEST_F(WebRefusalsTest, TwentyFailedLoginsInAMinuteHoldTheAddressBackUntilItIsOver)
{
    TestClock clock;
    ServerThread server(protectedBy(QStringLiteral("pw")));
    const QByteArray right = withCredentials("ada:pw");
    // A request without credentials (a browser's first) is no failed login.
    for (int i = 0; i < 30; ++i)
        ASSERT_EQ(
            statusOf(exchange(server.port(), "GET /calls HTTP/1.0\r\n\r\n")), "HTTP/1.0 401 Access Denied");
    ASSERT_EQ(statusOf(exchange(server.port(), right)), "HTTP/1.0 200 OK");
    // They took the address's journal lines of the minute; the next has
    // room for the line that says the address is held back.
    clock.advance(60 * 1000);

    QList<QByteArray> statuses;
    for (int i = 0; i < 40; ++i) {
        clock.advance(100);
        statuses.append(statusOf(exchange(server.port(), withCredentials("ada:" + QByteArray::number(i)))));
    }
    EXPECT_EQ(statuses.mid(0, 20), QList<QByteArray>(20, "HTTP/1.0 401 Access Denied"));
    EXPECT_EQ(statuses.mid(20), QList<QByteArray>(20, "HTTP/1.0 429 Too Many Requests"));
    // The right password too, and a request without any, until the minute
    // of the first failure is over; another address is not held back.
    EXPECT_EQ(statusOf(exchange(server.port(), right)), "HTTP/1.0 429 Too Many Requests");
    EXPECT_EQ(
        statusOf(exchange(server.port(), "GET /calls HTTP/1.0\r\n\r\n")), "HTTP/1.0 429 Too Many Requests");
    Client other(server.port(), "127.0.0.4");
    ASSERT_TRUE(other.send(right));
    EXPECT_EQ(statusOf(other.readToEnd(testTimeout(3000))), "HTTP/1.0 200 OK");
    // The first failure came at 100 ms; it is 4,000 ms now.
    clock.advance(100 + 60 * 1000 - 4000 - 1);
    EXPECT_EQ(statusOf(exchange(server.port(), right)), "HTTP/1.0 429 Too Many Requests");
    clock.advance(1);
    EXPECT_EQ(statusOf(exchange(server.port(), right)), "HTTP/1.0 200 OK");

    // Said once for the address and minute, in both journals.
    const QString said = QStringLiteral("errDataArrival:Too many failed logins from 127.0.0.1: refused until "
                                        "the minute is over (429)");
    EXPECT_EQ(server.wwwJournal().count(said), 1) << server.wwwJournal().join(u'\n').toStdString();
    EXPECT_EQ(server.sysJournal().count(u'|' + said + QStringLiteral("|0")), 1);
}

// The line that says an address is held back is one of its refusals' lines:
// it takes the place of the blocking request's own, and an address whose
// refusals used up the minute's lines gets it only in the summary's count.
TEST_F(WebRefusalsTest, TheLineOfABlockedAddressIsWithinItsAllowance)
{
    TestClock clock;
    ServerThread server(protectedBy(QStringLiteral("pw")));
    const auto ask = [&](const char* from, const QByteArray& request) {
        Client client(server.port(), from);
        EXPECT_TRUE(client.send(request));
        return statusOf(client.readToEnd(testTimeout(3000)));
    };
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(ask("127.0.0.7", "GET /missing HTTP/1.0\r\n\r\n"), "HTTP/1.0 401 Access Denied");
    for (const char* from : {"127.0.0.6", "127.0.0.7"}) {
        for (int i = 0; i < 25; ++i)
            ASSERT_EQ(ask(from, withCredentials("ada:" + QByteArray::number(i))),
                i < 20 ? "HTTP/1.0 401 Access Denied" : "HTTP/1.0 429 Too Many Requests")
                << from << ' ' << i;
    }
    server.stop();
    const auto said = [](const char* from) -> QString {
        return QStringLiteral("errDataArrival:Too many failed logins from ") + QString::fromLatin1(from)
            + QStringLiteral(": refused until the minute is over (429)");
    };
    const QStringList www = server.wwwJournal();
    const std::string journal = www.join(u'\n').toStdString();
    EXPECT_EQ(www.count(QStringLiteral("GET /calls 401")), 19) << journal;
    EXPECT_EQ(www.count(said("127.0.0.6")), 1) << journal;
    EXPECT_EQ(server.sysJournal(), QStringList{u'|' + said("127.0.0.6") + QStringLiteral("|0")});
    EXPECT_EQ(www.count(QStringLiteral("GET /missing 401")), 20);
    EXPECT_TRUE(www.contains(QStringLiteral("1 more refused requests from 127.0.0.6"))) << journal;
    EXPECT_TRUE(www.contains(QStringLiteral("21 more refused requests from 127.0.0.7"))) << journal;
}
