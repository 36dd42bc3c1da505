#include "common/AppPaths.h"
#include "common/SharedFile.h"
#include "service/core/Journal.h"
#include "service/web/WebJournalBatch.h"
#include "tests/service/web/WebFixture.h"
#include "tests/service/web/WebTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

QString journalFolder()
{
    return AppPaths::programFolder() + u"/Journal/"_s;
}

// The lines of every web journal in the folder, in file order (a run across
// midnight has two).
QList<QByteArray> wwwLines()
{
    QList<QByteArray> lines;
    const QDir folder(journalFolder());
    for (const QString& name : folder.entryList({u"*_WWW.txt"_s}, QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QList<QByteArray> own = file.readAll().split('\n');
        own.removeLast(); // after the last line end; a torn last line stays
        lines += own;
    }
    return lines;
}

// The real server writing the real journal files.
class WebJournalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WebFixture::install();
        // Only what this test writes.
        for (const QString& name : QDir(journalFolder()).entryList({u"*_WWW.txt"_s}, QDir::Files))
            ASSERT_TRUE(QFile::remove(journalFolder() + name));
        server = std::make_unique<ServerThread>(
            openWebSettings(), testTimeout(3000), 16 * 1024, true, [this](frmHTTP::Options& options) {
                options.journal = &journal;
                options.wwwJournal = {};
            });
        ASSERT_TRUE(server->started());
    }

    TestEnvironment env;
    Journal journal{{false, false, true}};
    std::unique_ptr<ServerThread> server;
};

TEST_F(WebJournalTest, EveryRequestOfManyAtOnceHasItsWholeLine)
{
    // Two addresses: one holds at most 32 connections.
    const int clients = 64;
    std::vector<std::unique_ptr<Client>> open;
    for (int i = 0; i < clients; ++i) {
        open.push_back(std::make_unique<Client>(server->port(), i % 2 ? "127.0.0.2" : "127.0.0.1"));
        // Heads of different lengths: a line torn or run into another shows.
        const QByteArray request = "GET /calls?client=" + QByteArray::number(i)
            + " HTTP/1.0\r\nHost: 127.0.0.1\r\nX-Pad: " + QByteArray(i * 7 % 300, 'p') + "\r\n\r\n";
        ASSERT_TRUE(open.back()->send(request)) << i;
    }
    for (int i = 0; i < clients; ++i)
        EXPECT_TRUE(open.at(i)->readToEnd(testTimeout(5000)).startsWith("HTTP/1.0 200 OK")) << i;

    const QRegularExpression whole(
        u"^\\d\\d:\\d\\d:\\d\\d : GET /calls\\?client=(\\d+) HTTP/1.0 Host: 127.0.0.1 X-Pad: (p*)  \\r$"_s);
    QList<QByteArray> lines;
    ASSERT_TRUE(waitUntil([&] {
        lines = wwwLines();
        return lines.size() >= clients;
    })) << lines.size();
    std::map<int, int> seen;
    for (const QByteArray& line : lines) {
        const QRegularExpressionMatch match = whole.match(QString::fromUtf8(line));
        ASSERT_TRUE(match.hasMatch()) << line.toStdString();
        const int client = match.captured(1).toInt();
        EXPECT_EQ(match.captured(2).size(), client * 7 % 300) << line.toStdString();
        ++seen[client];
    }
    EXPECT_EQ(int(seen.size()), clients);
    for (const auto& [client, times] : seen)
        EXPECT_EQ(times, 1) << client;
}

TEST_F(WebJournalTest, AJournalDeletedMeanwhileIsMadeAnewByTheNextRequest)
{
    ASSERT_TRUE(exchange(server->port(), get("/calls?first")).startsWith("HTTP/1.0 200 OK"));
    ASSERT_TRUE(waitUntil([] { return wwwLines().size() == 1; }));
    const QString name = QDir(journalFolder()).entryList({u"*_WWW.txt"_s}).value(0);
    {
        // As the desktop's journal viewer deletes one.
        const SharedFileLock lock(journalFolder() + name);
        ASSERT_TRUE(QFile::remove(journalFolder() + name));
        ASSERT_TRUE(QFile::remove(SharedFileLock::lockPathFor(journalFolder() + name)));
    }
    ASSERT_TRUE(exchange(server->port(), get("/calls?second")).startsWith("HTTP/1.0 200 OK"));
    QList<QByteArray> lines;
    ASSERT_TRUE(waitUntil([&] {
        lines = wwwLines();
        return !lines.isEmpty();
    }));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.at(0).contains("GET /calls?second HTTP/1.0")) << lines.at(0).toStdString();
}

// The entries of one turn wait for its end; whatever waits is written when
// the batch goes (the server stopping), and a large batch does not wait.
TEST(WebJournalBatchTest, WritesAtTheTurnsEndAtTheLatestWhenItGoes)
{
    TestEnvironment env;
    ASSERT_TRUE(QDir(env.programFolder()).mkpath(u"Journal"_s));
    const Journal journal{{false, false, true}};
    const QDateTime at(QDate(2026, 12, 10), QTime(9, 30, 5));
    auto batch = std::make_unique<WebJournalBatch>(journal);
    batch->add(at, u"one"_s);
    batch->add(at.addSecs(1), u"two"_s);
    EXPECT_TRUE(wwwLines().isEmpty()) << "written before the turn was over";
    ASSERT_TRUE(waitUntil([] { return wwwLines().size() == 2; }));

    batch->add(at.addSecs(2), u"three"_s);
    batch.reset();
    EXPECT_EQ(wwwLines(), (QList<QByteArray>{"09:30:05 : one\r", "09:30:06 : two\r", "09:30:07 : three\r"}));

    WebJournalBatch large(journal);
    const QString text(WebJournalBatch::kMaxChars / 4, u'x');
    for (int i = 0; i < 4; ++i)
        large.add(at, text);
    EXPECT_EQ(wwwLines().size(), 3 + 4) << "a large batch waits for nobody";
}

} // namespace
