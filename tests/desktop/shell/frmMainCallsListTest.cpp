/*
 * Checks the main window's call list. Each test builds a frmMain over a scripted service manager,
 * recording trays and a recording window opener, and writes day files for the test clock's day. It
 * then drives toolbar buttons, header and cell clicks, the date picker and the call menu. It
 * checks the grid, the status panel, the day file's bytes and the stored registry values. The
 * fixture's translation makes line n read "#n", so a text such as "#19" shows which translation
 * line the window used. load() must come before grid() or list(), since both dereference the
 * window.
 */
#include "common/CallStore.h"
#include "common/DataPaths.h"
#include "common/RegistryRoutines.h"
#include "desktop/calls/CallsList.h"
#include "desktop/calls/frmDater.h"
#include "desktop/foundation/CallIcons.h"
#include "desktop/foundation/CallRows.h"
#include "desktop/foundation/DesktopState.h"
#include "desktop/foundation/MainWindowSurfaces.h"
#include "desktop/shell/frmMain.h"
#include "platform/grid/vbalGrid.h"
#include "tests/desktop/foundation/RecordingWindows.h"
#include "tests/desktop/shell/RecordingTray.h"
#include "tests/desktop/shell/ShellRoot.h"
#include "tests/doubles/ScriptedServiceManager.h"
#include "tests/support/CallDays.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestClock.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/widgets/TestTranslation.h"
#include "tests/support/widgets/WidgetShots.h"

#include <QAction>
#include <QCalendarWidget>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QScreen>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The day before kDay, in the same backslash folder form that writeDay and writeLast take; its
// calls carry the date 12/09/2026.
const QString kDayBefore = u"\\Data\\Log\\2026\\12\\09\\"_s;

// The main window loaded on 12/10/2026 09:30 with a translation whose line n
// reads "#n"; each test writes its day files first.
class frmMainCallsListTest : public ::testing::Test {
protected:
    // Gives every translated string a visible line number by writing 1000 CRLF-ended "#n" lines.
    // It then clears the saved column order and sort column, so Load replays the first-run sort
    // that the header test expects.
    void SetUp() override
    {
        env.installDefaults();
        QDir().mkpath(env.programFolder() + u"/Trans"_s);
        QFile file(env.programFolder() + u"/Trans/Test.txt"_s);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (int n = 1; n <= 1000; ++n)
            file.write(u"#%1\r\n"_s.arg(n).toUtf8());
        file.close();
        // LoadTranslation reports success as 0; a failure stops the test before any window shows
        // real text.
        ASSERT_EQ(LoadTranslation(file.fileName()), 0);
        state.sColOrder.clear();
        state.lCol = 0;
        state.bMarkAsReadInPlay = false;
        state.bDelFromDiaryWhenDelLast = false;
    }
    // Points mainWindow back at the root's windows before destroying frmMain, so state never holds
    // a pointer to a deleted window.
    void TearDown() override
    {
        state.services.mainWindow = &root.windows;
        window.reset();
        ResetTranslation();
        state.bMarkAsReadInPlay = false;
        state.bDelFromDiaryWhenDelLast = false;
        state.bStartingUp = false;
    }

    // Registers the new window in state.services.mainWindow before Load runs, so anything reached
    // through state during Load sees this window.
    frmMain& load()
    {
        window = std::make_unique<frmMain>(state, root.client, root.serviceSwitch, opener, false);
        state.services.mainWindow = window.get();
        window->Load(false);
        return *window;
    }

    // Reuses a window that is already loaded. It waits for exposure so that later QTest mouse
    // clicks land on a mapped viewport.
    frmMain& shown()
    {
        frmMain& w = window ? *window : load();
        w.ShowWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        return w;
    }

    // Both accessors dereference window, so they are valid only after load() or shown().
    vbalGrid& grid() { return *window->vbalGrid1; }
    CallsList& list() { return *window->CallsList1(); }

    // Menu items are looked up by key, then read by index, the way frmMain's own menu code
    // addresses them.
    bool menuChecked(const QString& key) { return window->m_cMenu.Checked(window->m_cMenu.IndexForKey(key)); }
    bool editMenuOn() { return window->m_cMenu.Enabled(window->m_cMenu.IndexForKey(u"Edit"_s)); }
    bool noItemsShown() { return !window->picNoItems->isHidden(); }

    // Rows and columns are 1-based, as in the grid's API, and the Qt model is 0-based. Row 1,
    // column 4 is therefore model index (0, 3).
    QPoint cellCentre(qint32 row, qint32 column)
    {
        return grid().visualRect(grid().model()->index(row - 1, column - 1)).center();
    }
    // Clicks the middle of the section as currently laid out, so it works only on visible columns.
    // Hidden ones go through vbalGrid1_ColumnClick instead.
    void clickHeader(qint32 column)
    {
        QHeaderView* header = grid().horizontalHeader();
        const int x = header->sectionViewportPosition(column - 1) + header->sectionSize(column - 1) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    }

    // Caller names from top to bottom in display order. Tests compare it to check both the sort
    // and which day is listed.
    QStringList shownNames()
    {
        QStringList names;
        for (qint32 r = 1; r <= grid().Rows(); ++r)
            names << grid().CellText(r, CallColumn::CallerName);
        return names;
    }

    TestEnvironment env;
    TestClock clock;
    ScriptedServiceManager manager;
    // Declared after manager, so the override is removed before the scripted manager it points at
    // is destroyed.
    ServiceManagerOverride managerInstalled{manager};
    RecordingTrays trays;
    RecordingWindows opener;
    ShellRoot root;
    DesktopState& state = root.state;
    // Declared last, so it is destroyed before root, opener and the other doubles the window was
    // built from.
    std::unique_ptr<frmMain> window;
};

// Takes the record by value and returns the changed copy, leaving the caller's record as it was.
CallRecord withNote(CallRecord record, const QString& note)
{
    record.Notes = note;
    return record;
}

TEST_F(frmMainCallsListTest, CreateCallsListListsWholeRecordsOnly)
{
    const CallRecord plain = storedCall(u"Ann"_s, u"1"_s, u"09:30:05"_s);
    CallRecord unreadVoice = plain;
    unreadVoice.CallType = u"2"_s;
    unreadVoice.ReadMark = u" "_s;
    CallRecord readVoice = unreadVoice;
    readVoice.ReadMark = u"1"_s;
    CallRecord nulMarks = plain;
    nulMarks.EmergencyMark = QString(1, QChar(0));
    nulMarks.FlagMark = QString(1, QChar(0));
    // Three whole records; the torn-tail cases add stray bytes after them.
    const QByteArray three = plain.toBytes() + plain.toBytes() + plain.toBytes();

    struct Case {
        const char* why;
        std::optional<QByteArray> file; // nullopt: no Data file
        qint32 rows;
        std::function<void(vbalGrid&)> check;
    };
    // Each case sets the Data file contents and the row count expected after Today reloads.
    // Trailing bytes shorter than a record add no row, at either tail length tried.
    const Case cases[] = {
        {"no Data file", std::nullopt, 0, {}},
        {"an empty Data file", QByteArray(), 0, {}},
        {"a torn tail of 233 bytes", three + QByteArray(233, 'x'), 3, {}},
        {"a torn tail of 234 bytes is no call either", three + QByteArray(234, 'x'), 3, {}},
        {"a note never written", plain.toBytes(), 1,
            [](vbalGrid& g) {
                EXPECT_EQ(g.CellText(1, CallColumn::Note), QString());
                // Without a note the row keeps the base height of 22.
                EXPECT_EQ(g.RowHeight(1), 22);
            }},
        {"a three-line note", withNote(plain, u"one\r\ntwo\r\nthree"_s).toBytes(), 1,
            [](vbalGrid& g) {
                EXPECT_EQ(g.CellText(1, CallColumn::Note), u"one\r\ntwo\r\nthree"_s);
                // A note makes the row as tall as the note column's text, plus the 22 base and 30
                // more.
                EXPECT_EQ(g.RowHeight(1), g.CellTextHeight(1, 8) + 22 + 30);
            }},
        {"a read voice message", readVoice.toBytes(), 1,
            [](vbalGrid& g) {
                // A read voice message shows the open envelope and a regular-weight time.
                EXPECT_EQ(g.CellIcon(1, CallColumn::Type), CallImage::EnvelopeOpen);
                EXPECT_FALSE(g.CellFont(1, CallColumn::When).bold());
            }},
        {"an unread voice message", unreadVoice.toBytes(), 1,
            [](vbalGrid& g) {
                EXPECT_EQ(g.CellIcon(1, CallColumn::Type), CallImage::EnvelopeClosed);
                EXPECT_TRUE(g.CellFont(1, CallColumn::When).bold());
            }},
        {"marks left unwritten", nulMarks.toBytes(), 1,
            [](vbalGrid& g) {
                // A NUL mark counts as unset: no icon (-1). The hidden columns still get the sort
                // date, built from date and time, and the day folder.
                EXPECT_EQ(g.CellIcon(1, CallColumn::Emergency), -1);
                EXPECT_EQ(g.CellIcon(1, CallColumn::Flag), -1);
                EXPECT_EQ(g.CellText(1, CallColumn::SortDate), u"12/10/2026 09:30:05"_s);
                EXPECT_EQ(g.CellText(1, CallColumn::Folder), kDay);
            }},
    };
    // Loads once. Each case then rewrites the file and clicks Today, which reloads today's file
    // even when today is already shown.
    load();
    const QString file = DataPaths::native(DataPaths::dayFile(kDay));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Removed first, so the nullopt case really has no Data file.
        QFile::remove(file);
        if (c.file) {
            // The QFile closes at the end of this block, so the bytes are on disk before the click
            // reads them.
            QFile data(file);
            ASSERT_TRUE(data.open(QIODevice::WriteOnly));
            data.write(*c.file);
        }
        window->cToolbar2_ButtonClick(1);
        EXPECT_EQ(list().SelectedTreeItem, kDay);
        EXPECT_EQ(grid().Rows(), c.rows);
        EXPECT_EQ(window->PanelText(2), QString::number(c.rows) + u" #19"_s);
        EXPECT_EQ(noItemsShown(), c.rows == 0);
        EXPECT_EQ(editMenuOn(), c.rows > 0);
        // The first row is selected whenever there are rows, and none otherwise.
        EXPECT_EQ(grid().SelectedRow(), c.rows > 0 ? 1 : 0);
        EXPECT_FALSE(window->vbalProgressBar1->isVisibleTo(window.get()));
        // Drawing is switched back on after the fill, whatever the row count.
        EXPECT_TRUE(grid().Redraw());
        if (c.check)
            c.check(grid());
    }
}

TEST_F(frmMainCallsListTest, HeaderClicksSortAndDrawTheArrowOnlyOnTitledHeaders)
{
    // Written out of order by caller and by time, so each sort gives a different order.
    writeDay(kDay,
        {storedCall(u"b"_s, u"2"_s, u"09:00:00"_s), storedCall(u"a"_s, u"1"_s, u"11:00:00"_s),
            storedCall(u"c"_s, u"3"_s, u"10:00:00"_s)});
    shown();
    // The start-up replayed the first-run sort: the caller, ascending.
    EXPECT_EQ(state.lCol, 4);
    EXPECT_EQ(grid().SortCriteria().column, 4);
    EXPECT_EQ(grid().SortCriteria().order, GridSort::Ascending);
    // An ascending sort puts the up triangle on the sorted column.
    EXPECT_EQ(grid().ColumnIcon(4), CallImage::TriangleUp);
    window->cToolbar2_ButtonClick(1);
    EXPECT_EQ(shownNames(), QStringList({u"a"_s, u"b"_s, u"c"_s}));

    // The visible time column sorts through the hidden SortDate column. The first click is
    // descending: 11:00, 10:00, 09:00 gives a, c, b.
    clickHeader(CallColumn::When);
    EXPECT_EQ(grid().SortCriteria().column, CallColumn::SortDate);
    EXPECT_EQ(shownNames(), QStringList({u"a"_s, u"c"_s, u"b"_s}));
    EXPECT_EQ(grid().ColumnIcon(CallColumn::When), CallImage::TriangleDown);
    EXPECT_EQ(grid().ColumnIcon(CallColumn::Caller), -1);
    clickHeader(CallColumn::When);
    EXPECT_EQ(shownNames(), QStringList({u"b"_s, u"c"_s, u"a"_s}));
    EXPECT_EQ(grid().ColumnIcon(CallColumn::When), CallImage::TriangleUp);
    // lCol keeps the clicked visible column, not SortDate, and the column order stays unsaved.
    EXPECT_EQ(state.lCol, CallColumn::When);
    EXPECT_EQ(state.sColOrder, QString());

    // Icon columns sort by icon and never show an arrow on any header.
    for (const qint32 column : {CallColumn::Emergency, CallColumn::Flag, CallColumn::Type}) {
        SCOPED_TRACE(column);
        if (grid().ColumnVisible(column))
            clickHeader(column);
        else
            window->vbalGrid1_ColumnClick(column); // hidden: the menus' and the replay's road
        EXPECT_EQ(grid().SortCriteria().column, column);
        EXPECT_EQ(grid().SortCriteria().sortType, GridSort::Icon);
        for (qint32 k = 1; k <= grid().Columns(); ++k) {
            EXPECT_NE(grid().ColumnIcon(k), CallImage::TriangleUp) << k;
            EXPECT_NE(grid().ColumnIcon(k), CallImage::TriangleDown) << k;
        }
    }
}

TEST_F(frmMainCallsListTest, FolderButtonsKeepOneDownAndTheViewMenuMarksFollow)
{
    writeDay(kDay, {storedCall(u"today"_s, u"1"_s, u"09:00:00"_s)});
    writeDay(kDayBefore, {storedCall(u"before"_s, u"2"_s, u"09:00:00"_s, u"12/09/2026"_s)});
    // The recent-calls list holds one line pointing at the day before, so button 0 lists only
    // "before".
    writeLast({u"1:"_s + kDayBefore});
    frmMain& w = load();
    struct Step {
        qint32 button;
        qint32 down;
        QStringList names;
    };
    // Each step presses a button and names which button stays down and which callers are listed.
    const Step steps[] = {
        {1, 1, {u"today"_s}},
        {0, 0, {u"before"_s}},
        {2, 2, {u"before"_s}}, // the picker opens; the list stays
        {1, 1, {u"today"_s}},
    };
    // View-menu keys in button order: index 0 is Last, 1 Today, 2 Log.
    const QString marks[] = {u"Last"_s, u"Today"_s, u"Log"_s};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.button);
        // Triggered through the toolbar action, as a user's click would be, so the button-group
        // logic runs.
        w.toolbar2Buttons.at(s.button)->trigger();
        for (qint32 b = 0; b < 3; ++b) {
            EXPECT_EQ(w.toolbar2Buttons.at(b)->isChecked(), b == s.down) << b;
            EXPECT_EQ(menuChecked(marks[b]), b == s.down) << b;
        }
        EXPECT_EQ(shownNames(), s.names);
    }
    // The picker opened in step three stays open after Today. It is a tool window owned by the
    // main window.
    ASSERT_NE(list().Dater(), nullptr);
    EXPECT_TRUE(list().Dater()->isVisible());
    EXPECT_EQ(list().Dater()->parentWidget(), &w);
    EXPECT_TRUE(list().Dater()->windowFlags().testFlag(Qt::Tool));
}

TEST_F(frmMainCallsListTest, DeleteTakesTheViewAndTheSettingIntoAccount)
{
    struct Case {
        const char* why;
        qint32 view; // folder button shown
        bool fromDay;
        QStringList dayLeft;
        QStringList lastLeft;
    };
    const QStringList all{u"a"_s, u"b"_s, u"c"_s};
    const QStringList withoutB{u"a"_s, u"c"_s};
    // Today view: record 2 goes, and the recent line "2:" goes with it while "3:" becomes "2:",
    // leaving 2:, 1:. Recent view with the setting off: the day keeps all three calls and only the
    // "2:" line goes, leaving 3:, 1:.
    const Case cases[] = {
        {"today, the setting off", 1, false, withoutB, {u"2:"_s + kDay, u"1:"_s + kDay}},
        {"today, the setting on", 1, true, withoutB, {u"2:"_s + kDay, u"1:"_s + kDay}},
        {"recent calls, the setting off: only the line goes", 0, false, all,
            {u"3:"_s + kDay, u"1:"_s + kDay}},
        {"recent calls, the setting on", 0, true, withoutB, {u"2:"_s + kDay, u"1:"_s + kDay}},
    };
    frmMain& w = load();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Rewritten for every case, so each starts from three calls and three recent lines.
        writeDay(kDay,
            {storedCall(u"a"_s, u"1"_s, u"09:01:00"_s), storedCall(u"b"_s, u"2"_s, u"09:02:00"_s),
                storedCall(u"c"_s, u"3"_s, u"09:03:00"_s)});
        writeLast({u"3:"_s + kDay, u"2:"_s + kDay, u"1:"_s + kDay});
        // Set before the delete, since it decides whether deleting from the recent list also
        // removes the day's record.
        state.bDelFromDiaryWhenDelLast = c.fromDay;
        w.toolbar2Buttons.at(c.view)->trigger();
        // Found by name, since the row order depends on the view and the sort.
        const qint32 row = qint32(shownNames().indexOf(u"b"_s)) + 1;
        ASSERT_GT(row, 0);
        grid().SetSelectedRow(row);
        // Toolbar button 3 deletes the selected call.
        w.toolbar2Buttons.at(3)->trigger();
        EXPECT_EQ(dayNames(kDay), c.dayLeft);
        EXPECT_EQ(lastLines(), c.lastLeft);
        EXPECT_EQ(shownNames().size(), 2);
        EXPECT_FALSE(shownNames().contains(u"b"_s));
        // Delete leaves the folder buttons as they were.
        EXPECT_TRUE(w.toolbar2Buttons.at(c.view)->isChecked());
    }
}

// The day file cannot be written: read-only, and its lock cannot be taken
// (root writes through file modes).
void makeUnwritable(const QString& dayFolder)
{
    const QString file = DataPaths::native(DataPaths::dayFile(dayFolder));
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    const QString lock = QFileInfo(file).absolutePath() + u"/.Data.lock"_s;
    // Removed first, so mkpath creates a directory there rather than finding a leftover lock file.
    QFile::remove(lock);
    // An ASSERT here returns only from this helper, which is why the caller wraps it in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(QDir().mkpath(lock));
}

TEST_F(frmMainCallsListTest, AFlagClickWritesTheFlagAndTheRowFollowsOnlyAWrite)
{
    writeDay(kDay, {storedCall(u"a"_s, u"1"_s, u"09:01:00"_s), storedCall(u"b"_s, u"2"_s, u"09:02:00"_s)});
    shown();
    window->cToolbar2_ButtonClick(1);
    const qint32 row = qint32(shownNames().indexOf(u"b"_s)) + 1;
    // Offset Size + 1 is byte 1 of the second record, since record 1 starts at offset 0.
    const qint64 at = (2 - 1) * CallRecord::Size + 1; // record 2's FlagMark
    QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, cellCentre(row, CallColumn::Flag));
    // One click on the flag cell writes '1' to the file and shows the flag icon.
    EXPECT_EQ(dayBytes(kDay).at(at), '1');
    EXPECT_EQ(grid().CellIcon(row, CallColumn::Flag), CallImage::Flag);
    // The click moved the current column off the flag, as the grid's
    // column-select says; the next click still flags.
    EXPECT_EQ(grid().SelectedColumn(), CallColumn::Emergency);
    QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, cellCentre(row, CallColumn::Flag));
    // A second click clears the flag in both the file and the row.
    EXPECT_EQ(dayBytes(kDay).at(at), '0');
    EXPECT_EQ(grid().CellIcon(row, CallColumn::Flag), -1);

    // With the file unwritable the click changes no byte, and the icon keeps its old state,
    // because the row follows only a write that succeeded.
    ASSERT_NO_FATAL_FAILURE(makeUnwritable(kDay));
    const QByteArray before = dayBytes(kDay);
    QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, cellCentre(row, CallColumn::Flag));
    EXPECT_EQ(dayBytes(kDay), before);
    EXPECT_EQ(grid().CellIcon(row, CallColumn::Flag), -1);
}

TEST_F(frmMainCallsListTest, TheRightButtonOpensTheCallMenuOnlyOverAList)
{
    shown();
    // Today has no calls, so the grid is empty.
    window->cToolbar2_ButtonClick(1); // no calls today
    QMenu* menu = window->m_cMenu.MenuOf(window->m_cMenu.IndexForKey(u"RCC_CallProp"_s));
    ASSERT_NE(menu, nullptr);
    QTest::mouseClick(grid().viewport(), Qt::RightButton, {}, QPoint(20, 20));
    // Lets any popup queued by the click appear before visibility is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(menu->isVisible());

    writeDay(kDay, {storedCall(u"a"_s, u"1"_s, u"09:01:00"_s)});
    window->cToolbar2_ButtonClick(1);
    QTest::mouseClick(grid().viewport(), Qt::RightButton, {}, cellCentre(1, CallColumn::Caller));
    // The popup may appear only after the click returns, hence the wait. It is hidden afterwards
    // so it does not linger into teardown.
    EXPECT_TRUE(waitUntil([&] { return menu->isVisible(); }));
    menu->hide();
}

TEST_F(frmMainCallsListTest, AClickMarksAnUnreadCallReadOnlyWithoutARecording)
{
    CallRecord unread = storedCall(u"plain"_s, u"1"_s, u"09:01:00"_s);
    unread.ReadMark = u" "_s;
    CallRecord voice = storedCall(u"voice"_s, u"2"_s, u"09:02:00"_s);
    voice.CallType = u"2"_s;
    voice.ReadMark = u" "_s;
    writeDay(kDay, {unread, voice});
    // Stored before the window shows, so Load reads it into bMarkAsReadInPlay.
    ASSERT_TRUE(RegistryRoutines::forProduct(u"Properties\\TabGeneral"_s)
                    .setString(u"chkMarkAsReadInPlay"_s, u"1"_s));
    shown();
    ASSERT_TRUE(state.bMarkAsReadInPlay);
    window->cToolbar2_ButtonClick(1);
    struct Case {
        const char* name;
        qint32 record;
        bool boldAfter;
        QString markAfter;
    };
    // A plain call becomes read ("1") and loses its bold type. A voice message (type 2) stays
    // unread (" ") and bold, since only playing it marks it.
    const Case cases[] = {{"plain", 1, false, u"1"_s}, {"voice", 2, true, u" "_s}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qint32 row = qint32(shownNames().indexOf(QString::fromLatin1(c.name))) + 1;
        QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, cellCentre(row, CallColumn::Caller));
        EXPECT_EQ(grid().CellFont(row, CallColumn::When).bold(), c.boldAfter);
        CallRecord stored;
        // Reads the record back by its position in the file, not its grid row.
        ASSERT_TRUE(ReadCallRecord(stored, kDay, c.record));
        EXPECT_EQ(stored.ReadMark.left(1), c.markAfter);
    }
}

TEST_F(frmMainCallsListTest, ADoubleClickOpensTheCallUnlessTheWindowWaits)
{
    writeDay(kDay, {storedCall(u"a"_s, u"1"_s, u"09:01:00"_s)});
    frmMain& w = shown();
    w.cToolbar2_ButtonClick(1);
    bool waitedWhileOpen = false;
    // Records the cursor while the call window is being shown, to prove the wait cursor covers the
    // opening.
    opener.onShow = [&] { waitedWhileOpen = w.cursor().shape() == Qt::WaitCursor; };

    w.setCursor(Qt::WaitCursor);
    // While the window shows the wait cursor, a double-click opens nothing and resets the cursor
    // to the arrow.
    QTest::mouseDClick(grid().viewport(), Qt::LeftButton, {}, cellCentre(1, CallColumn::Caller));
    EXPECT_TRUE(opener.shown().isEmpty());
    EXPECT_EQ(w.cursor().shape(), Qt::ArrowCursor);

    // With the arrow cursor, the double-click opens the call details under a wait cursor, which is
    // restored afterwards.
    QTest::mouseDClick(grid().viewport(), Qt::LeftButton, {}, cellCentre(1, CallColumn::Caller));
    EXPECT_EQ(opener.shown(), QStringList({u"show frmCallDetails"_s}));
    EXPECT_TRUE(waitedWhileOpen);
    EXPECT_EQ(w.cursor().shape(), Qt::ArrowCursor);
}

// Picks date in the open picker as the keyboard does: select it, press Enter.
void pick(frmDater& dater, const QDate& date)
{
    dater.MonthCal1->setSelectedDate(date);
    // The calendar's day grid is its internal QTableView child, the widget that receives Return.
    auto* view = dater.MonthCal1->findChild<QTableView*>();
    ASSERT_NE(view, nullptr);
    QTest::keyClick(view, Qt::Key_Return);
}

TEST_F(frmMainCallsListTest, ThePickerOpensAtTheStoredEdgesOrCentred)
{
    struct Case {
        const char* why;
        const char* left; // nullptr: not stored
        const char* top;
        bool leftCentred;
        bool topCentred;
    };
    // Left and Top are stored in units of fifteen per pixel: 1500 lands at x 100 and 3000 at y
    // 200. A missing Top centres both axes. A non-numeric Left centres only the x axis.
    const Case cases[] = {
        {"both stored", "1500", "3000", false, false},
        {"the top missing", "1500", nullptr, true, true},
        {"the left no number", "abc", "3000", true, false},
    };
    frmMain& w = load();
    const QRect screen = w.screen()->geometry();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const RegistryRoutines dater = RegistryRoutines::forProduct(u"Dater"_s);
        // Stores each edge, or deletes it when the case leaves it out.
        for (const auto& [name, value] : {std::pair{u"Left"_s, c.left}, std::pair{u"Top"_s, c.top}}) {
            if (value)
                ASSERT_TRUE(dater.setString(name, QString::fromLatin1(value)));
            else
                (void)dater.DeleteValue(name);
        }
        w.cToolbar2_ButtonClick(2);
        frmDater* picker = list().Dater();
        ASSERT_NE(picker, nullptr);
        // Measured from the screen's corner, as the stored edges are.
        const QPoint pos = picker->pos() - screen.topLeft();
        // The centred position allows for the calendar plus a frame of 60/15 by 330/15 pixels.
        const QSize outer = picker->MonthCal1->size() + QSize(60 / 15, 330 / 15);
        const int centreX = (screen.width() - outer.width()) / 2;
        const int centreY = (screen.height() - outer.height()) / 2;
        EXPECT_NEAR(pos.x(), c.leftCentred ? centreX : 100, 1);
        EXPECT_NEAR(pos.y(), c.topCentred ? centreY : 200, 1);
        // The calendar fills the whole picker.
        EXPECT_EQ(picker->MonthCal1->geometry(), picker->rect());
        (void)dater.DeleteValue(u"Left"_s);
        // Delete-on-close is turned off, so the explicit delete below is the only one. Each case
        // then opens a fresh picker.
        picker->setAttribute(Qt::WA_DeleteOnClose, false);
        picker->close();
        delete picker;
    }
}

TEST_F(frmMainCallsListTest, APickedDayIsListedAndTheSameDayReloadsOnlyAfterAnotherView)
{
    writeDay(kDay, {storedCall(u"today"_s, u"1"_s, u"09:00:00"_s)});
    writeDay(kDayBefore, {storedCall(u"before"_s, u"2"_s, u"09:00:00"_s, u"12/09/2026"_s)});
    writeLast({u"1:"_s + kDayBefore});
    frmMain& w = shown();
    w.cToolbar2_ButtonClick(2);
    frmDater* picker = list().Dater();
    ASSERT_NE(picker, nullptr);
    // Picking a day lists that day and leaves the picker open.
    pick(*picker, QDate(2026, 12, 9));
    EXPECT_EQ(list().SelectedTreeItem, kDayBefore);
    EXPECT_EQ(shownNames(), QStringList({u"before"_s}));
    EXPECT_TRUE(picker->isVisible());

    // The list already shows that day: a second pick leaves it.
    writeDay(kDayBefore, {storedCall(u"changed"_s, u"2"_s, u"09:00:00"_s, u"12/09/2026"_s)});
    // Same day again: nothing reloads, so the rewritten "changed" call does not appear.
    pick(*picker, QDate(2026, 12, 9));
    EXPECT_EQ(shownNames(), QStringList({u"before"_s}));

    // Today, then the recent calls, then today in the picker: today again.
    w.cToolbar2_ButtonClick(1);
    w.cToolbar2_ButtonClick(0);
    // The recent view keeps today as the selected tree item. Picking today must still reload,
    // because the list shows recent calls rather than the day.
    EXPECT_EQ(list().SelectedTreeItem, kDay);
    pick(*picker, QDate(2026, 12, 10));
    EXPECT_EQ(shownNames(), QStringList({u"today"_s}));
    // The list no longer shows the recent calls: the picker's button is down.
    EXPECT_TRUE(w.toolbar2Buttons.at(2)->isChecked());
    EXPECT_FALSE(w.toolbar2Buttons.at(0)->isChecked());

    // A day without calls: the empty list.
    pick(*picker, QDate(2026, 12, 1));
    EXPECT_EQ(grid().Rows(), 0);
    EXPECT_TRUE(noItemsShown());
}

TEST_F(frmMainCallsListTest, ClosingThePickerStoresItsPlaceAndTheNextOpeningRestoresIt)
{
    frmMain& w = shown();
    w.cToolbar2_ButtonClick(2);
    QPointer<frmDater> picker = list().Dater();
    ASSERT_TRUE(picker);
    // The picker must be exposed before it is moved, so the move is a real window move that close
    // can record.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(picker.data()));
    const QPoint screenTop = picker->screen()->geometry().topLeft();
    picker->move(screenTop + QPoint(40, 60));
    picker->close();
    // Closing deletes the picker, so the guarded pointer becomes null.
    EXPECT_TRUE(waitUntil([&] { return picker.isNull(); }));
    const RegistryRoutines dater = RegistryRoutines::forProduct(u"Dater"_s);
    // The 40, 60 offset from the screen corner is stored at fifteen units per pixel: 600 and 900.
    EXPECT_EQ(dater.getString(u"Left"_s), u"600"_s);
    EXPECT_EQ(dater.getString(u"Top"_s), u"900"_s);

    w.cToolbar2_ButtonClick(2);
    ASSERT_NE(list().Dater(), nullptr);
    // Reopening places the new picker where the old one closed.
    EXPECT_EQ(list().Dater()->pos(), screenTop + QPoint(40, 60));
}

TEST_F(frmMainCallsListTest, Screenshots)
{
    // Six calls covering unread, flagged, emergency, unread voice, recorded and noted rows, so the
    // shot shows each icon and row height.
    CallRecord unread = storedCall(u"Maria Lopez"_s, u"555-0101"_s, u"08:15:42"_s);
    unread.ReadMark = u" "_s;
    CallRecord flagged = storedCall(u"Hardware Store"_s, u"555-0199"_s, u"09:02:10"_s);
    flagged.FlagMark = u"1"_s;
    CallRecord emergency = storedCall(u"Dr. Chen"_s, u"555-0123"_s, u"09:20:00"_s);
    emergency.EmergencyMark = u"1"_s;
    emergency.ReadMark = u" "_s;
    CallRecord voice = storedCall(u"Tom Baker"_s, u"555-0142"_s, u"10:05:31"_s);
    voice.CallType = u"2"_s;
    voice.ReadMark = u" "_s;
    voice.Length = u"0:00:48"_s;
    CallRecord recorded = storedCall(u"Office"_s, u"555-0177"_s, u"10:40:03"_s);
    recorded.CallType = u"4"_s;
    recorded.Length = u"0:03:12"_s;
    const CallRecord noted = withNote(storedCall(u"Jane Doe"_s, u"555-0188"_s, u"11:12:59"_s),
        u"Called about the invoice.\r\nWants a call back after 3 pm.\r\nNumber checked."_s);
    writeDay(kDay, {unread, flagged, emergency, voice, recorded, noted});
    frmMain& w = shown();
    // A fixed size and a time sort make the shot independent of the default geometry and the
    // first-run sort.
    w.resize(900, 620);
    w.cToolbar2_ButtonClick(1);
    clickHeader(CallColumn::When);
    QCoreApplication::processEvents();
    EXPECT_TRUE(WidgetShots::save(&w, u"call-list.png"_s));

    w.cToolbar2_ButtonClick(2);
    ASSERT_NE(list().Dater(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list().Dater()));
    EXPECT_TRUE(WidgetShots::save(list().Dater(), u"date-picker.png"_s));
}

} // namespace

namespace {

// A day without calls shows the "No Items" picture over the list, whatever
// way the day has none, after a list that had rows.
TEST_F(frmMainCallsListTest, ADayWithoutCallsShowsNoItemsOverTheList)
{
    // One call today, also listed as the only recent call. Going back to the recent view always
    // leaves one row before each pick.
    writeDay(kDay, {storedCall(u"today"_s, u"1"_s, u"09:00:00"_s)});
    writeLast({u"1:"_s + kDay});
    frmMain& w = shown();
    w.cToolbar2_ButtonClick(2);
    frmDater* picker = list().Dater();
    ASSERT_NE(picker, nullptr);
    const struct {
        const char* what;
        int day;
        std::function<void(const QString&)> make;
    } cases[] = {
        {"no folder", 1, [](const QString&) {}},
        {"a folder without a call file", 2, [](const QString& folder) { QDir().mkpath(folder); }},
        {"an empty call file", 3,
            [](const QString& folder) {
                QDir().mkpath(folder);
                QFile file(folder + u"/Data"_s);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case from a list that has a row, so the no-items picture must appear, not
        // merely stay shown.
        w.cToolbar2_ButtonClick(0);
        ASSERT_EQ(grid().Rows(), 1);
        ASSERT_FALSE(noItemsShown());
        // Single-digit days are padded to two digits in the folder name: day 2 becomes "\\02\\".
        const QString folder = u"\\Data\\Log\\2026\\12\\0%1\\"_s.arg(c.day);
        // Creates nothing, an empty folder, or a folder with an empty Data file.
        c.make(DataPaths::native(folder));
        pick(*picker, QDate(2026, 12, c.day));
        QCoreApplication::processEvents();
        EXPECT_EQ(grid().Rows(), 0);
        EXPECT_TRUE(noItemsShown());
        // Seen: on the list's area, above it, with its text.
        const QRect picture(w.picNoItems->mapTo(&w, QPoint()), w.picNoItems->size());
        const QRect list(grid().mapTo(&w, QPoint()), grid().size());
        EXPECT_TRUE(list.contains(picture)) << c.what;
        EXPECT_FALSE(picture.isEmpty());
        EXPECT_EQ(w.lblNoItems->text(), u"#140");
        // The label is the top widget at the picture's centre, so the picture is drawn over the
        // grid and not hidden behind it.
        EXPECT_EQ(w.childAt(picture.center()), w.lblNoItems);
        EXPECT_EQ(w.PanelText(2), u"0 #19");
    }
    EXPECT_TRUE(WidgetShots::save(&w, u"call-list-empty-day.png"_s));
}

} // namespace
