/*
 * Tests the grid actions for calls: deleting the chosen calls, clicking the flag column, marking
 * read on a click, and saving a note. They run against a day file of three calls and a Data/Last
 * list that reset() rewrites and reloads into the grid. Each action is checked in the stored
 * record, read back through ReadCallRecord, and in the grid's cells, icons, fonts or row heights.
 * Some tests change the day file behind the grid to check how an action behaves on a record that
 * has moved, been damaged or gone.
 */
#include "desktop/calls/CallGridActions.h"

#include "common/CallStore.h"
#include "common/DataPaths.h"
#include "common/FixedRecord.h"
#include "desktop/foundation/CallGridView.h"
#include "desktop/foundation/CallIcons.h"
#include "desktop/foundation/CallRows.h"
#include "desktop/foundation/DesktopState.h"
#include "desktop/model/mdlCallStore.h"
#include "tests/desktop/foundation/TestServices.h"
#include "tests/support/CallDays.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Three calls of one day, listed in Data/Last; the grid shows them. Call 2
// is unread, call 3 an unread voice message.
class CallGridActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Headers are set once, before the first load fills the model.
        SetCallsHeaders(grid, CallGrid::Main);
        reset();
    }

    void reset()
    {
        CallRecord unread = storedCall(u"b"_s, u"2"_s, u"10:02:00"_s);
        // A ReadMark of one blank is what these tests treat as unread. The voice message also gets
        // CallType "2".
        unread.ReadMark = u" "_s;
        CallRecord voice = storedCall(u"c"_s, u"3"_s, u"10:03:00"_s);
        voice.CallType = u"2"_s;
        voice.ReadMark = u" "_s;
        writeDay(kDay, {storedCall(u"a"_s, u"1"_s, u"10:01:00"_s), unread, voice});
        // Data/Last lines have the form "record:day", listed here as 3, 2, 1.
        writeLast({u"3:"_s + kDay, u"2:"_s + kDay, u"1:"_s + kDay});
        LoadDayCalls(CallGridOf(grid).model(), kDay);
        grid.SetRedraw(true);
    }

    // Reads record n of the day file, counted from 1. A failed read is reported but still returns
    // the default record.
    CallRecord stored(qint32 n)
    {
        CallRecord record;
        EXPECT_TRUE(ReadCallRecord(record, kDay, n));
        return record;
    }

    // Clicks a cell as the user does, with the main window's handler on MouseUp.
    void click(qint32 row, qint32 column)
    {
        // The first click shows the grid and connects MouseUp, once, to the handler under test.
        if (!grid.isVisible()) {
            grid.resize(600, 200);
            grid.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
            QObject::connect(&grid, &vbalGrid::MouseUp, &grid, [this](qint32 button, qint32, float, float) {
                CallGridMouseUp(grid, button, state.bMarkAsReadInPlay);
            });
        }
        // Rows and columns are counted from 1 here, and from 0 in the model.
        const QPoint at = grid.visualRect(grid.model()->index(row - 1, column - 1)).center();
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, at);
    }

    TestEnvironment env;
    DesktopState state;
    TestServices services{state};
    RecordedMainWindow& window = services.mainWindow;
    vbalGrid grid;
};

TEST_F(CallGridActionsTest, TheDeleteCommandChoosesBetweenTheListAndTheDayFile)
{
    struct Case {
        const char* why;
        bool recentView;
        bool deleteFromDay;
        QStringList callsLeft;
        QStringList lastLeft;
    };
    const QStringList all{u"a"_s, u"b"_s, u"c"_s};
    const QStringList withoutB{u"a"_s, u"c"_s};
    // The list lines left show renumbering. Deleting record 2 from the day file moves c from
    // record 3 to 2, so "3, 1" becomes "2, 1". When only the list line goes, the numbers stay 3
    // and 1.
    const Case cases[] = {
        {"recent view: only the line goes", true, false, all, {u"3:"_s + kDay, u"1:"_s + kDay}},
        {"recent view, set to delete from the day too", true, true, withoutB,
            {u"2:"_s + kDay, u"1:"_s + kDay}},
        {"a day's list", false, false, withoutB, {u"2:"_s + kDay, u"1:"_s + kDay}},
        {"a day's list, the setting on", false, true, withoutB, {u"2:"_s + kDay, u"1:"_s + kDay}},
    };
    for (const Case& c : cases) {
        reset();
        window.clear();
        state.bDelFromDiaryWhenDelLast = c.deleteFromDay;
        // Row 2 shows call b in every case.
        grid.SetSelectedRow(2);
        EXPECT_TRUE(DeleteChosenCalls(grid, state.services, c.recentView, state.bDelFromDiaryWhenDelLast))
            << c.why;
        EXPECT_EQ(dayNames(kDay), c.callsLeft) << c.why;
        EXPECT_EQ(lastLines(), c.lastLeft) << c.why;
        EXPECT_EQ(grid.Rows(), 2) << c.why;
        // The progress indicator is shown and then hidden only when the day file itself was
        // rewritten.
        const bool fromDay = c.callsLeft.size() == 2;
        const RecordedMainWindow::Call shown{RecordedMainWindow::Call::ProgressVisible, 1, {}};
        const RecordedMainWindow::Call hidden{RecordedMainWindow::Call::ProgressVisible, 0, {}};
        EXPECT_EQ(window.calls().contains(shown), fromDay) << c.why;
        EXPECT_EQ(window.calls().contains(hidden), fromDay) << c.why;
        // Status panel 2 starts with the new count of 2 calls.
        EXPECT_EQ(window.panelText(2).left(2), u"2 "_s) << c.why;
    }
}

TEST_F(CallGridActionsTest, ClickingTheFlagColumnSetsAndClearsTheFlag)
{
    // A flag click stores "1" and shows the flag icon. A second click stores "0" and removes the
    // icon, which reads as -1.
    click(1, CallColumn::Flag);
    EXPECT_EQ(FixedRecord::trimBlanks(stored(1).FlagMark), u"1"_s);
    EXPECT_EQ(grid.CellIcon(1, CallColumn::Flag), CallImage::Flag);

    click(1, CallColumn::Flag);
    EXPECT_EQ(FixedRecord::trimBlanks(stored(1).FlagMark), u"0"_s);
    EXPECT_EQ(grid.CellIcon(1, CallColumn::Flag), -1);

    // Another column leaves the flag alone.
    click(1, CallColumn::Caller);
    EXPECT_EQ(FixedRecord::trimBlanks(stored(1).FlagMark), u"0"_s);

    // A call deleted meanwhile by another window: nothing shows as flagged.
    QFile::remove(DataPaths::native(DataPaths::dayFile(kDay)));
    // With the day file gone the record cannot be read, so the click must not show a flag.
    click(2, CallColumn::Flag);
    EXPECT_EQ(grid.CellIcon(2, CallColumn::Flag), -1);
}

// The grid sorted otherwise than the day file: a click acts on the call the
// clicked row shows, and a deletion on the calls the selected rows show.
TEST_F(CallGridActionsTest, ActionsTakeTheCallOfTheRowAsTheGridSortedIt)
{
    // Sorted by name, descending, the rows read c, b, a. Row 1 is therefore record 3.
    grid.SortCriteria().Add(CallColumn::CallerName, GridSort::Descending, 0);
    grid.Sort();
    ASSERT_EQ(grid.CellText(1, CallColumn::CallerName), u"c"_s);
    click(1, CallColumn::Flag);
    EXPECT_EQ(FixedRecord::trimBlanks(stored(3).FlagMark), u"1"_s);
    EXPECT_NE(FixedRecord::trimBlanks(stored(1).FlagMark), u"1"_s);
    EXPECT_EQ(grid.CellIcon(1, CallColumn::Flag), CallImage::Flag);

    // Row 3 shows a, so a is the one deleted. c then moves to record 2 and its Index cell must say
    // so.
    grid.SetSelectedRow(3); // a
    ASSERT_TRUE(DeleteChosenCalls(grid, state.services, false, state.bDelFromDiaryWhenDelLast));
    EXPECT_EQ(dayNames(kDay), (QStringList{u"b"_s, u"c"_s}));
    EXPECT_EQ(grid.CellText(1, CallColumn::CallerName), u"c"_s);
    EXPECT_EQ(grid.CellText(1, CallColumn::Index), u"2"_s) << "renumbered as its record moved";
    // c was flagged above, so this click clears it, and it must do so in record 2, where c now is.
    click(1, CallColumn::Flag);
    EXPECT_EQ(FixedRecord::trimBlanks(stored(2).FlagMark), u"0"_s);
    EXPECT_EQ(grid.CellIcon(1, CallColumn::Flag), -1);
}

TEST_F(CallGridActionsTest, AClickMarksAnUnreadCallReadOnlyWhenSetAndWithoutARecording)
{
    click(2, CallColumn::Caller);
    // Marking read on a click is off by default, so the unread call stays bold and unmarked.
    EXPECT_TRUE(grid.CellFont(2, CallColumn::When).bold()) << "off by default";
    EXPECT_EQ(FixedRecord::trimBlanks(stored(2).ReadMark), QString());

    state.bMarkAsReadInPlay = true;
    click(2, CallColumn::Caller);
    EXPECT_FALSE(grid.CellFont(2, CallColumn::When).bold());
    EXPECT_EQ(FixedRecord::trimBlanks(stored(2).ReadMark), u"1"_s);

    // A voice message stays unread even with the setting on.
    click(3, CallColumn::Caller);
    EXPECT_TRUE(grid.CellFont(3, CallColumn::When).bold()) << "a voice message is read by playing it";
    EXPECT_EQ(FixedRecord::trimBlanks(stored(3).ReadMark), QString());
}

TEST_F(CallGridActionsTest, SaveNoteCutsTheNoteToTheFieldAndShowsItUnderTheRow)
{
    // 200 two-byte characters: the field holds the first 128 whole.
    const QString longNote = QString(200, u'é');
    ASSERT_TRUE(SaveNote(grid, 1, longNote));
    const CallRecord record = stored(1);
    EXPECT_EQ(FixedRecord::trimBlanks(record.Notes), QString(128, u'é'));
    EXPECT_EQ(grid.CellText(1, CallColumn::Note), QString(128, u'é'));
    // A one-line note adds 2 to the row height over the Folder text height plus 22. The two-line
    // note below adds 18.
    EXPECT_EQ(grid.RowHeight(1), grid.CellTextHeight(1, CallColumn::Folder) + 22 + 2);

    ASSERT_TRUE(SaveNote(grid, 2, u"first\r\nsecond"_s));
    EXPECT_EQ(grid.RowHeight(2), grid.CellTextHeight(2, CallColumn::Folder) + 22 + 18);
    EXPECT_EQ(FixedRecord::trimBlanks(stored(2).CallerName), u"b"_s) << "the rest of the record stays";

    ASSERT_TRUE(SaveNote(grid, 2, QString()));
    EXPECT_EQ(grid.CellText(2, CallColumn::Note), QString());
    // An empty note brings the row back to 22.
    EXPECT_EQ(grid.RowHeight(2), 22);
}

TEST_F(CallGridActionsTest, SaveNoteWritesNothingOverACallThatNoLongerReadsAsValid)
{
    // Another program blanked the record's date (a damaged record).
    CallRecord damaged = stored(3);
    // A blank date makes the record read as invalid, so SaveNote must refuse it and leave every
    // byte of the file as it was.
    damaged.CallDate = QString(50, u' ');
    QList<CallRecord> day{stored(1), stored(2), damaged};
    writeDay(kDay, day);
    const QByteArray before = dayBytes(kDay);

    EXPECT_FALSE(SaveNote(grid, 3, u"note"_s));
    EXPECT_EQ(dayBytes(kDay), before);
    EXPECT_EQ(grid.CellText(3, CallColumn::Note), QString());

    // Record 3 gone: row 3 names a number past the file's end.
    writeDay(kDay, {stored(1), stored(2)});
    // Row 3 now names a record past the end of the file, so the save must not append one.
    EXPECT_FALSE(SaveNote(grid, 3, u"note"_s));
    EXPECT_EQ(dayBytes(kDay).size(), 2 * CallRecord::Size);
}

} // namespace
