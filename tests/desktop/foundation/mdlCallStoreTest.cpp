/*
 * Tests the call store against day files of packed fixed-size CallRecord entries and the Data/Last
 * list of "number:dayFolder" lines. Each test starts from the fixture's two days and seven-line
 * list. It drives the store directly, or through a vbalGrid and a RecordedMainWindow. Then it
 * checks the raw day bytes, the caller names left in each day, the list lines and the caller each
 * line now leads to. Deleting must move later records down and renumber the list lines that point
 * at them, and the last test does this while a second process appends calls to the same day.
 */
#include "desktop/model/mdlCallStore.h"

#include "common/DataPaths.h"
#include "common/FixedRecord.h"
#include "desktop/foundation/CallGridView.h"
#include "desktop/foundation/CallRows.h"
#include "desktop/foundation/Translation.h"
#include "tests/desktop/foundation/RecordedMainWindow.h"
#include "tests/support/CallDays.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitUntil.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Second day folder, whose two calls carry the date 12/09/2026.
const QString kOtherDay = u"\\Data\\Log\\2026\\12\\09\\"_s;

// Five calls a1 to a5 in one day, two in the day before, and Data/Last
// naming them all, newest first.
class mdlCallStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QList<CallRecord> day;
        // Record i holds caller ai with number 555000i and time 10:0i:00, so a name gives its
        // record number at a glance.
        for (int i = 1; i <= 5; ++i)
            day.append(storedCall(u"a%1"_s.arg(i), u"555000%1"_s.arg(i), u"10:0%1:00"_s.arg(i)));
        writeDay(kDay, day);
        writeDay(kOtherDay,
            {storedCall(u"b1"_s, u"5551001"_s, u"09:00:00"_s, u"12/09/2026"_s),
                storedCall(u"b2"_s, u"5551002"_s, u"09:30:00"_s, u"12/09/2026"_s)});
        // The lines interleave both days and both days repeat the numbers 1 and 2, so renumbering
        // the wrong day or the wrong number shows in the expected lists; top to bottom they lead
        // to a5 a4 b2 a3 a2 b1 a1.
        writeLast({u"5:"_s + kDay, u"4:"_s + kDay, u"2:"_s + kOtherDay, u"3:"_s + kDay, u"2:"_s + kDay,
            u"1:"_s + kOtherDay, u"1:"_s + kDay});
    }

    // The grid with the day's rows, then the day before's.
    void fillGrid()
    {
        SetCallsHeaders(grid, CallGrid::Main);
        // kDay goes first, so rows 1 to 5 are a1 to a5 and rows 6 and 7 are b1 and b2, the
        // positions the selections in the tests rely on.
        AppendDayRows(grid, kDay);
        AppendDayRows(grid, kOtherDay);
        grid.SetRedraw(true);
    }

    // "name:number" of each row, top to bottom, with its column 9.
    QString rows()
    {
        QStringList shown;
        // Grid rows count from 1; column Index shows the call's record number in its day file, so
        // the string shows whether rows were renumbered after a delete.
        for (qint32 r = 1; r <= grid.Rows(); ++r)
            shown.append(
                grid.CellText(r, CallColumn::CallerName) + u':' + grid.CellText(r, CallColumn::Index));
        return shown.join(u' ');
    }

    // The caller each line of Data/Last leads to now.
    QString listedCallers()
    {
        QStringList callers;
        for (const QString& line : lastLines()) {
            const auto entry = LastList::parseLine(line);
            CallRecord record;
            // A line that does not parse, or no longer reaches a readable record, appears as
            // "<stale line>", so a dangling entry fails the string comparison visibly.
            callers.append(entry && ReadCallRecord(record, entry->dayFolder, entry->recordNumber)
                    ? FixedRecord::trimBlanks(record.CallerName)
                    : u"<stale " + line + u'>');
        }
        return callers.join(u' ');
    }

    TestEnvironment env;
    RecordedMainWindow window;
    vbalGrid grid;
};

TEST_F(mdlCallStoreTest, FlagAndReadMarkChangeExactlyOneByte)
{
    const QByteArray before = dayBytes(kDay);
    // Records are packed from offset 0, so record 3 starts at byte 2 * Size; its flag is the byte
    // at offset 1 inside it.
    const qsizetype third = 2 * CallRecord::Size;
    const auto changedBytes = [&](const QByteArray& after) {
        QList<qsizetype> at;
        for (qsizetype i = 0; i < qMin(before.size(), after.size()); ++i) {
            if (before[i] != after[i])
                at.append(i);
        }
        return at;
    };

    ASSERT_TRUE(SetCallFlag(3, kDay, u"1"_s));
    QByteArray after = dayBytes(kDay);
    ASSERT_EQ(after.size(), before.size());
    // Setting the flag must change that one byte and nothing else, with the file size unchanged.
    EXPECT_EQ(changedBytes(after), QList<qsizetype>{third + 1});
    EXPECT_EQ(after[third + 1], '1');

    ASSERT_TRUE(SetCallFlag(3, kDay, u"0"_s));
    after = dayBytes(kDay);
    EXPECT_EQ(changedBytes(after), QList<qsizetype>{third + 1});
    EXPECT_EQ(after[third + 1], '0') << "a cleared flag is stored as \"0\", not a blank";

    ASSERT_TRUE(SetCallFlag(3, kDay, QString()));
    EXPECT_EQ(dayBytes(kDay)[third + 1], ' ') << "an empty flag is a blank";

    // The service stores calls read: marking one read again rewrites it unchanged.
    ASSERT_TRUE(MarkCallRead(4, kDay, u"1"_s));
    // Only records 4 and 5 are compared, because record 3 was changed above.
    EXPECT_EQ(dayBytes(kDay).mid(3 * CallRecord::Size), before.mid(3 * CallRecord::Size));
}

TEST_F(mdlCallStoreTest, ChangesToACallThatIsNotThereWriteAndCreateNothing)
{
    const QByteArray before = dayBytes(kDay);
    const QString missingDay = u"\\Data\\Log\\2026\\12\\11\\"_s;
    struct Case {
        qint32 number;
        QString folder;
    };
    // Numbers 0, 6 and -1 fall outside the five records; the last two folders are a day with no
    // file and a path that climbs out of the data folder.
    const Case cases[] = {{0, kDay}, {6, kDay}, {-1, kDay}, {1, missingDay}, {1, u"\\..\\..\\"_s}};
    for (const Case& c : cases) {
        const std::string name = QString::number(c.number).toStdString() + " in " + c.folder.toStdString();
        EXPECT_FALSE(SetCallFlag(c.number, c.folder, u"1"_s)) << name;
        EXPECT_FALSE(MarkCallRead(c.number, c.folder, u"1"_s)) << name;
        EXPECT_FALSE(DeleteCallRecord(c.number, c.folder)) << name;
        EXPECT_FALSE(WriteCallField(c.number, c.folder, &CallRecord::Notes, u"x"_s)) << name;
    }
    EXPECT_EQ(dayBytes(kDay), before);
    // A failed change must not create the missing day's file along the way.
    EXPECT_FALSE(QFileInfo::exists(DataPaths::native(missingDay)));
    EXPECT_EQ(lastLines().size(), 7);
}

TEST_F(mdlCallStoreTest, ReadCallRecordIsFalseForEveryCallThatIsNotThere)
{
    // Ten blanks as the date; the third record, a default CallRecord, is the record of NULs.
    CallRecord blankDate = storedCall(u"blank"_s, u"1"_s, u"10:00:00"_s, u"          "_s);
    CallRecord garbage = storedCall(u"garbage"_s, u"1"_s, u"10:00:00"_s, u"UNKNOWN"_s);
    writeDay(u"\\Data\\Log\\2026\\12\\12\\"_s, {blankDate, garbage, CallRecord()});

    struct Case {
        const char* why;
        QString folder;
        qint32 number;
    };
    const Case cases[] = {
        {"no day file", u"\\Data\\Log\\2026\\12\\11\\"_s, 1},
        {"number 0", kDay, 0},
        {"one beyond the last record", kDay, 6},
        {"a blank date", u"\\Data\\Log\\2026\\12\\12\\"_s, 1},
        {"a date that is no date", u"\\Data\\Log\\2026\\12\\12\\"_s, 2},
        {"a record of NULs", u"\\Data\\Log\\2026\\12\\12\\"_s, 3},
    };
    for (const Case& c : cases) {
        CallRecord record = storedCall(u"kept"_s, u"1"_s, u"10:00:00"_s);
        EXPECT_FALSE(ReadCallRecord(record, c.folder, c.number)) << c.why;
    }
    CallRecord record;
    ASSERT_TRUE(ReadCallRecord(record, kDay, 5));
    EXPECT_EQ(FixedRecord::trimBlanks(record.CallerName), u"a5"_s);
}

TEST_F(mdlCallStoreTest, DeletingACallMovesTheLaterOnesDownAndRenumbersTheRecentCalls)
{
    ASSERT_TRUE(DeleteCallRecord(2, kDay));
    EXPECT_EQ(dayNames(kDay), (QStringList{u"a1"_s, u"a3"_s, u"a4"_s, u"a5"_s}));
    EXPECT_EQ(dayBytes(kDay).size(), 4 * CallRecord::Size);
    EXPECT_EQ(lastLines(),
        (QStringList{u"4:"_s + kDay, u"3:"_s + kDay, u"2:"_s + kOtherDay, u"2:"_s + kDay, u"1:"_s + kOtherDay,
            u"1:"_s + kDay}));
    EXPECT_EQ(listedCallers().toStdString(), "a5 a4 b2 a3 b1 a1");

    // The last record: the file only gets shorter.
    const QByteArray before = dayBytes(kDay);
    ASSERT_TRUE(DeleteCallRecord(4, kDay));
    EXPECT_EQ(dayBytes(kDay), before.left(3 * CallRecord::Size));
    EXPECT_EQ(listedCallers().toStdString(), "a4 b2 a3 b1 a1");
    EXPECT_EQ(dayNames(kOtherDay), (QStringList{u"b1"_s, u"b2"_s}));
}

TEST_F(mdlCallStoreTest, DeletingRowsTwoAndFourInOneCommandDeletesTheCallsTheyShowed)
{
    fillGrid();
    // SetSelectedRow makes row 2 (a2) the only selection and SelectRow adds row 4 (a4).
    grid.SetSelectedRow(2);
    grid.SelectRow(4);
    ASSERT_TRUE(DeleteSelectedCalls(grid, window));

    EXPECT_EQ(dayNames(kDay), (QStringList{u"a1"_s, u"a3"_s, u"a5"_s}));
    // The kDay rows left are renumbered 1 to 3 to match their new places in the file, while the
    // kOtherDay rows keep 1 and 2.
    EXPECT_EQ(rows().toStdString(), "a1:1 a3:2 a5:3 b1:1 b2:2");
    EXPECT_EQ(dayNames(kOtherDay), (QStringList{u"b1"_s, u"b2"_s}));
    EXPECT_EQ(listedCallers().toStdString(), "a5 b2 a3 b1 a1");
    EXPECT_EQ(lastLines().size(), 5);

    // The progress maximum is the two selected calls, and the value is back at 0 once the delete
    // is done.
    EXPECT_EQ(window.ProgressMaximum(), 2);
    EXPECT_EQ(window.ProgressValue(), 0);
    // Panel 2 shows the five rows left followed by translated text 19.
    EXPECT_EQ(window.panelText(2), u"5 "_s + g_sTrans(19));
    EXPECT_GE(grid.SelectedRow(), 1);
    EXPECT_EQ(grid.SelectedCount(), 1);
}

TEST_F(mdlCallStoreTest, DeletingEveryRowShowsTheEmptyList)
{
    fillGrid();
    // All seven rows, from both days, are selected.
    for (qint32 r = 1; r <= grid.Rows(); ++r)
        grid.SelectRow(r);
    ASSERT_TRUE(DeleteSelectedCalls(grid, window));
    EXPECT_EQ(grid.Rows(), 0);
    EXPECT_TRUE(dayNames(kDay).isEmpty());
    EXPECT_TRUE(lastLines().isEmpty());
    // With no rows left the window is told there are no visible items (argument 1) and the edit
    // menu is disabled (argument 0).
    EXPECT_TRUE(
        window.calls().contains(RecordedMainWindow::Call{RecordedMainWindow::Call::NoItemsVisible, 1, {}}));
    EXPECT_TRUE(
        window.calls().contains(RecordedMainWindow::Call{RecordedMainWindow::Call::EditMenuEna, 0, {}}));
    EXPECT_EQ(window.panelText(2), u"0 "_s + g_sTrans(19));
}

// The list sorted by caller name: the file keeps its newest-first order and
// a line the service put on top meanwhile.
TEST_F(mdlCallStoreTest, RemovingFromTheRecentCallsTakesOutExactlyTheSelectedLines)
{
    // Here the grid holds the seven calls named by Data/Last instead of the day files' rows, each
    // with its line's record number in Index.
    SetCallsHeaders(grid, CallGrid::Main);
    for (const QString& line : lastLines()) {
        const auto entry = LastList::parseLine(line);
        CallRecord record;
        ASSERT_TRUE(ReadCallRecord(record, entry->dayFolder, entry->recordNumber));
        CallGridOf(grid).model().appendEntry({record, entry->dayFolder, entry->recordNumber});
    }
    // After the descending sort by caller name, row order no longer follows the file's line order,
    // so removal must go by the call each row shows.
    grid.SortCriteria().Add(CallColumn::CallerName, GridSort::Descending, 0);
    grid.Sort();
    ASSERT_EQ(rows().toStdString(), "b2:2 b1:1 a5:5 a4:4 a3:3 a2:2 a1:1");
    grid.SetSelectedRow(1); // b2
    grid.SelectRow(4); // a4
    // A line for record 1 of 12/11/2026 goes on top after the grid was filled, so no row shows it
    // and it must survive the removal.
    ASSERT_TRUE(AddToLastList(1, u"\\Data\\Log\\2026\\12\\11\\"_s, 100));

    ASSERT_TRUE(RemoveSelectedFromLast(grid, window));
    // Only the lines for b2 (2:kOtherDay) and a4 (4:kDay) are gone; the newly added line stays
    // first.
    EXPECT_EQ(lastLines(),
        (QStringList{u"1:\\Data\\Log\\2026\\12\\11\\"_s, u"5:"_s + kDay, u"3:"_s + kDay, u"2:"_s + kDay,
            u"1:"_s + kOtherDay, u"1:"_s + kDay}));
    EXPECT_EQ(rows().toStdString(), "b1:1 a5:5 a3:3 a2:2 a1:1");
    EXPECT_EQ(dayNames(kDay).size(), 5) << "the day files stay";
    EXPECT_EQ(window.panelText(2), u"5 "_s + g_sTrans(19));
}

// The service appends calls and puts each on top of the list while the
// desktop deletes from the same day: every call stays once in the file and
// every line names the call it was written for.
TEST_F(mdlCallStoreTest, DeletingWhileAnotherProcessStoresCallsLosesAndMisnumbersNothing)
{
    constexpr int kCalls = 120;
    fillGrid();
    QProcess writer;
    writer.setProcessEnvironment(env.processEnvironment());
    writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The writer runs in the test environment with the arguments w, the call count, kDay and
    // 100000.
    writer.start(QStringLiteral(RINGVALE_CALLWRITER), {u"w"_s, QString::number(kCalls), kDay, u"100000"_s});
    // Deleting waits until more than ten of the writer's calls are in the file, so the deletes
    // overlap writes still arriving.
    ASSERT_TRUE(waitUntil([&] { return dayNames(kDay).size() > 5 + 10; }, 20000));

    // Rows 1, 3 and 5 are a1, a3 and a5.
    grid.SetSelectedRow(1);
    grid.SelectRow(3);
    grid.SelectRow(5);
    ASSERT_TRUE(DeleteSelectedCalls(grid, window));
    ASSERT_TRUE(writer.waitForFinished(testTimeout(30000)));
    ASSERT_EQ(writer.exitCode(), 0);

    QStringList expected{u"a2"_s, u"a4"_s};
    for (int i = 0; i < kCalls; ++i)
        expected.append(u"w"_s);
    // All 120 writer calls follow a2 and a4, so none is lost or doubled by the records moving down
    // under the writer.
    EXPECT_EQ(dayNames(kDay), expected);

    // Newest first: the writer's calls kCalls down to 1, then what was listed.
    QStringList listed;
    for (const QString& line : lastLines()) {
        const auto entry = LastList::parseLine(line);
        CallRecord record;
        ASSERT_TRUE(entry && ReadCallRecord(record, entry->dayFolder, entry->recordNumber))
            << line.toStdString();
        // Name and number are joined, so a writer call reads w plus its sequence number and a
        // fixture call reads, for example, a45550004.
        listed.append(
            FixedRecord::trimBlanks(record.CallerName) + FixedRecord::trimBlanks(record.CallerNumber));
    }
    QStringList want;
    for (int i = kCalls; i >= 1; --i)
        want.append(u"w"_s + QString::number(i));
    // The fixture's calls still listed: the original order without the deleted a5, a3 and a1.
    want += QStringList{u"a45550004"_s, u"b25551002"_s, u"a25550002"_s, u"b15551001"_s};
    EXPECT_EQ(listed, want);
}

} // namespace
