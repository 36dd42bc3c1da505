#include "common/AppPaths.h"
#include "common/CallStore.h"
#include "service/web/PageCache.h"
#include "tests/service/web/WebFixture.h"
#include "tests/service/web/WebTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Every file of the program folder modified at one fixed time a minute ago:
// settled, so the calls page is kept; a same-size change aged again differs
// from what was kept only in its status-change time.
void ageAll()
{
    static const qint64 at = QDateTime::currentSecsSinceEpoch() - 60;
    QDirIterator files(AppPaths::programFolder(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const timespec times[2] = {{at, 0}, {at, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(files.next()).constData(), times, 0), 0);
    }
}

// Overwrites the first from in the file with to, of the same length, in place.
void replaceInPlace(const QString& relativePath, const QByteArray& from, const QByteArray& to)
{
    ASSERT_EQ(from.size(), to.size());
    QFile file(AppPaths::programFolder() + u'/' + relativePath);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const qsizetype at = file.readAll().indexOf(from);
    ASSERT_GE(at, 0) << from.toStdString();
    ASSERT_TRUE(file.seek(at));
    ASSERT_EQ(file.write(to), to.size());
}

class WebPageCacheTest : public ::testing::Test {
protected:
    void SetUp() override { WebFixture::install(); }

    QByteArray calls() { return splitAnswer(exchange(server.port(), get("/calls"))).body; }

    TestEnvironment env;
    ServerThread server{openWebSettings()};
};

TEST_F(WebPageCacheTest, EveryChangeOfWhatThePageShowsIsSeenAtTheNextRequest)
{
    calls(); // drops the stale line
    ageAll();
    const QByteArray first = calls();
    ASSERT_TRUE(first.contains("Jane &amp; Co"));
    ASSERT_EQ(calls(), first);
    struct Case {
        const char* what;
        std::function<void()> change;
        QByteArray shown;
        QByteArray gone;
    };
    const Case cases[] = {
        {"a contact renamed",
            [] { replaceInPlace(QStringLiteral("Data/Contactes"), "Jane & Co", "Jack & Co"); },
            "Jack &amp; Co", "Jane &amp; Co"},
        // The contact no longer matches the caller.
        {"a caller's name rewritten in the day file",
            [] { replaceInPlace(QStringLiteral("Data/Log/2026/12/10/Data"), "Jane <Roe>", "Joan <Roe>"); },
            "Joan &lt;Roe&gt;", "Jack &amp; Co"},
        {"a new call",
            [] {
                ASSERT_TRUE(AddCallRecord(WebFixture::call(QStringLiteral("New Caller"),
                                              QStringLiteral("5550199"), QStringLiteral("11:00:00")),
                    WebFixture::kDay, false, 30));
            },
            "New Caller", "2 Calls"},
        {"the list rewritten to the same size",
            [] { replaceInPlace(QStringLiteral("Data/Last"), "3:", "1:"); }, "", "New Caller"},
    };
    for (const Case& c : cases) {
        c.change();
        ageAll();
        const QByteArray page = calls();
        EXPECT_TRUE(page.contains(c.shown)) << c.what;
        EXPECT_FALSE(page.contains(c.gone)) << c.what;
        EXPECT_EQ(calls(), page) << c.what;
    }

    const QByteArray before = calls();
    const qsizetype rows = before.count("del?call=");
    ASSERT_EQ(splitAnswer(exchange(server.port(), fromOwnPage("/del?call=1"))).statusLine, "HTTP/1.0 200 OK");
    EXPECT_EQ(calls().count("del?call="), rows - 1);
}

TEST_F(WebPageCacheTest, AFileChangedWithinTheSettlingTimeIsReadAgain)
{
    calls();
    // Written just now, twice within a time stamp's tick and at the same
    // size: only a page never kept can show the second write.
    replaceInPlace(QStringLiteral("Data/Contactes"), "Jane & Co", "Jack & Co");
    EXPECT_TRUE(calls().contains("Jack &amp; Co"));
    replaceInPlace(QStringLiteral("Data/Contactes"), "Jack & Co", "Jill & Co");
    EXPECT_TRUE(calls().contains("Jill &amp; Co"));
}

TEST(PageCacheTest, KeepsWhileTheFilesAreUnchangedAndStaysBounded)
{
    TestEnvironment env;
    const QString path = AppPaths::programFolder() + QStringLiteral("/source");
    WebFixture::writeFile(QStringLiteral("source"), "one");
    PageCache cache;
    cache.keep(QStringLiteral("a"), PageSources::of({path}), "page a");
    EXPECT_EQ(cache.find(QStringLiteral("a")), QByteArray("page a"));
    EXPECT_EQ(cache.find(QStringLiteral("b")), std::nullopt);
    WebFixture::writeFile(QStringLiteral("source"), "three"); // another size: no tick to wait for
    EXPECT_EQ(cache.find(QStringLiteral("a")), std::nullopt);

    for (int i = 0; i <= PageCache::kMaxPages; ++i)
        cache.keep(QString::number(i), PageSources::of({path}), "page");
    EXPECT_EQ(cache.find(QStringLiteral("0")), std::nullopt) << "the oldest went first";
    EXPECT_EQ(cache.find(QString::number(PageCache::kMaxPages)), QByteArray("page"));
    cache.keep(QStringLiteral("big"), PageSources::of({path}), QByteArray(PageCache::kMaxBytes, 'x'));
    EXPECT_EQ(cache.find(QStringLiteral("big")), std::nullopt);
}

} // namespace
