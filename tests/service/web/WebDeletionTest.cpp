#include "tests/service/web/WebFixture.h"
#include "tests/service/web/WebTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

class WebDeletionTest : public ::testing::Test {
protected:
    void SetUp() override { WebFixture::install(); }

    WebAccessSettings open() const { return openWebSettings(); }

    TestEnvironment env;
};

TEST_F(WebDeletionTest, DeletionFromAnotherSiteIsRefused)
{
    ServerThread server(open());
    exchange(server.port(), get("/calls")); // drops the stale line first
    const QByteArray last = WebFixture::readFile(QStringLiteral("Data/Last"));
    ASSERT_EQ(last.count('\n'), 2);
    const QByteArray request = "GET /del?call=1 HTTP/1.0\r\nHost: 127.0.0.1:8080\r\n";
    struct Case {
        QByteArray headers;
        const char* why;
    };
    const Case cases[] = {
        {"Origin: http://evil.example\r\n", ""},
        {"Referer: http://evil.example/page.html\r\n", ""},
        {"Origin: null\r\n", "a sandboxed page"},
        {"Origin: http://127.0.0.1:9090\r\n", "another port is another site"},
        {"Origin: http://127.0.0.1:8080\r\nReferer: http://evil.example/\r\n", "either one foreign"},
        {"Referer: http://127.0.0.1:8080.evil.example/\r\n", "a look-alike host"},
        {"Origin: https://127.0.0.1:8080\r\n", "another scheme is another site"},
        {"Referer: ftp://127.0.0.1:8080/calls\r\n", "another scheme is another site"},
        {"", "neither Origin nor Referer: a page that hides where it comes from"},
        {"X-Referer: http://127.0.0.1:8080/calls\r\n", "only the real headers count"},
        {"Referer: http://ada:s3cret@evil.example:81/x@y\r\n", "credentials in the address"},
    };
    for (const Case& c : cases) {
        const Answer answer = splitAnswer(exchange(server.port(), request + c.headers + "\r\n"));
        EXPECT_EQ(answer.statusLine, "HTTP/1.0 403 Forbidden") << c.headers.toStdString() << c.why;
        EXPECT_TRUE(answer.body.startsWith("Forbidden: a deletion must come from this site's own page"))
            << answer.body.toStdString();
        EXPECT_EQ(WebFixture::readFile(QStringLiteral("Data/Last")), last) << c.headers.toStdString();
    }
    EXPECT_TRUE(splitAnswer(exchange(server.port(), request + "\r\n")).body.contains("no Origin or Referer"));
    const QString refused
        = QStringLiteral("errDataArrival:Deletion asked from another site: http://evil.example (403)");
    EXPECT_TRUE(server.wwwJournal().contains(refused)) << server.wwwJournal().join(u'\n').toStdString();
    EXPECT_TRUE(server.sysJournal().contains(u'|' + refused + QStringLiteral("|0")));
    // The address's credentials reach no journal.
    EXPECT_TRUE(server.wwwJournal().contains(QStringLiteral(
        "errDataArrival:Deletion asked from another site: http://*****@evil.example:81/x@y (403)")));
    EXPECT_FALSE(server.sysJournal().join(u'\n').contains(u"s3cret"));

    // The service's own page, followed by a browser, deletes.
    const Answer own = splitAnswer(exchange(server.port(),
        request + "Origin: http://127.0.0.1:8080\r\nReferer: http://127.0.0.1:8080/calls\r\n\r\n"));
    EXPECT_EQ(own.statusLine, "HTTP/1.0 200 OK");
    EXPECT_EQ(WebFixture::readFile(QStringLiteral("Data/Last")).count('\n'), 1);
    const Answer hostCase = splitAnswer(exchange(
        server.port(), "GET /del?call=1 HTTP/1.0\r\nHost: LOCALHOST\r\nOrigin: http://localhost:80\r\n\r\n"));
    EXPECT_EQ(hostCase.statusLine, "HTTP/1.0 200 OK") << "host names have no letter case; 80 is http's port";
    EXPECT_EQ(WebFixture::readFile(QStringLiteral("Data/Last")), QByteArray());
}

TEST_F(WebDeletionTest, ViewSwitchesCoverEveryRouteOfTheirPages)
{
    exchange(ServerThread(open()).port(), get("/calls")); // drops the stale line first
    const QByteArray last = WebFixture::readFile(QStringLiteral("Data/Last"));
    struct Case {
        qint32 viewCalls;
        const char* viewLog;
        QByteArray request;
        QByteArray status;
    };
    const Case cases[] = {
        {0, "1", get("/calls"), "HTTP/1.0 404 Not Found"},
        {0, "1", get("/"), "HTTP/1.0 404 Not Found"},
        {0, "1", fromOwnPage("/del?call=1"), "HTTP/1.0 404 Not Found"},
        {0, "1", get("/Journal"), "HTTP/1.0 200 OK"},
        {1, "0", get("/Journal"), "HTTP/1.0 404 Not Found"},
        {1, "0", get("/Journal?dt=12-09-2026_Sys.txt"), "HTTP/1.0 404 Not Found"},
        {1, "x", get("/Journal?dt=12-09-2026_Sys.txt"), "HTTP/1.0 404 Not Found"},
        {1, "0", get("/calls"), "HTTP/1.0 200 OK"},
    };
    for (const Case& c : cases) {
        WebAccessSettings settings = open();
        settings.RCWWWViewCalls = c.viewCalls;
        settings.RCWWWViewLog = QString::fromLatin1(c.viewLog);
        ServerThread server(settings);
        EXPECT_EQ(splitAnswer(exchange(server.port(), c.request)).statusLine, c.status)
            << c.request.toStdString() << " calls " << c.viewCalls << " log " << c.viewLog;
    }
    EXPECT_EQ(WebFixture::readFile(QStringLiteral("Data/Last")), last) << "nothing deleted";
}

} // namespace
