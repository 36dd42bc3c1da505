#include "common/CallTreeSearch.h"

#include "common/DataPaths.h"
#include "common/FixedRecord.h"
#include "tests/support/CallDays.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// "name@folder:number" of a found call.
QString shown(const FoundCall& call)
{
    return FixedRecord::trimBlanks(call.record.CallerName) + u'@' + call.folder + u':'
        + QString::number(call.number);
}

// A store whose walk order is the order it was written in: folder names
// sort as they were made, and the callers are numbered on through the whole
// store. Folders hold from none to many calls; one holds more than a read
// block, a few have no day file, and the walk must pass by a hidden folder
// and a link back into the tree.
class CallTreeSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qint32 serial = 0;
        const auto day = [&](const QString& folder, int calls) {
            QList<CallRecord> records;
            for (int n = 1; n <= calls; ++n, ++serial) {
                // Two callers in three match "Hit".
                const QString name
                    = (serial % 3 ? u"Hit %1"_s : u"Miss %1"_s).arg(serial, 6, 10, QChar(u'0'));
                records.append(storedCall(name, u"555"_s, u"10:00:00"_s));
                if (serial % 3)
                    expected.append(name + u'@' + folder + u':' + QString::number(n));
            }
            writeDay(folder, records);
        };
        day(u"\\Data\\"_s, 2);
        for (int month = 1; month <= 3; ++month) {
            for (int d = 1; d <= 25; ++d) {
                const QString folder = u"\\Data\\Log\\2025\\%1\\%2\\"_s.arg(month, 2, 10, QChar(u'0'))
                                           .arg(d, 2, 10, QChar(u'0'));
                if (d % 10 == 0) {
                    QDir().mkpath(DataPaths::native(folder)); // no day file
                    continue;
                }
                // A day of 2,500 calls spans three read blocks.
                day(folder, month == 2 && d == 14 ? 2500 : (month * 31 + d) % 9);
            }
        }
        day(u"\\Data\\Saved\\"_s, 4);
        writeDay(u"\\Data\\Log\\.hidden\\"_s, {storedCall(u"Hit hidden"_s, u"1"_s, u"10:00:00"_s)});
        EXPECT_TRUE(
            QFile::link(DataPaths::native(u"\\Data\\Saved"_s), DataPaths::native(u"\\Data\\Log\\link"_s)));
    }

    TestEnvironment env;
    QStringList expected;
};

TEST_F(CallTreeSearchTest, AnyNumberOfThreadsFindsTheCallsInWalkOrder)
{
    ASSERT_GT(expected.size(), 1700);
    for (const int threads : {1, 2, 4, 8}) {
        SCOPED_TRACE(threads);
        CallTreeSearch search(u"\\Data"_s, {u"Hit"_s, {}, {}});
        QStringList found;
        int deliveries = 0;
        std::atomic<int> inside{0};
        bool overlapped = false;
        const qint64 count = search.run(
            [&](QList<FoundCall>&& calls) {
                overlapped |= inside.fetch_add(1) != 0;
                ++deliveries;
                EXPECT_FALSE(calls.isEmpty());
                for (const FoundCall& call : calls)
                    found.append(shown(call));
                inside.fetch_sub(1);
            },
            threads);
        EXPECT_FALSE(overlapped);
        EXPECT_EQ(found, expected);
        EXPECT_EQ(count, expected.size());
        // One delivery per day file with matches.
        EXPECT_LT(deliveries, 80);
    }
}

TEST_F(CallTreeSearchTest, StopEndsTheSearchAndNothingIsDeliveredAfter)
{
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        CallTreeSearch search(u"\\Data"_s, {u"Hit"_s, {}, {}});
        QStringList found;
        const qint64 count = search.run(
            [&](QList<FoundCall>&& calls) {
                for (const FoundCall& call : calls)
                    found.append(shown(call));
                if (found.size() > 300)
                    search.stop();
            },
            threads);
        ASSERT_GT(found.size(), 300);
        EXPECT_LT(found.size(), expected.size());
        EXPECT_EQ(found, expected.mid(0, found.size()));
        EXPECT_EQ(count, found.size());
        EXPECT_TRUE(search.stopped());
    }
}

TEST_F(CallTreeSearchTest, AStopFromAnotherThreadEndsAReceiverThatIsBehind)
{
    CallTreeSearch search(u"\\Data"_s, {u"Hit"_s, {}, {}});
    // The receiver waits until the stop is in; meanwhile the other threads
    // run out of room and wait too.
    std::promise<void> stopIn;
    const std::shared_future<void> stopDone = stopIn.get_future().share();
    qint64 delivered = 0;
    std::thread stopper([&] {
        search.stop();
        stopIn.set_value();
    });
    const qint64 count = search.run(
        [&](QList<FoundCall>&& calls) {
            stopDone.wait();
            delivered += calls.size();
        },
        4);
    stopper.join();
    EXPECT_EQ(count, delivered);
    EXPECT_LT(delivered, expected.size());
}

// A year kept on another disk is searched through its link; links there
// that lead back into Data or round to the year itself end the walk.
TEST_F(CallTreeSearchTest, ALinkOutOfTheTreeIsSearchedAndACircleEndsTheWalk)
{
    QTemporaryDir otherDisk;
    ASSERT_TRUE(otherDisk.isValid());
    const QString year = otherDisk.filePath(u"2024"_s);
    ASSERT_TRUE(QDir().mkpath(year + u"/12/24"_s));
    QFile day(year + u"/12/24/Data"_s);
    ASSERT_TRUE(day.open(QIODevice::WriteOnly));
    day.write(storedCall(u"Hit elsewhere"_s, u"1"_s, u"10:00:00"_s).toBytes());
    day.close();
    ASSERT_TRUE(QFile::link(year, DataPaths::native(u"\\Data\\Log\\2024"_s)));
    ASSERT_TRUE(QFile::link(QDir::cleanPath(DataPaths::native(u"\\Data"_s)), year + u"/12/back"_s));
    ASSERT_TRUE(QFile::link(year, year + u"/12/again"_s));

    CallTreeSearch search(u"\\Data\\Log"_s, {u"Hit elsewhere"_s, {}, {}});
    QStringList found;
    EXPECT_EQ(search.run(
                  [&](QList<FoundCall>&& calls) {
                      for (const FoundCall& call : calls)
                          found.append(shown(call));
                  },
                  2),
        1);
    EXPECT_EQ(found, QStringList{u"Hit elsewhere@\\Data\\Log\\2024\\12\\24\\:1"_s});
}

TEST_F(CallTreeSearchTest, AMissingOrRefusedFolderFindsNothing)
{
    for (const QString& folder : {u"\\Data\\Recycle"_s, u"\\Data\\..\\Data"_s}) {
        SCOPED_TRACE(folder.toStdString());
        CallTreeSearch search(folder, {u"Hit"_s, {}, {}});
        int deliveries = 0;
        EXPECT_EQ(search.run([&](QList<FoundCall>&&) { ++deliveries; }, 4), 0);
        EXPECT_EQ(deliveries, 0);
    }
}

} // namespace
