#include "common/JournalFormat.h"
#include "tests/e2e/LiveWeb.h"
#include "tests/e2e/LocalSlash64.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>

#include <cerrno>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QString kPassword = u"Vq3-secret-8Lm"_s;

class WebFailedLogins : public LiveWeb {
protected:
    static QByteArray withCredentials(const QByteArray& userAndPassword)
    {
        return "GET /calls HTTP/1.0\r\nAuthorization: Basic " + userAndPassword.toBase64() + "\r\n\r\n";
    }
    static QByteArray right() { return withCredentials("ada:" + kPassword.toUtf8()); }
    static QByteArray wrong() { return withCredentials("ada:guess"); }

    // Each request from its address, many at once as a crowd would send
    // them; the status lines, in the requests' order.
    QList<QByteArray> askAll(const std::vector<std::pair<QByteArray, QByteArray>>& requests) const
    {
        const size_t inFlight = 64;
        QList<QByteArray> statuses;
        for (size_t first = 0; first < requests.size(); first += inFlight) {
            std::vector<int> open;
            for (size_t i = first; i < std::min(first + inFlight, requests.size()); ++i)
                open.push_back(openAndAsk(requests.at(i).second, requests.at(i).first.constData()));
            for (const int fd : open)
                statuses.append(fd < 0 ? QByteArray("not connected") : readToEnd(fd).left(12));
        }
        return statuses;
    }

    std::string askFrom(const char* from, const QByteArray& request) const
    {
        return readToEnd(openAndAsk(request, from)).left(12).toStdString();
    }

    // Lines of today's journal of kind that hold text.
    int journalLines(JournalFormat::Kind kind, const QByteArray& text) const
    {
        QFile file(
            env.programFolder() + u"/Journal/"_s + JournalFormat::fileName(kind, QDate::currentDate()));
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        int lines = 0;
        for (const QByteArray& line : file.readAll().split('\n'))
            lines += line.contains(text) ? 1 : 0;
        return lines;
    }

    // The web journal's "N more refused requests from ..." lines: how many,
    // and the refusals they count.
    std::pair<int, qint64> summedUp() const
    {
        QFile file(env.programFolder() + u"/Journal/"_s
            + JournalFormat::fileName(JournalFormat::Kind::WWW, QDate::currentDate()));
        if (!file.open(QIODevice::ReadOnly))
            return {0, 0};
        static const QRegularExpression summary(u"(\\d+) more refused requests from"_s);
        int lines = 0;
        qint64 counted = 0;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QRegularExpressionMatch m = summary.match(QString::fromUtf8(line));
            if (m.hasMatch()) {
                ++lines;
                counted += m.captured(1).toLongLong();
            }
        }
        return {lines, counted};
    }

    // A loopback address of its own for each i (all of 127/8 is this machine).
    static QByteArray loopback(int i)
    {
        return "127." + QByteArray::number(10 + i / 62500) + '.' + QByteArray::number(i / 250 % 250) + '.'
            + QByteArray::number(1 + i % 250);
    }
};

// More addresses than the failed-login table holds, each with one wrong
// password: the owner still gets in, from a fresh address and from [::1].
TEST_F(WebFailedLogins, MoreFailingAddressesThanTheTableHoldsLockNobodyOut)
{
    protect(u"ada"_s, kPassword);
    ASSERT_NO_FATAL_FAILURE(startServing());
    const int addresses = 4096 + 200;
    std::vector<std::pair<QByteArray, QByteArray>> requests;
    for (int i = 0; i < addresses; ++i)
        requests.emplace_back(loopback(i), wrong());
    QElapsedTimer took;
    took.start();
    const QList<QByteArray> statuses = askAll(requests);
    std::cout << addresses << " failed logins from as many addresses in " << took.elapsed() << " ms\n";
    qsizetype other = 0;
    while (other < statuses.size() && statuses.at(other) == "HTTP/1.0 401")
        ++other;
    EXPECT_EQ(other, statuses.size()) << "address " << other << ": " << statuses.value(other).toStdString();

    for (const char* owner : {"127.9.9.9", "::1", "127.0.0.1"})
        EXPECT_EQ(askFrom(owner, right()), "HTTP/1.0 200") << owner;
    // An address that failed once is not held back either.
    EXPECT_EQ(askFrom(loopback(addresses - 1).constData(), right()), "HTTP/1.0 200");
    unload();
}

// Many addresses held back at once: the lines that say so share the
// journals' allowance with the refusals (200 lines a minute in all).
TEST_F(WebFailedLogins, ManyBlockedAddressesKeepToTheJournalsAllowance)
{
    protect(u"ada"_s, kPassword);
    ASSERT_NO_FATAL_FAILURE(startServing());
    const int addresses = 210;
    std::vector<std::pair<QByteArray, QByteArray>> requests;
    for (int i = 0; i < addresses; ++i) {
        for (int n = 0; n < 21; ++n)
            requests.emplace_back(loopback(i), wrong());
    }
    QElapsedTimer took;
    took.start();
    const QList<QByteArray> statuses = askAll(requests);
    const qint64 minutes = took.elapsed() / (60 * 1000) + 1;
    std::cout << statuses.size() << " failed logins in " << took.elapsed() << " ms\n";
    EXPECT_EQ(statuses.count("HTTP/1.0 401"), addresses * 20);
    EXPECT_EQ(statuses.count("HTTP/1.0 429"), addresses) << "every address held back";
    unload();

    const int blockedSys = journalLines(JournalFormat::Kind::Sys, "Too many failed logins from");
    const int blockedWww = journalLines(JournalFormat::Kind::WWW, "Too many failed logins from");
    const int refusedWww = journalLines(JournalFormat::Kind::WWW, "GET /calls 401");
    EXPECT_GE(blockedSys, 1) << "the journals are on";
    EXPECT_LE(blockedSys, 200 * minutes);
    EXPECT_LE(blockedWww + refusedWww, 200 * minutes) << blockedWww << " + " << refusedWww;
    // What was left out is counted, not lost: each address's twenty 401s
    // and the line that holds it back have a line or a place in a summary,
    // and the summaries do not take a line per address either.
    const auto [summaries, counted] = summedUp();
    EXPECT_EQ(refusedWww + blockedWww + counted, addresses * 21)
        << refusedWww << " + " << blockedWww << " + " << counted;
    EXPECT_LE(summaries, 200 * minutes + 1);
}

// Wrong passwords from many addresses of one /64 count as one machine's.
TEST_F(WebFailedLogins, ManyAddressesOfOneSlash64AreHeldBackAsOne)
{
    const LocalSlash64 slash64;
    if (!slash64.isRouted()) {
        if (qEnvironmentVariable("CI") == u"true")
            FAIL() << slash64.problem();
        GTEST_SKIP() << slash64.problem() << " (FailedLoginsTest covers the keying)";
    }
    protect(u"ada"_s, kPassword);
    ASSERT_NO_FATAL_FAILURE(startServing());
    std::vector<std::pair<QByteArray, QByteArray>> requests;
    for (int i = 1; i <= 20; ++i)
        requests.emplace_back(slash64.address(i), wrong());
    EXPECT_EQ(askAll(requests), QList<QByteArray>(20, "HTTP/1.0 401"));
    EXPECT_EQ(askFrom(slash64.address(21).constData(), wrong()), "HTTP/1.0 429");
    EXPECT_EQ(askFrom(slash64.address(22).constData(), right()), "HTTP/1.0 429");
    EXPECT_EQ(askFrom("::1", right()), "HTTP/1.0 200");
    EXPECT_EQ(askFrom("127.0.0.1", right()), "HTTP/1.0 200");
    unload();
    const QString named = QHostAddress(QString::fromLatin1(slash64.prefix())).toString() + u"/64"_s;
    EXPECT_EQ(journalLines(JournalFormat::Kind::Sys, "Too many failed logins from " + named.toLatin1()), 1);
}

} // namespace
