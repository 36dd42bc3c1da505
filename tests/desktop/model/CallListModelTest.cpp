/*
 * Tests CallListModel and the free functions that fill and change it against day files written
 * through the CallDays helpers. SetUp writes four calls to kDay and one to kOtherDay. cell() turns
 * the 1-based CallColumn numbers into model columns. Edits must reach the day file before the row
 * changes, deletes renumber only their own day and drop every row naming the deleted call, and the
 * recent-calls list drops stale lines and rewrites itself. A separate test checks that the program
 * maps Qt Core but not Qt Widgets.
 */
#include "desktop/model/CallListModel.h"

#include "common/FixedRecord.h"
#include "desktop/model/mdlCallStore.h"
#include "tests/support/CallDays.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A second day folder, 9 December 2026, used for lists that span two days.
const QString kOtherDay = u"\\Data\\Log\\2026\\12\\09\\"_s;

// Four calls of one day: read, unread, an unread voice message with the
// emergency mark and the flag, a recorded dialled call with a two-line note.
class CallListModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CallRecord unread = storedCall(u"Bob"_s, u"5552222"_s, u"10:02:00"_s);
        // A ReadMark of one space shows as unread, as Bob's row expects.
        unread.ReadMark = u" "_s;
        CallRecord voice = storedCall(u"Carol"_s, u"5553333"_s, u"10:03:00"_s);
        voice.CallType = u"2"_s;
        voice.ReadMark = u" "_s;
        voice.EmergencyMark = u"1"_s;
        voice.FlagMark = u"1"_s;
        CallRecord recorded = storedCall(u"Dan"_s, u"5554444"_s, u"10:04:00"_s);
        recorded.CallType = u"4"_s;
        // The note is padded with spaces to 256 characters. The Note cell shows it without the
        // padding, and its two lines give the row an extra height of 18.
        recorded.Notes = u"call back\r\nafter six"_s.leftJustified(256, u' ');
        writeDay(kDay, {storedCall(u"Ann"_s, u"5551111"_s, u"10:01:00"_s), unread, voice, recorded});
        // Eve gets the date that matches her folder. The other calls take the default date, which
        // the rows show as 12/10/2026.
        writeDay(kOtherDay, {storedCall(u"Eve"_s, u"5555555"_s, u"09:00:00"_s, u"12/09/2026"_s)});
    }

    QString cell(int row, qint32 column, int role = Qt::DisplayRole) const
    {
        // CallColumn values start at 1, so 1 is subtracted to get the model column.
        return calls.data(calls.index(row, column - 1), role).toString();
    }

    QString names() const
    {
        QStringList shown;
        for (int r = 0; r < calls.rowCount(); ++r)
            shown.append(cell(r, CallColumn::CallerName) + u':' + QString::number(calls.recordNumber(r)));
        return shown.join(u' ');
    }

    TestEnvironment env;
    CallListModel calls;
};

TEST_F(CallListModelTest, EachRowShowsItsCallAndNamesItByDataNotText)
{
    ASSERT_EQ(LoadDayCalls(calls, kDay), 4);
    ASSERT_EQ(calls.rowCount(), 4);
    // The main grid has 13 columns, the Search grid 12.
    EXPECT_EQ(calls.columnCount(), 13);
    struct Case {
        int row;
        qint32 number;
        QString caller;
        bool unread;
        qint32 emergency, flag, type;
        QString length; // column 3
        QString fileName; // column 7
        qint32 noteHeight;
    };
    // An image of -1 means none. Only the voice call (type 2) and the recorded call (type 4) get a
    // length and a file name.
    const Case cases[] = {
        {0, 1, u"Ann - 5551111"_s, false, -1, -1, -1, {}, {}, 0},
        {1, 2, u"Bob - 5552222"_s, true, -1, -1, -1, {}, {}, 0},
        {2, 3, u"Carol - 5553333"_s, true, CallImage::Emergency, CallImage::Flag, CallImage::EnvelopeClosed,
            u"0:00:00"_s, u"Carol_5553333_12-10-2026_10-03-00.wav"_s, 0},
        {3, 4, u"Dan - 5554444"_s, false, -1, -1, CallImage::SpeakerLeft, u"0:00:00"_s,
            u"Dan_5554444_12-10-2026_10-04-00.wav"_s, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caller.toStdString());
        const QModelIndex first = calls.index(c.row, 0);
        EXPECT_EQ(calls.data(first, CallListModel::RecordNumberRole).toInt(), c.number);
        EXPECT_EQ(calls.data(first, CallListModel::DayFolderRole).toString(), kDay);
        EXPECT_EQ(cell(c.row, CallColumn::Caller), c.caller);
        EXPECT_EQ(calls.data(first, CallListModel::UnreadRole).toBool(), c.unread);
        EXPECT_EQ(calls.data(calls.index(c.row, 0), CallListModel::ImageRole).toInt(), c.emergency);
        EXPECT_EQ(calls.data(calls.index(c.row, 1), CallListModel::ImageRole).toInt(), c.flag);
        EXPECT_EQ(calls.data(calls.index(c.row, 2), CallListModel::ImageRole).toInt(), c.type);
        EXPECT_EQ(cell(c.row, CallColumn::Type), c.length);
        EXPECT_EQ(cell(c.row, CallColumn::FileName), c.fileName);
        EXPECT_EQ(calls.data(first, CallListModel::NoteExtraHeightRole).toInt(), c.noteHeight);
        EXPECT_EQ(cell(c.row, CallColumn::When),
            u"Thursday, December 10, 2026 "_s + cell(c.row, CallColumn::SortDate).mid(11));
        EXPECT_EQ(cell(c.row, CallColumn::Folder), kDay);
        EXPECT_EQ(cell(c.row, CallColumn::Index), QString::number(c.number));
    }
    EXPECT_EQ(cell(3, CallColumn::Note), u"call back\r\nafter six"_s);
    EXPECT_EQ(cell(3, CallColumn::SortDate), u"12/10/2026 10:04:00"_s);
}

TEST_F(CallListModelTest, TheSearchsRowsHaveTwelveColumnsAndAFileNameForEveryCall)
{
    // Unlike the main grid, the Search grid gives a file name even for Ann's plain call.
    CallListModel search(CallGrid::Search);
    AppendDayCalls(search, kDay);
    EXPECT_EQ(search.columnCount(), 12);
    EXPECT_EQ(search.data(search.index(0, CallColumn::FileName - 1)).toString(),
        u"Ann_5551111_12-10-2026_10-01-00.wav"_s);
}

TEST_F(CallListModelTest, ChangesReachTheFileFirstAndThenTheRow)
{
    LoadDayCalls(calls, kDay);
    // Three successful edits must emit exactly three dataChanged signals.
    QSignalSpy changed(&calls, &QAbstractItemModel::dataChanged);
    ASSERT_TRUE(SetRowFlag(calls, 0, true));
    EXPECT_EQ(calls.data(calls.index(0, 1), CallListModel::ImageRole).toInt(), CallImage::Flag);
    ASSERT_TRUE(MarkRowRead(calls, 2));
    EXPECT_FALSE(calls.data(calls.index(2, 0), CallListModel::UnreadRole).toBool());
    EXPECT_EQ(calls.data(calls.index(2, 2), CallListModel::ImageRole).toInt(), CallImage::EnvelopeOpen);
    ASSERT_TRUE(SaveRowNote(calls, 1, u"ring back"_s));
    EXPECT_EQ(cell(1, CallColumn::Note), u"ring back"_s);
    EXPECT_EQ(changed.size(), 3);

    // Reloading reads what the file holds now.
    LoadDayCalls(calls, kDay);
    EXPECT_EQ(calls.data(calls.index(0, 1), CallListModel::ImageRole).toInt(), CallImage::Flag);
    EXPECT_FALSE(calls.data(calls.index(2, 0), CallListModel::UnreadRole).toBool());
    EXPECT_EQ(cell(1, CallColumn::Note), u"ring back"_s);

    // A call gone from the file: the row stays as it was.
    writeDay(kDay, {storedCall(u"Ann"_s, u"5551111"_s, u"10:01:00"_s)});
    changed.clear();
    EXPECT_FALSE(SetRowFlag(calls, 3, false));
    EXPECT_FALSE(SaveRowNote(calls, 3, u"x"_s));
    EXPECT_TRUE(changed.isEmpty());
    // A failed edit emits no signal and leaves the row's image at -1.
    EXPECT_EQ(calls.data(calls.index(3, 1), CallListModel::ImageRole).toInt(), -1);
}

TEST_F(CallListModelTest, DeletingRenumbersTheRowsOfThatDayOnly)
{
    LoadDayCalls(calls, kDay);
    AppendDayCalls(calls, kOtherDay);
    // The key stays tied to Eve's row while rows above it are removed.
    const qint32 eveKey = calls.rowKey(4);
    QSignalSpy steps(&calls, &CallListModel::progressStep);
    QSignalSpy ended(&calls, &CallListModel::progressEnded);
    // Rows 4 and 2 of the view, in that order: call 4 first, then call 2.
    ASSERT_TRUE(DeleteCalls(calls, {3, 1}));
    // Carol is renumbered from 3 to 2, while Eve's record number in the other day stays 1.
    EXPECT_EQ(names(), u"Ann:1 Carol:2 Eve:1"_s);
    EXPECT_EQ(dayNames(kDay), (QStringList{u"Ann"_s, u"Carol"_s}));
    // One progress step per deleted call and one end for the whole run.
    EXPECT_EQ(steps.size(), 2);
    EXPECT_EQ(ended.size(), 1);
    EXPECT_EQ(calls.rowOfKey(eveKey), 2) << "a row keeps its key while it stays";
    EXPECT_EQ(cell(1, CallColumn::Index), u"2"_s);

    // A call that cannot be deleted keeps its row.
    writeDay(kDay, {storedCall(u"Ann"_s, u"5551111"_s, u"10:01:00"_s)});
    EXPECT_FALSE(DeleteCalls(calls, {1}));
    EXPECT_EQ(names(), u"Ann:1 Carol:2 Eve:1"_s);
}

// A list that names one call twice (Data/Last after damage): once the call
// is deleted, no row may go on naming its number, which is now the next
// call's.
TEST_F(CallListModelTest, DeletingACallDropsEveryRowThatListedIt)
{
    // Each recent-calls line is the record number, a colon and the day folder. Bob is listed
    // twice.
    writeLast({u"2:"_s + kDay, u"3:"_s + kDay, u"2:"_s + kDay});
    LoadLastCalls(calls);
    ASSERT_EQ(names(), u"Bob:2 Carol:3 Bob:2"_s);
    // Deleting Bob removes both of his rows, and Carol moves up from 3 to 2.
    ASSERT_TRUE(DeleteCalls(calls, {0}));
    EXPECT_EQ(names(), u"Carol:2"_s);
    EXPECT_EQ(dayNames(kDay), (QStringList{u"Ann"_s, u"Carol"_s, u"Dan"_s}));
}

TEST_F(CallListModelTest, TheRecentCallsLoseStaleLinesAndRemovedRows)
{
    // Record 9 does not exist in kDay, which has four calls, so its line is dropped and the list
    // file is rewritten.
    writeLast({u"4:"_s + kDay, u"9:"_s + kDay, u"1:"_s + kOtherDay, u"2:"_s + kDay});
    const LastCallsLoad load = LoadLastCalls(calls);
    EXPECT_EQ(load.rows, 3);
    EXPECT_EQ(load.dropped, 1);
    EXPECT_TRUE(load.rewritten);
    EXPECT_EQ(names(), u"Dan:4 Eve:1 Bob:2"_s);
    EXPECT_EQ(cell(1, CallColumn::Folder), kOtherDay);

    // Removes Eve only from the list file. Her day file keeps the call.
    ASSERT_TRUE(RemoveFromLast(calls, {1}));
    EXPECT_EQ(names(), u"Dan:4 Bob:2"_s);
    EXPECT_EQ(lastLines(), (QStringList{u"4:"_s + kDay, u"2:"_s + kDay}));
    EXPECT_EQ(dayNames(kOtherDay), QStringList{u"Eve"_s}) << "the day files stay";

    // A missing list lists nothing and makes no file.
    writeLast({});
    // The empty list is written and then the file is removed, so the load sees no file at all.
    QFile::remove(env.programFolder() + u"/Data/Last"_s);
    EXPECT_EQ(LoadLastCalls(calls).rows, 0);
    EXPECT_EQ(calls.rowCount(), 0);
    EXPECT_TRUE(lastLines().isEmpty());
}

} // namespace

namespace {

// This program links the model library and no window library: Qt Widgets
// must not be among what the loader mapped.
TEST(CallListModelLinks, NoQtWidgetsIsLoaded)
{
    // Linux lists every file mapped into the process in /proc/self/maps.
    QFile maps(u"/proc/self/maps"_s);
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    // If Qt Core were not found, the map read would prove nothing about Widgets.
    ASSERT_TRUE(mapped.contains("libQt6Core")) << "the check reads the loader's map";
    EXPECT_FALSE(mapped.contains("libQt6Widgets"));
}

} // namespace
