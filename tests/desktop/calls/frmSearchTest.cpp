/*
 * Tests the call search window. Each filled text box is matched as a case-sensitive substring of
 * its trimmed field, any box may match, and the flag box narrows the results. The search runs in
 * the background: while it runs, the buttons, Timer1 and the panel count show its state. Stop and
 * closing end it and keep the rows found so far, and closing after a details window reloads the
 * main list. SetUp writes one day with three calls and another with one. The many-days helper adds
 * 7000 calls for searches stopped midway.
 */
#include "desktop/calls/frmSearch.h"

#include "common/CallStore.h"
#include "common/FixedRecord.h"
#include "desktop/calls/CallsList.h"
#include "desktop/calls/frmCallDetails.h"
#include "desktop/foundation/CallRows.h"
#include "desktop/foundation/CallSearch.h"
#include "desktop/foundation/MainWindowSurfaces.h"
#include "platform/grid/vbalGrid.h"
#include "platform/widgets/KeyedPopupMenu.h"
#include "tests/desktop/calls/CallWindowsFixture.h"
#include "tests/support/CallDays.h"
#include "tests/support/GuiStallProbe.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/widgets/TestTranslation.h"
#include "tests/support/widgets/WidgetShots.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Day folders in the exact form the Folder column shows, with backslashes and a trailing
// backslash.
const QString kMarch = u"\\Data\\Log\\2024\\03\\05\\"_s;
const QString kDecember = u"\\Data\\Log\\2026\\12\\10\\"_s;

// Notes is set only when a note is given, so otherwise storedCall's default stays. FlagMark is "1"
// or "0".
CallRecord call(const QString& name, const QString& number, const QString& note = {}, bool flagged = false)
{
    CallRecord record = storedCall(name, number, u"10:00:00"_s);
    record.FlagMark = flagged ? u"1"_s : u"0"_s;
    if (!note.isEmpty())
        record.Notes = note;
    return record;
}

class frmSearchTest : public CallWindowsFixture {
protected:
    void SetUp() override
    {
        CallWindowsFixture::SetUp();
        // The calls are written in this order, so the search lists them in it and the third one
        // gets index 3.
        writeDay(kMarch,
            {call(u"Ann"_s, u"5551234"_s, u"gate code"_s), call(u"ann lee"_s, u"2345555"_s),
                call(u"Bob"_s, u"999"_s, u"call ann"_s, true)});
        writeDay(kDecember, {call(u"Ann Lee"_s, u"0555"_s, {}, true)});
    }
    void TearDown() override { CallWindowsFixture::TearDown(); }

    // Grid rows are numbered from 1 up to and including Rows().
    static QStringList names(const frmSearch& window)
    {
        QStringList result;
        for (qint32 row = 1; row <= window.vbalGrid1->Rows(); ++row)
            result << window.vbalGrid1->CellText(row, CallColumn::CallerName);
        return result;
    }

    // The search runs on: waits for its end.
    static void search(frmSearch& window)
    {
        window.cmdSearch_Click();
        // An ASSERT here ends only this helper, and the calling test carries on.
        ASSERT_TRUE(waitUntil([&] { return !window.IsSearching(); }));
    }

    // Many calls over many days, far more than the grid takes in one turn,
    // for searches stopped midway; their names in walk order.
    static QStringList writeManyDays()
    {
        QStringList order;
        for (int day = 1; day <= 28; ++day) {
            QList<CallRecord> calls;
            for (int n = 0; n < 250; ++n) {
                const QString name = u"Many %1.%2"_s.arg(day).arg(n);
                calls << call(name, u"555"_s + QString::number(n));
                order << name;
            }
            writeDay(u"\\Data\\Log\\2025\\01\\%1\\"_s.arg(day, 2, 10, QChar(u'0')), calls);
        }
        return order;
    }

    RecordedMainWindow& mainWindow = services.mainWindow;
};

} // namespace

TEST_F(frmSearchTest, EachCriterionIsASubstringOfItsTrimmedFieldWithItsCase)
{
    struct Case {
        const char* why;
        QString name;
        QString number;
        QString notes;
        bool flagged;
        QStringList found;
    };
    // Traces: "ann" matches only the lower-case name. "555" is found in 5551234, 2345555 and 0555
    // but not in 999. The note "ann" matches "call ann" but not "gate code". A call that fits any
    // filled box is listed, so "Ann" or "555" also brings in "ann lee" through its number, once.
    // "Ann " cannot match a field trimmed to "Ann". The flag box then keeps only flagged calls:
    // 0555, since 999 has no 5.
    const Case cases[] = {
        {"ann is not Ann", u"ann"_s, {}, {}, false, {u"ann lee"_s}},
        {"555 anywhere", {}, u"555"_s, {}, false, {u"Ann"_s, u"ann lee"_s, u"Ann Lee"_s}},
        {"the note alone", {}, {}, u"ann"_s, false, {u"Bob"_s}},
        {"two criteria, listed once", u"Ann"_s, u"555"_s, {}, false, {u"Ann"_s, u"ann lee"_s, u"Ann Lee"_s}},
        {"a trailing blank must be inside", u"Ann "_s, {}, {}, false, {u"Ann Lee"_s}},
        {"flagged only", {}, u"5"_s, {}, true, {u"Ann Lee"_s}},
    };
    for (const Case& c : cases) {
        frmSearch window(state, windows);
        window.txtCallerName->setText(c.name);
        window.txtCallerNumber->setText(c.number);
        window.txtNotes->setText(c.notes);
        window.chkWithFlag->setChecked(c.flagged);
        QTest::mouseClick(window.cmdSearch, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !window.IsSearching(); })) << c.why;
        EXPECT_EQ(names(window), c.found) << c.why;
        // The panel shows entry 161, a blank and the row count.
        EXPECT_EQ(window.PanelText(), u"#161 "_s + QString::number(c.found.size())) << c.why;
        EXPECT_TRUE(window.cmdSearch->isEnabled()) << c.why;
        EXPECT_FALSE(window.cmdStop->isEnabled()) << c.why;
        EXPECT_TRUE(window.txtNotes->isEnabled()) << c.why;
        EXPECT_FALSE(window.picFolder->isHidden()) << c.why;
    }
}

// A checked flag box alone starts nothing, whether by the button or by Enter in the box. picFolder
// stays hidden and the count stays 0.
TEST_F(frmSearchTest, EmptyTextsStartNothingEvenWithTheFlagBoxOrEnter)
{
    frmSearch window(state, windows);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.chkWithFlag->setChecked(true);
    QTest::mouseClick(window.cmdSearch, Qt::LeftButton);
    QTest::keyClick(window.chkWithFlag, Qt::Key_Return);
    EXPECT_EQ(window.vbalGrid1->Rows(), 0);
    EXPECT_TRUE(window.picFolder->isHidden());
    EXPECT_EQ(window.PanelText(), u"#161 0"_s);
    // Enter in a text box searches.
    QTest::keyClicks(window.txtCallerNumber, u"999"_s);
    QTest::keyClick(window.txtCallerNumber, Qt::Key_Return);
    // Enter in a text box starts the search at once, so it is running before the wait.
    EXPECT_TRUE(window.IsSearching());
    ASSERT_TRUE(waitUntil([&] { return !window.IsSearching(); }));
    EXPECT_EQ(names(window), QStringList{u"Bob"_s});
}

TEST_F(frmSearchTest, TheFolderColumnShowsTheDayTheCallWasFoundIn)
{
    frmSearch window(state, windows);
    window.txtCallerName->setText(u"Bob"_s);
    search(window);
    ASSERT_EQ(window.vbalGrid1->Rows(), 1);
    // The Folder column is visible and holds the day's folder. The index is the call's 1-based
    // place in that day.
    EXPECT_EQ(window.vbalGrid1->CellText(1, CallColumn::Folder), u"\\Data\\Log\\2024\\03\\05\\"_s);
    EXPECT_TRUE(window.vbalGrid1->ColumnVisible(CallColumn::Folder));
    EXPECT_EQ(window.vbalGrid1->CellText(1, CallColumn::Index), u"3"_s);
    EXPECT_EQ(window.vbalGrid1->CellText(1, CallColumn::Note), u"call ann"_s);
    // A header click changes nothing.
    emit window.vbalGrid1->ColumnClick(CallColumn::Caller);
    EXPECT_EQ(window.vbalGrid1->CellText(1, CallColumn::CallerName), u"Bob"_s);
}

TEST_F(frmSearchTest, StopKeepsTheRowsFoundAndTheirCount)
{
    const QStringList order = writeManyDays();
    frmSearch window(state, windows);
    window.txtCallerName->setText(u"Many"_s);
    window.cmdSearch_Click();
    EXPECT_TRUE(window.IsSearching());
    EXPECT_TRUE(window.cmdStop->isEnabled());
    EXPECT_FALSE(window.txtCallerName->isEnabled());
    EXPECT_FALSE(window.cmdNew->isEnabled());
    EXPECT_FALSE(window.cmdSearch->isEnabled());
    EXPECT_TRUE(window.Timer1.isActive());
    // Waits for the first rows while the search is still running, so the Stop below lands midway
    // through it.
    ASSERT_TRUE(waitUntil([&] { return window.vbalGrid1->Rows() > 0; }));
    ASSERT_TRUE(window.IsSearching());
    // The running count is on the panel meanwhile.
    EXPECT_EQ(window.PanelText(), u"#161 "_s + QString::number(window.vbalGrid1->Rows()));
    window.cmdStop->click();
    const qint32 rows = window.vbalGrid1->Rows();
    EXPECT_FALSE(window.IsSearching());
    // The rows kept after Stop are the first ones in walk order, fewer than all 7000. The count
    // must not move for the next 100 ms.
    EXPECT_LT(rows, order.size());
    EXPECT_EQ(names(window), order.mid(0, rows));
    EXPECT_EQ(window.PanelText(), u"#161 "_s + QString::number(rows));
    EXPECT_TRUE(window.cmdSearch->isEnabled());
    EXPECT_FALSE(window.cmdStop->isEnabled());
    EXPECT_TRUE(window.cmdNew->isEnabled());
    EXPECT_TRUE(window.txtCallerName->isEnabled());
    EXPECT_FALSE(window.Timer1.isActive());
    EXPECT_TRUE(window.vbalGrid1->Redraw());
    EXPECT_TRUE(staysFalse([&] { return window.vbalGrid1->Rows() != rows; }, 100));
    EXPECT_EQ(window.PanelText(), u"#161 "_s + QString::number(rows));
}

// A search over 100,000 calls that lists one in ten: the walk, the reads and
// the 10,000 rows going into the grid all happen while the window keeps to
// its event loop. (The figures, listing all of them too, are
// benchmarks/gui-figures.sh's.)
TEST_F(frmSearchTest, ASearchOverAHundredThousandCallsKeepsTheWindowLive)
{
    // 10 days of 10000 calls. Every tenth call (n % 10 == 0) has the note, so 10000 are found. The
    // last is n = 9990 on day 10, with index 9991 because indexes start at 1.
    constexpr int kDays = 10;
    constexpr int kPerDay = 10000;
    QList<CallRecord> day;
    day.reserve(kPerDay);
    for (int n = 0; n < kPerDay; ++n)
        day << call(
            u"Hundred %1"_s.arg(n), u"555"_s + QString::number(n), n % 10 == 0 ? u"ring back"_s : QString());
    const auto folder = [](int d) { return u"\\Data\\Log\\2025\\02\\%1\\"_s.arg(d, 2, 10, QChar(u'0')); };
    for (int d = 1; d <= kDays; ++d)
        writeDay(folder(d), day);

    frmSearch window(state, windows);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.txtNotes->setText(u"ring back"_s);
    // The probe records the longest gap in the event loop between the click and the end of the
    // search, which must stay under guiStallBound().
    GuiStallProbe probe;
    QTest::mouseClick(window.cmdSearch, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !window.IsSearching(); }, 60000));
    probe.stop();
    RecordProperty("longest_stall_ms", int(probe.longestStallMs()));

    EXPECT_LT(probe.longestStallMs(), guiStallBound()) << "over " << probe.ticks() << " ticks";
    const qint32 found = kDays * kPerDay / 10;
    ASSERT_EQ(window.vbalGrid1->Rows(), found);
    EXPECT_EQ(window.PanelText(), u"#161 "_s + QString::number(found));
    EXPECT_EQ(window.vbalGrid1->CellText(1, CallColumn::CallerName), u"Hundred 0"_s);
    EXPECT_EQ(window.vbalGrid1->CellText(1, CallColumn::Folder), folder(1));
    EXPECT_EQ(window.vbalGrid1->CellText(found, CallColumn::CallerName), u"Hundred 9990"_s);
    EXPECT_EQ(window.vbalGrid1->CellText(found, CallColumn::Folder), folder(kDays));
    EXPECT_EQ(window.vbalGrid1->CellText(found, CallColumn::Index), u"9991"_s);
}

TEST_F(frmSearchTest, NewEmptiesAllButTheFlagBox)
{
    // Boxes "A", "5" and "x" with the flag box checked: of the two flagged calls only 0555 has a
    // 5, so one row is found.
    frmSearch window(state, windows);
    window.txtCallerName->setText(u"A"_s);
    window.txtCallerNumber->setText(u"5"_s);
    window.txtNotes->setText(u"x"_s);
    window.chkWithFlag->setChecked(true);
    search(window);
    ASSERT_EQ(window.vbalGrid1->Rows(), 1);
    QTest::mouseClick(window.cmdNew, Qt::LeftButton);
    EXPECT_TRUE(window.txtCallerName->text().isEmpty());
    EXPECT_TRUE(window.txtCallerNumber->text().isEmpty());
    EXPECT_TRUE(window.txtNotes->text().isEmpty());
    EXPECT_TRUE(window.chkWithFlag->isChecked());
    EXPECT_EQ(window.vbalGrid1->Rows(), 0);
    EXPECT_EQ(window.PanelText(), u"#161 0"_s);
    EXPECT_TRUE(window.picFolder->isHidden());
}

TEST_F(frmSearchTest, ClosingMidSearchStopsItFirstAndEnterInTheFlagBoxStartsNoSecond)
{
    const QStringList order = writeManyDays();
    frmSearch window(state, windows);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.txtCallerName->setText(u"Many"_s);
    window.cmdSearch_Click();
    ASSERT_TRUE(waitUntil([&] { return window.vbalGrid1->Rows() >= 5; }));
    ASSERT_TRUE(window.IsSearching());
    const qint32 before = window.vbalGrid1->Rows();
    // Enter in the flag box while a search runs starts no second one: the rows kept so far are not
    // cleared, and Stop stays enabled.
    QTest::keyClick(window.chkWithFlag, Qt::Key_Return);
    // Still the first search: its rows stay and Stop is still there.
    EXPECT_GE(window.vbalGrid1->Rows(), before);
    EXPECT_TRUE(window.IsSearching());
    EXPECT_TRUE(window.cmdStop->isEnabled());
    // Closing stops the search before hiding the window, so the rows stay a fixed prefix of walk
    // order.
    window.close();
    EXPECT_FALSE(window.IsSearching());
    EXPECT_TRUE(window.isHidden());
    const qint32 rows = window.vbalGrid1->Rows();
    EXPECT_LT(rows, order.size());
    EXPECT_EQ(names(window), order.mid(0, rows));
    EXPECT_TRUE(staysFalse([&] { return window.vbalGrid1->Rows() != rows; }, 100));
}

TEST_F(frmSearchTest, AWindowClosedAndGoneMidSearchLeavesTheSearchBehind)
{
    writeManyDays();
    {
        frmSearch window(state, windows);
        window.txtCallerName->setText(u"Many"_s);
        window.cmdSearch_Click();
        ASSERT_TRUE(waitUntil([&] { return window.vbalGrid1->Rows() > 0; }));
        ASSERT_TRUE(window.IsSearching());
    }
    // Whatever the workers still find has no window to go to; a new window
    // searches as before meanwhile.
    frmSearch window(state, windows);
    window.txtCallerName->setText(u"Bob"_s);
    search(window);
    EXPECT_EQ(names(window), QStringList{u"Bob"_s});
}

TEST_F(frmSearchTest, ClosingReloadsTheMainListOnlyAfterADetailsWindow)
{
    QWidget mainWindowWidget;
    vbalGrid mainGrid;
    KeyedPopupMenu menu;
    // A main list on its own grid showing the first day, three rows, so the reload can be counted.
    CallsList list(state, mainWindowWidget, mainGrid, {}, menu, {});
    list.SetCallsHeaders();
    list.ShowDay(kMarch);
    ASSERT_EQ(mainGrid.Rows(), 3);
    // Appends a fourth call to the day's file. The main grid still shows 3 until something reloads
    // it.
    const auto addCall = [] { ASSERT_GT(AppendCallRecord(call(u"Late"_s, u"1"_s), kMarch), 0); };

    addCall();
    {
        frmSearch window(state, windows);
        window.txtCallerName->setText(u"Ann"_s);
        search(window);
        window.show();
        window.close();
    }
    // A search window closed without opening a details window leaves the main list unreloaded.
    EXPECT_EQ(mainGrid.Rows(), 3);

    {
        frmSearch window(state, windows);
        window.txtCallerName->setText(u"Ann"_s);
        search(window);
        ASSERT_EQ(window.vbalGrid1->Rows(), 2);
        window.vbalGrid1->SetSelectedRow(1);
        // Handles the modal details window: it sets the note and closes it, and the double click
        // returns when it does.
        WidgetShots::onNextModal([](QWidget* modal) {
            auto* details = qobject_cast<frmCallDetails*>(modal);
            ASSERT_NE(details, nullptr);
            details->txtNote->setPlainText(u"seen"_s);
            details->close();
        });
        window.vbalGrid1_DblClick();
        EXPECT_TRUE(window.DetailsOpened());
        EXPECT_EQ(window.vbalGrid1->CellText(1, CallColumn::Note), u"seen"_s);
        window.show();
        window.close();
    }
    // After a details window, closing reloads the main list. It now shows the appended call and
    // the note saved on the first call.
    EXPECT_EQ(mainGrid.Rows(), 4);
    EXPECT_EQ(mainGrid.CellText(1, CallColumn::Note), u"seen"_s);
}

TEST_F(frmSearchTest, TheSearchPictureWalksItsThreePlaces)
{
    // Each tick moves the picture one step around a cycle of three places: (100, 120), (300, 120),
    // (150, 250), then back to the start.
    frmSearch window(state, windows);
    const QPoint start = window.SearchPicturePosition();
    EXPECT_EQ(start, QPoint(100, 120));
    window.Timer1_Timer();
    EXPECT_EQ(window.SearchPicturePosition(), QPoint(300, 120));
    window.Timer1_Timer();
    EXPECT_EQ(window.SearchPicturePosition(), QPoint(150, 250));
    window.Timer1_Timer();
    EXPECT_EQ(window.SearchPicturePosition(), start);
}

TEST_F(frmSearchTest, ResizingFollowsTheWindowAndRightToLeftMovesThePanelRight)
{
    loadNumberedTranslation(true);
    frmSearch window(state, windows);
    // Right to left, Picture1 sits against the right edge. The grid is the window width less
    // 100/15 = 6 pixels, and the status bar's bottom row is height - 1.
    EXPECT_EQ(window.size(), QSize(538, 403)) << "the size it was drawn at";
    window.resize(700, 500);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(window.Picture1->x(), window.width() - window.Picture1->width());
    EXPECT_EQ(window.vbalGrid1->width(), window.width() - 100 / 15);
    EXPECT_EQ(window.vbalStatusBar1->geometry().bottom(), window.height() - 1);
    // The commands, at the right in English, stand at the left.
    EXPECT_LT(window.cmdSearch->x(), window.txtCallerName->x());
    EXPECT_TRUE(window.lblCallerName->alignment() & Qt::AlignRight);
}

TEST_F(frmSearchTest, Screenshot)
{
    // The number "555" finds three calls for the screenshot.
    ASSERT_EQ(LoadTranslation(QStringLiteral(RINGVALE_SOURCE_DIR "/data/Trans/English.txt")), 0);
    frmSearch window(state, windows);
    window.txtCallerNumber->setText(u"555"_s);
    search(window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(WidgetShots::save(&window, u"search.png"_s));
}
