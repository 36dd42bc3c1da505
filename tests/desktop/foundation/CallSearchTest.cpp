#include "desktop/foundation/CallSearch.h"

#include "common/CallRecord.h"
#include "common/DataPaths.h"
#include "desktop/foundation/CallIcons.h"
#include "desktop/foundation/CallRows.h"
#include "tests/desktop/foundation/RecordedMainWindow.h"
#include "tests/desktop/foundation/StandInDesktop.h"
#include "tests/support/CallDays.h"
#include "tests/support/TestClock.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitUntil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString kDayA = u"\\Data\\Log\\2026\\12\\09\\"_s;
const QString kDayB = u"\\Data\\Log\\2026\\12\\10\\"_s; // the test clock's today
const QString kSaved = u"\\Data\\Saved\\"_s;

CallRecord call(const QString& name, const QString& number, const QString& type, bool flag = false,
    const QString& date = u"12/09/2026"_s)
{
    CallRecord record = storedCall(name, number, u"10:00:00"_s, date);
    record.CallType = type;
    if (flag)
        record.FlagMark = u"1"_s;
    return record;
}

// A 10 ms timer on the thread's event loop that notes the grid's row count
// at each tick, and the longest time that passed between two ticks (a figure
// for the log; the benchmark measures it on a quiet machine).
class EventLoopWork {
public:
    explicit EventLoopWork(const vbalGrid& grid)
        : m_grid(grid)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_timer.start();
        m_wall.start();
    }
    void stop()
    {
        tick();
        m_timer.stop();
    }
    // The row counts the ticks saw strictly between none and `total`.
    QSet<qint32> countsBetween(qint32 total) const
    {
        QSet<qint32> between;
        for (qint32 rows : m_rowsAtTick) {
            if (rows > 0 && rows < total)
                between.insert(rows);
        }
        return between;
    }
    qint64 longestGapMs() const { return m_longestGapMs; }

private:
    void tick()
    {
        m_rowsAtTick.append(m_grid.Rows());
        m_longestGapMs = qMax(m_longestGapMs, m_wall.restart());
    }

    const vbalGrid& m_grid;
    QTimer m_timer;
    QElapsedTimer m_wall;
    QList<qint32> m_rowsAtTick;
    qint64 m_longestGapMs = 0;
};

// Two days below Data\Log, a call in Data\Saved itself, and two folders the
// walk must not enter: a hidden one and a link back to Data\Saved.
class CallSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CallRecord zed = call(u"Zed"_s, u"1234"_s, u"0"_s);
        zed.EmergencyMark = u"1"_s;
        zed.Notes = u"call Jo back"_s;
        writeDay(kDayA,
            {call(u"John"_s, u"5550001"_s, u"0"_s, true), call(u"jOHN"_s, u"5550002"_s, u"0"_s),
                call(u"Bob"_s, u"4445555"_s, u"3"_s, true), call(u"Joan"_s, u"1112222"_s, u"2"_s), zed});
        writeDay(kDayB,
            {call(u"Jolene"_s, u"9990000"_s, u"4"_s, true, u"12/10/2026"_s),
                call(u"Ann"_s, u"0000"_s, u"0"_s, false, u"12/10/2026"_s)});
        writeDay(kSaved, {call(u"Johnny"_s, u"7775550"_s, u"0"_s)});
        writeDay(u"\\Data\\Log\\.trash\\"_s, {call(u"Joker"_s, u"5555"_s, u"0"_s)});
        const QString log = DataPaths::native(u"\\Data\\Log"_s);
        EXPECT_TRUE(QFile::link(DataPaths::native(u"\\Data\\Saved"_s), log + u"/link"_s));
        SetCallsHeaders(grid, CallGrid::Search);
    }
    // "name@folder:number" of each row, top to bottom.
    QString rows() const
    {
        QStringList shown;
        for (qint32 r = 1; r <= grid.Rows(); ++r)
            shown.append(grid.CellText(r, CallColumn::CallerName) + u'@'
                + grid.CellText(r, CallColumn::Folder) + u':' + grid.CellText(r, CallColumn::Index));
        return shown.join(u' ');
    }

    TestEnvironment env;
    TestClock clock;
    StandInDesktop desktop;
    RecordedMainWindow searchWindow;
    vbalGrid grid;
};

TEST_F(CallSearchTest, FindsTheMatchingCallsDepthFirstInNameOrder)
{
    struct Case {
        const char* why;
        qint32 position;
        SearchCriteria criteria;
        QString rows;
    };
    const QString a = u"@"_s + kDayA + u':';
    const QString b = u"@"_s + kDayB + u':';
    const QString s = u"@"_s + kSaved + u':';
    const QList<Case> cases = {
        {"case-sensitive: John, not jOHN", 0, {u"Jo"_s, {}, {}},
            u"John"_s + a + u"1 Joan"_s + a + u"4 Jolene"_s + b + u"1 Johnny"_s + s + u'1'},
        {"name or number", 0, {u"Jo"_s, u"555"_s, {}},
            u"John"_s + a + u"1 jOHN"_s + a + u"2 Bob"_s + a + u"3 Joan"_s + a + u"4 Jolene"_s + b
                + u"1 Johnny"_s + s + u'1'},
        {"flagged only", 0, {u"Jo"_s, {}, {}, true, false}, u"John"_s + a + u"1 Jolene"_s + b + u'1'},
        {"recordings only", 0, {u"Jo"_s, {}, {}, false, true}, u"Joan"_s + a + u"4 Jolene"_s + b + u'1'},
        {"flagged recordings", 0, {u"Jo"_s, {}, {}, true, true}, u"Jolene"_s + b + u'1'},
        {"notes", 0, {{}, {}, u"Jo"_s}, u"Zed"_s + a + u'5'},
        {"today's day folder", 1, {u"Jo"_s, {}, {}}, u"Jolene"_s + b + u'1'},
        {"Data\\Log", 2, {u"Jo"_s, {}, {}}, u"John"_s + a + u"1 Joan"_s + a + u"4 Jolene"_s + b + u'1'},
        {"Data\\Saved", 3, {u"Jo"_s, {}, {}}, u"Johnny"_s + s + u'1'},
        {"a missing Data\\Recycle", 4, {u"Jo"_s, {}, {}}, QString()},
        {"position 5 is position 0", 5, {{}, {}, u"Jo"_s}, u"Zed"_s + a + u'5'},
        // Fields are compared with their padding trimmed.
        {"a text ending in a blank is not found in the padding", 0, {u"Zed "_s, {}, {}}, QString()},
        {"a text starting with a blank is not found in it either", 0, {{}, u" 1234"_s, {}}, QString()},
        {"blanks inside the field count", 0, {{}, {}, u" Jo back"_s}, u"Zed"_s + a + u'5'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const std::optional<qint32> found = StartCallSearch(grid, c.position, c.criteria, searchWindow);
        EXPECT_EQ(rows(), c.rows);
        ASSERT_TRUE(found);
        EXPECT_EQ(*found, grid.Rows());
        EXPECT_EQ(searchWindow.panelText(1), u"Found %1 calls"_s.arg(grid.Rows()));
    }
}

TEST_F(CallSearchTest, WithoutTextsNothingIsSearchedAndTheGridStays)
{
    ASSERT_TRUE(StartCallSearch(grid, 0, {u"Jo"_s, {}, {}, false, false}, searchWindow));
    const qint32 before = grid.Rows();
    EXPECT_FALSE(StartCallSearch(grid, 0, {{}, {}, {}, true, true}, searchWindow));
    EXPECT_EQ(grid.Rows(), before);
}

TEST_F(CallSearchTest, SearchRowsNameEveryCallsRecordingAndShowTheEmergencyImage)
{
    ASSERT_TRUE(StartCallSearch(grid, 2, {u"Zed"_s, u"9990000"_s, {}}, searchWindow));
    ASSERT_EQ(grid.Rows(), 2);
    // An incoming call (type 0) has a file name here, unlike in the main list.
    EXPECT_EQ(grid.CellText(1, CallColumn::FileName), u"Zed_1234_12-09-2026_10-00-00.wav"_s);
    EXPECT_EQ(grid.CellIcon(1, CallColumn::Emergency), CallImage::Emergency);
    EXPECT_EQ(grid.CellIcon(2, CallColumn::Emergency), -1);
    EXPECT_EQ(grid.Columns(), 12);
}

// Many day folders of calls that all match: the grid gets far more rows than
// one turn of the event loop adds.
QStringList writeManyDays(int days, int perDay)
{
    QStringList order;
    for (int day = 1; day <= days; ++day) {
        const QString folder = u"\\Data\\Log\\2025\\%1\\%2\\"_s.arg(1 + (day - 1) / 28, 2, 10, QChar(u'0'))
                                   .arg(1 + (day - 1) % 28, 2, 10, QChar(u'0'));
        QList<CallRecord> calls;
        for (int n = 1; n <= perDay; ++n) {
            calls.append(call(u"Many %1"_s.arg(n), u"1"_s, u"0"_s));
            order.append(folder + u':' + QString::number(n));
        }
        writeDay(folder, calls);
    }
    return order;
}

// "folder:number" of each row, top to bottom.
QStringList rowPlaces(const vbalGrid& grid)
{
    QStringList places;
    for (qint32 r = 1; r <= grid.Rows(); ++r)
        places.append(grid.CellText(r, CallColumn::Folder) + u':' + grid.CellText(r, CallColumn::Index));
    return places;
}

TEST_F(CallSearchTest, StopKeepsAPrefixOfTheRowsAndAddsNoneAfter)
{
    const QStringList order = writeManyDays(40, 250);
    CallSearch search(grid, searchWindow);
    QList<qint32> finished;
    QObject::connect(&search, &CallSearch::Finished, [&](qint32 count) { finished.append(count); });
    ASSERT_TRUE(search.Start(2, {u"Many"_s, {}, {}}));
    EXPECT_FALSE(search.Start(2, {u"Many"_s, {}, {}})) << "a second search while one runs";
    ASSERT_TRUE(waitUntil([&] { return grid.Rows() > 0; }));
    ASSERT_TRUE(search.IsRunning());
    search.Stop();
    const qint32 rows = grid.Rows();
    EXPECT_FALSE(search.IsRunning());
    EXPECT_EQ(finished, QList<qint32>{rows});
    EXPECT_EQ(search.Count(), rows);
    EXPECT_LT(rows, order.size());
    EXPECT_EQ(rowPlaces(grid), order.mid(0, rows));
    EXPECT_TRUE(grid.Redraw());
    EXPECT_EQ(searchWindow.panelText(1), u"Found %1 calls"_s.arg(rows));
    // What the workers had found by then never comes.
    EXPECT_TRUE(staysFalse([&] { return grid.Rows() != rows; }, 100));
    EXPECT_EQ(finished.size(), 1);

    // A new search after a stop starts afresh and runs to its end.
    ASSERT_TRUE(search.Start(2, {u"Many"_s, {}, {}}));
    ASSERT_TRUE(waitUntil([&] { return !search.IsRunning(); }, 20000));
    EXPECT_EQ(rowPlaces(grid), order);
    EXPECT_EQ(finished, (QList<qint32>{rows, qint32(order.size())}));
    EXPECT_EQ(searchWindow.panelText(1), u"Found %1 calls"_s.arg(order.size()));
}

TEST_F(CallSearchTest, TheSearchLeavesTheThreadsEventLoopFree)
{
    const QStringList order = writeManyDays(80, 250);
    CallSearch search(grid, searchWindow);
    // A search that walked or filled the grid in one go would let the timer
    // see the grid only empty and then full. How long each stretch takes is
    // the benchmark's to measure, not a loaded test machine's.
    EventLoopWork work(grid);
    ASSERT_TRUE(search.Start(2, {u"Many"_s, {}, {}}));
    ASSERT_TRUE(waitUntil([&] { return !search.IsRunning(); }, 60000));
    work.stop();
    EXPECT_EQ(rowPlaces(grid), order);
    ::testing::Test::RecordProperty("longest_gap_ms", int(work.longestGapMs()));
    EXPECT_GE(work.countsBetween(qint32(order.size())).size(), 3)
        << "the event loop hardly ran while the rows came";
}

} // namespace
