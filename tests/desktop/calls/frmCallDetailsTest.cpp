/*
 * Tests frmCallDetails, the window that shows one call picked in a call grid, edits that call's
 * note and shows the contact with the same number. The fixture writes three calls of one day to
 * the day file, the second one unread, and loads them into a vbalGrid laid out as the main list.
 * open() selects a row before it builds the window and hands it the grid, so the window picks its
 * call when SetGrid runs. Tests then press toolbar buttons and menu items and type into txtNote.
 * They check the stored record through ReadCallRecord, along with the grid cells and row heights,
 * the contact panel, the balloon tips and the drawn pixels.
 */
#include "desktop/calls/frmCallDetails.h"

#include "common/CallStore.h"
#include "common/ContactRecord.h"
#include "common/DataPaths.h"
#include "common/FixedRecord.h"
#include "desktop/contacts/ClickLabel.h"
#include "desktop/contacts/frmContact.h"
#include "desktop/foundation/CallGridView.h"
#include "desktop/foundation/CallRows.h"
#include "desktop/foundation/ContactStore.h"
#include "desktop/foundation/WindowUtilities.h"
#include "desktop/model/mdlCallStore.h"
#include "platform/grid/vbalGrid.h"
#include "platform/widgets/BalloonTip.h"
#include "platform/widgets/KeyedPopupMenu.h"
#include "tests/desktop/calls/CallWindowsFixture.h"
#include "tests/desktop/foundation/ScriptedDialogs.h"
#include "tests/support/CallDays.h"
#include "tests/support/FullDisk.h"
#include "tests/support/widgets/SeenText.h"
#include "tests/support/widgets/TestTranslation.h"
#include "tests/support/widgets/WidgetShots.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QToolBar>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The contact and caller names are the same, and the handling, events and actions modes each
// default to "1" with no notes; tests pass other modes to change the balloon text.
ContactRecord contact(const QString& name, const QString& number, const QString& handling = u"1"_s,
    const QString& events = u"1"_s, const QString& actions = u"1"_s, const QString& notes = {})
{
    ContactRecord record;
    record.ContactName = name;
    record.CallerName = name;
    record.CallerNumber = number;
    record.CallHandling = handling;
    record.EventsMode = events;
    record.ActionsMode = actions;
    record.Notes = notes;
    return record;
}

// Three calls of one day in the main list's grid, file order; call 2 unread.
class frmCallDetailsTest : public CallWindowsFixture {
protected:
    void SetUp() override
    {
        CallWindowsFixture::SetUp();
        // The headers are set first, so that LoadDayCalls fills columns laid out as in the main
        // list.
        SetCallsHeaders(grid, CallGrid::Main);
        CallRecord unread = storedCall(u"Bob"_s, u"555-2"_s, u"10:02:00"_s);
        // A blank read mark makes call 2 unread, and the window shows that call's labels in bold.
        unread.ReadMark = u" "_s;
        // Written in this order, the calls are records 1 to 3 of the day file and also rows 1 to 3
        // of the grid until a sort.
        writeDay(kDay,
            {storedCall(u"Ann"_s, u"555-1"_s, u"10:01:00"_s), unread,
                storedCall(u"Cy"_s, u"555-3"_s, u"10:03:00"_s)});
        fill();
    }

    void fill()
    {
        // Reloads the grid from the day file; tests that rewrite the day or trim rows call it
        // again to start over.
        LoadDayCalls(CallGridOf(grid).model(), kDay);
        grid.SetRedraw(true);
    }

    std::unique_ptr<frmCallDetails> open(qint32 row)
    {
        // The selection must come before SetGrid, which reads the selected row to pick the call
        // shown.
        grid.SetSelectedRow(row);
        auto window = std::make_unique<frmCallDetails>(state, windows);
        window->SetGrid(&grid);
        return window;
    }

    // Reads record n of kDay straight from the file, not from the grid; a failed read is reported
    // as a test failure.
    static QString storedNote(qint32 n)
    {
        CallRecord record;
        EXPECT_TRUE(ReadCallRecord(record, kDay, n));
        // A note never written is NULs.
        return HasNote(record) ? FixedRecord::trimBlanks(record.Notes) : QString();
    }

    static bool enabled(const frmCallDetails& window, int button)
    {
        return window.toolbarButtons.at(button)->isEnabled();
    }

    // The caller as the window shows it: name and number each set apart for
    // direction.
    static QString caller(const QString& name, const QString& number)
    {
        return WithOwnDirection(name) + u" - "_s + WithOwnDirection(number);
    }

    // Every window opened in a test keeps a pointer to this grid, and the grid outlives each of
    // those windows.
    vbalGrid grid;
};

} // namespace

TEST_F(frmCallDetailsTest, NextWritesTheNoteOfRowKAtItsRecordAndShowsRowKPlusOne)
{
    // Row 1 is Ann's call, already read, so the labels start in normal weight.
    auto window = open(1);
    EXPECT_EQ(SeenText(window->lblFromInf), caller(u"Ann"_s, u"555-1"_s));
    EXPECT_FALSE(window->lblFrom->font().bold());
    window->txtNote->setPlainText(u"call back\nafter six"_s);
    // Next first writes row 1's note into record 1, with newlines stored as CR LF, and then
    // selects row 2 and refills the labels.
    window->cToolbar1_ButtonClick(frmCallDetails::btnNext);

    EXPECT_EQ(storedNote(1), u"call back\r\nafter six"_s);
    EXPECT_EQ(grid.CellText(1, CallColumn::Note), u"call back\r\nafter six"_s);
    // The expected height is the Folder cell's text height plus the default row height plus the
    // note extra of a two-line text, since the saved note has two lines.
    EXPECT_EQ(grid.RowHeight(1),
        grid.CellTextHeight(1, CallColumn::Folder) + grid.DefaultRowHeight() + NoteExtraHeight(u"a\r\nb"_s));
    EXPECT_EQ(grid.SelectedRow(), 2);
    EXPECT_EQ(SeenText(window->lblFromInf), caller(u"Bob"_s, u"555-2"_s));
    EXPECT_EQ(window->lblReceiveInf->text(), grid.CellText(2, CallColumn::When));
    EXPECT_TRUE(window->txtNote->toPlainText().isEmpty());
    // The unread call's labels are bold; the next, read one makes them normal.
    EXPECT_TRUE(window->lblFrom->font().bold());
    EXPECT_TRUE(window->lblFromInf->font().bold());
    // The menu's Next behaves like the button: it moves from Bob's unread row 2 to row 3, Cy's
    // read call.
    window->m_cMenu_Click(window->m_cMenu->IndexForKey(u"Next"_s));
    EXPECT_FALSE(window->lblFromInf->font().bold());
    EXPECT_EQ(grid.SelectedRow(), 3);
}

// A caller's name and a contact's name are shown as they came, never as
// markup.
TEST_F(frmCallDetailsTest, NamesThatLookLikeMarkupAreShownAsTheyCame)
{
    // Names that look like markup go in through both a call record and a contact; SeenText
    // compares what is drawn, so text read as rich text would not match.
    writeDay(kDay,
        {storedCall(u"<h1>BIG</h1>"_s, u"555-1"_s, u"10:01:00"_s),
            storedCall(u"<img src=/dev/zero>"_s, u"555-2"_s, u"10:02:00"_s)});
    ASSERT_EQ(AddContactRecord(contact(u"<b>Ann</b>"_s, u"555-1"_s)), 1);
    fill();
    auto window = open(1);
    EXPECT_EQ(SeenText(window->lblFromInf), caller(u"<h1>BIG</h1>"_s, u"555-1"_s));
    EXPECT_EQ(SeenText(window->lblContactInf), u"<b>Ann</b>"_s);
    window->cToolbar1_ButtonClick(frmCallDetails::btnNext);
    EXPECT_EQ(SeenText(window->lblFromInf), caller(u"<img src=/dev/zero>"_s, u"555-2"_s));
    EXPECT_EQ(SeenText(window->lblReceiveInf), grid.CellText(2, CallColumn::When));
}

TEST_F(frmCallDetailsTest, PrevAndNextFollowTheRowAndTheRowCount)
{
    struct Case {
        qint32 rows;
        qint32 selected;
        bool prev;
        bool next;
    };
    // Each case gives the row count, the selected row and whether Prev and Next are enabled; for
    // example {3, 3, true, false} is the last of three rows, so only Prev works.
    const Case cases[] = {{1, 1, false, false}, {3, 1, false, true}, {3, 2, true, true}, {3, 3, true, false}};
    for (const Case& c : cases) {
        fill();
        // Rows are dropped from the end until c.rows remain; Rows() is also the last row's number,
        // since rows count from 1.
        while (grid.Rows() > c.rows)
            grid.RemoveRow(grid.Rows());
        auto window = open(c.selected);
        EXPECT_EQ(enabled(*window, frmCallDetails::btnPrev), c.prev) << c.rows << " rows, row " << c.selected;
        EXPECT_EQ(enabled(*window, frmCallDetails::btnNext), c.next) << c.rows << " rows, row " << c.selected;
    }
    // With one row the menu items still run, and nothing moves.
    fill();
    grid.RemoveRow(3);
    grid.RemoveRow(2);
    auto window = open(1);
    window->m_cMenu_Click(window->m_cMenu->IndexForKey(u"Prev"_s));
    window->m_cMenu_Click(window->m_cMenu->IndexForKey(u"Next"_s));
    // Both clicks leave row 1 selected and do not show the window.
    EXPECT_EQ(grid.SelectedRow(), 1);
    EXPECT_TRUE(window->isHidden());
}

// Prev and Next look as they work: a working arrow is drawn dark, one that
// does nothing (first or last call) pale, on the window as shown.
TEST_F(frmCallDetailsTest, PrevAndNextLookEnabledExactlyWhenTheyWork)
{
    // The darkest grey of the button as drawn (255 where it draws nothing).
    const auto darkest = [](QWidget* button) {
        // Converting to ARGB32 gives pixel() values that compare the same way whatever format grab
        // returns.
        const QImage picture = button->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        // The value starts at white, so a button that draws nothing reports 255.
        int grey = 255;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                grey = qMin(grey, qGray(picture.pixel(x, y)));
        return grey;
    };
    struct Case {
        const char* name;
        qint32 rows;
        qint32 selected;
        bool prev;
        bool next;
    };
    const Case cases[] = {{"single", 1, 1, false, false}, {"first", 3, 1, false, true},
        {"middle", 3, 2, true, true}, {"last", 3, 3, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill();
        while (grid.Rows() > c.rows)
            grid.RemoveRow(grid.Rows());
        auto window = open(c.selected);
        window->show();
        // The window must be exposed before grab draws the toolbar with its real style and enabled
        // state.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        const std::pair<int, bool> arrows[]
            = {{frmCallDetails::btnPrev, c.prev}, {frmCallDetails::btnNext, c.next}};
        for (const auto& [index, works] : arrows) {
            SCOPED_TRACE(index == frmCallDetails::btnPrev ? "Prev" : "Next");
            // The check grabs the tool button Qt made for the action, because an action draws
            // nothing itself.
            QWidget* button = window->cToolbar1->widgetForAction(window->toolbarButtons.at(index));
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->isEnabled(), works);
            // The arrow's strokes against the bar's light face: dark when it
            // works, no darker than a mid grey when it does not.
            const int grey = darkest(button);
            // The thresholds of 90 and 110 leave a gap around mid grey, so a pale disabled arrow
            // and a dark enabled one cannot pass for each other.
            if (works)
                EXPECT_LT(grey, 90);
            else
                EXPECT_GT(grey, 110);
        }
        EXPECT_TRUE(WidgetShots::save(
            window->picHolder, u"call-details-arrows-"_s + QLatin1String(c.name) + u".png"_s));
    }
}

TEST_F(frmCallDetailsTest, TheNoteStopsAtItsFieldWhileTypingAndIsCutAtTheWriteBack)
{
    auto window = open(1);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // 256 characters fill the note field, the same width as the stored record's Notes.
    const QString full(256, u'x');
    window->txtNote->setPlainText(full);
    window->txtNote->moveCursor(QTextCursor::End);
    // A key typed into a full field is refused, and a balloon titled with translation entry 15
    // gives entry 864 as its text.
    QTest::keyClick(window->txtNote, Qt::Key_A);
    EXPECT_EQ(window->txtNote->toPlainText(), full);
    ASSERT_NE(BalloonTip::current(), nullptr);
    EXPECT_EQ(BalloonTip::current()->title(), entry(15));
    EXPECT_EQ(BalloonTip::current()->text(), entry(864));
    // Backspace brings the text to 255 characters, which leaves room, so the next key goes in.
    QTest::keyClick(window->txtNote, Qt::Key_Backspace);
    EXPECT_EQ(window->txtNote->toPlainText().size(), 255);
    QTest::keyClick(window->txtNote, Qt::Key_B);
    EXPECT_EQ(window->txtNote->toPlainText(), QString(255, u'x') + u'b');

    // Pasted text is not held back; the write-back cuts it, in the box too.
    window->txtNote->setPlainText(QString(300, u'y'));
    window->SaveNote();
    EXPECT_EQ(storedNote(1), QString(256, u'y'));
    EXPECT_EQ(window->txtNote->toPlainText(), QString(256, u'y'));
}

TEST_F(frmCallDetailsTest, AClearedNoteLeavesBlanksAndTheRowAtItsDefaultHeight)
{
    // Row 2 is Bob's call, which is record 2.
    auto window = open(2);
    window->txtNote->setPlainText(u"first"_s);
    window->SaveNote();
    ASSERT_EQ(storedNote(2), u"first"_s);
    window->txtNote->clear();
    // Prev saves the emptied note before it moves the selection to row 1.
    window->cToolbar1_ButtonClick(frmCallDetails::btnPrev);
    CallRecord record;
    ASSERT_TRUE(ReadCallRecord(record, kDay, 2));
    // An emptied note is stored as 256 blanks, unlike the NULs of a note that was never written.
    EXPECT_EQ(record.Notes, QString(256, u' '));
    EXPECT_TRUE(grid.CellText(2, CallColumn::Note).isEmpty());
    // With no note text, the row loses its extra height.
    EXPECT_EQ(grid.RowHeight(2), grid.DefaultRowHeight());
    EXPECT_EQ(grid.SelectedRow(), 1);
}

TEST_F(frmCallDetailsTest, ClosingWithoutAChangeRewritesTheSameRecord)
{
    // Snapshot of the whole day file, which holds three fixed-size records.
    const QByteArray before = dayBytes(kDay);
    auto window = open(3);
    window->show();
    window->close();
    // Records 1 and 2 come back unchanged; record 3 is the same except its note field, which turns
    // from NULs into 256 blanks because closing writes the note even when nothing changed.
    EXPECT_EQ(
        dayBytes(kDay), before.left(2 * CallRecord::Size) + [&] {
            CallRecord record = CallRecord::fromBytes(before.mid(2 * CallRecord::Size));
            record.Notes = QString(256, u' ');
            return record.toBytes();
        }());
}

TEST_F(frmCallDetailsTest, TheFirstContactWithTheNumberIsShownAndCalledUpByTheContactCommand)
{
    // Record 1 has a different number and records 2 and 3 both have 555-1; the window must pick
    // the lower one, record 2.
    ASSERT_EQ(AddContactRecord(contact(u"Other"_s, u"555-9"_s)), 1);
    ASSERT_EQ(AddContactRecord(contact(u"Ann Lee"_s, u"555-1"_s, u"2"_s, u"3"_s, u"1"_s)), 2);
    ASSERT_EQ(AddContactRecord(contact(u"Ann Twin"_s, u"555-1"_s)), 3);
    auto window = open(1);
    EXPECT_EQ(window->ContactIndex(), 2);
    EXPECT_EQ(window->lblContactInf->text(), u"Ann Lee"_s);
    EXPECT_FALSE(window->lblContactInf->isHidden());
    EXPECT_FALSE(window->lblContact->isHidden());
    EXPECT_EQ(window->ContactInfo(), u"#407: #674\r\n#408: #6\r\n#491: #1"_s);

    // No contact for the next call: the panel hides.
    window->cToolbar1_ButtonClick(frmCallDetails::btnNext);
    // -1 means no contact has the number of Bob's call.
    EXPECT_EQ(window->ContactIndex(), -1);
    EXPECT_TRUE(window->lblContactInf->isHidden());
    EXPECT_TRUE(window->lblContactInf->text().isEmpty());
    EXPECT_TRUE(window->lblContact->isHidden());
    EXPECT_EQ(window->imgContact->pixmap().isNull(), true);
}

// The editor saving a contact for the shown caller, the open window shows it
// at once; one that closed hears nothing.
TEST_F(frmCallDetailsTest, AContactSavedWhileOpenIsShownAtOnce)
{
    auto window = open(1);
    EXPECT_EQ(window->ContactIndex(), -1);
    ASSERT_EQ(AddContactRecord(contact(u"Ann Lee"_s, u"555-1"_s)), 1);
    // Adding the record alone changes nothing, because the window reads contacts again only when
    // contactSaved is emitted.
    EXPECT_TRUE(window->lblContactInf->isHidden()) << "nothing read before the news";
    emit state.stores.contactSaved(1);
    EXPECT_EQ(window->ContactIndex(), 1);
    EXPECT_EQ(window->lblContactInf->text(), u"Ann Lee"_s);
    EXPECT_FALSE(window->lblContactInf->isHidden());
    // Once the window is destroyed, the second emit must reach nothing; the test depends on the
    // connection ending with the window.
    window.reset();
    emit state.stores.contactSaved(1);
}

// The editor itself fills from the request (DesktopWindowsTest).
TEST_F(frmCallDetailsTest, ContactOpensTheEditorOnTheContactOrOnANewOneForTheCaller)
{
    ASSERT_EQ(AddContactRecord(contact(u"Ann Lee"_s, u"555-1"_s)), 1);
    auto window = open(1);
    // Ann has a contact, so the first request names it and its record number; after Next, Bob has
    // none, so the second request asks for a new contact with his name and number.
    window->cToolbar1_ButtonClick(frmCallDetails::btnContact);
    window->cToolbar1_ButtonClick(frmCallDetails::btnNext);
    window->cToolbar1_ButtonClick(frmCallDetails::btnContact);
    QStringList seen;
    // Each request is flattened to name, contact, record or "new", caller name and number or
    // "none", so both requests are compared in one list.
    for (const auto& [name, request] : windows.requests) {
        seen << name + u'|' + request.contactName + u'|'
                + (request.contactRecord ? QString::number(*request.contactRecord) : u"new"_s) + u'|'
                + request.callerName + u'|' + request.callerNumber.value_or(u"none"_s);
    }
    EXPECT_EQ(seen, (QStringList{u"frmContact|Ann Lee|1||none"_s, u"frmContact||new|Bob|555-2"_s}));
}

TEST_F(frmCallDetailsTest, TheContactsPictureComesFromPicsByItsPlainName)
{
    ASSERT_TRUE(QDir(env.programFolder()).mkpath(u"Pics"_s));
    QImage face(8, 8, QImage::Format_RGB32);
    face.fill(Qt::red);
    ASSERT_TRUE(face.save(env.programFolder() + u"/Pics/ann.png"_s));
    // Bob's "../outside.png" points at a real image outside Pics, yet no picture is shown; only
    // plain file names inside Pics are loaded.
    ASSERT_TRUE(face.save(env.programFolder() + u"/outside.png"_s));
    ContactRecord ann = contact(u"Ann"_s, u"555-1"_s);
    ann.PictureFile = u"ann.png"_s;
    ContactRecord bob = contact(u"Bob"_s, u"555-2"_s);
    bob.PictureFile = u"../outside.png"_s;
    ASSERT_EQ(AddContactRecord(ann), 1);
    ASSERT_EQ(AddContactRecord(bob), 2);
    auto window = open(1);
    EXPECT_FALSE(window->imgContact->pixmap().isNull());
    window->cToolbar1_ButtonClick(frmCallDetails::btnNext);
    EXPECT_EQ(window->lblContactInf->text(), u"Bob"_s);
    EXPECT_TRUE(window->imgContact->pixmap().isNull());
}

TEST_F(frmCallDetailsTest, TheContactBalloonShowsOncePerEntryIntoTheName)
{
    ASSERT_EQ(AddContactRecord(contact(u"Ann Lee"_s, u"555-1"_s, u"1"_s, u"2"_s, u"3"_s, u"gate"_s)), 1);
    auto window = open(1);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Hovering over the contact name shows a balloon at txtBallon, with the name as its title and
    // ContactInfo as its text.
    window->lblContactInf_MouseMove();
    ASSERT_NE(BalloonTip::current(), nullptr);
    EXPECT_EQ(BalloonTip::current()->anchor(), window->txtBallon);
    EXPECT_EQ(BalloonTip::current()->title(), u"Ann Lee"_s);
    EXPECT_EQ(BalloonTip::current()->text(), window->ContactInfo());
    // Once hidden, the balloon stays hidden on later hovers over the name until the mouse moves
    // over the form, which starts a new entry.
    BalloonTip::hideFor(window->txtBallon);
    window->lblContactInf_MouseMove();
    EXPECT_EQ(BalloonTip::current(), nullptr);
    window->Form_MouseMove();
    window->lblContactInf_MouseMove();
    EXPECT_NE(BalloonTip::current(), nullptr);
}

TEST_F(frmCallDetailsTest, RightToLeftPutsTheCaptionsRightOfTheValues)
{
    // The numbered translation is loaded with right-to-left on, so the window lays itself out
    // mirrored.
    loadNumberedTranslation(true);
    auto window = open(1);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(window->layoutDirection(), Qt::RightToLeft);
    // The captions column lies right of the details panel and the picture lies left of it.
    EXPECT_GT(window->tabTitels->x(), window->tabDetails->geometry().right());
    EXPECT_LT(window->tabContactPic->geometry().right(), window->tabDetails->x());
    // Values are drawn at their panel's right edge, names and dates too,
    // which read left to right.
    for (QLabel* label : {window->lblFromInf, window->lblReceiveInf}) {
        // The top-left pixel is taken as the background; the leftmost and rightmost columns of any
        // other colour bound the drawn text.
        const QImage drawn = label->grab().toImage();
        const QRgb paper = drawn.pixel(0, 0);
        int left = drawn.width();
        int right = -1;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                if (drawn.pixel(x, y) != paper) {
                    left = qMin(left, x);
                    right = qMax(right, x);
                }
        ASSERT_GE(right, 0) << label->objectName().toStdString();
        // Text that starts past a third of the width and ends within 6 pixels of the right edge is
        // right-aligned, even though names and dates read left to right.
        EXPECT_GT(left, drawn.width() / 3) << label->objectName().toStdString();
        EXPECT_GT(right, drawn.width() - 6) << label->objectName().toStdString();
    }
}

TEST_F(frmCallDetailsTest, TheBalloonTextHasTheModesAndTheNotesWhenThereAreAny)
{
    EXPECT_EQ(frmCallDetails::ContactInfoText(contact(u"A"_s, u"1"_s, u"2"_s, u"3"_s, u"1"_s)),
        u"#407: #674\r\n#408: #6\r\n#491: #1"_s);
    EXPECT_EQ(
        frmCallDetails::ContactInfoText(contact(u"A"_s, u"1"_s, u" 4 "_s, u"2"_s, u"9"_s, u" the vet "_s)),
        u"#407: #6\r\n#408: #675\r\n\r\n\r\n#511:\r\nthe vet"_s);
    // A record with nothing set: no modes, no notes (NULs are none).
    EXPECT_EQ(frmCallDetails::ContactInfoText(ContactRecord()), u"\r\n"_s.repeated(2));
}

TEST_F(frmCallDetailsTest, AReloadWhileOpenKeepsTheNoteWithTheCallShown)
{
    auto window = open(1); // Ann
    // The end of a call reloads the list: another order, row 1 selected.
    grid.SortCriteria().Clear();
    grid.SortCriteria().Add(CallColumn::CallerNumber, GridSort::Descending, grid.ColumnSortType(12));
    fill();
    grid.Sort();
    grid.SetSelectedRow(1);
    ASSERT_EQ(grid.CellText(1, CallColumn::CallerName), u"Cy"_s);
    ASSERT_EQ(grid.CellText(3, CallColumn::CallerName), u"Ann"_s);
    // The note is typed after the reload, when grid row 1 shows Cy's call.
    window->txtNote->setPlainText(u"for Ann"_s);
    window->close();
    window.reset();

    // The note goes to record 1, Ann's call, which was shown when the window opened, and also to
    // grid row 3, where Ann's call now sits; Cy's record 3 and grid row 1 get nothing.
    EXPECT_EQ(storedNote(1), u"for Ann"_s);
    EXPECT_EQ(storedNote(3), QString());
    EXPECT_TRUE(grid.CellText(1, CallColumn::Note).isEmpty());
    EXPECT_EQ(grid.CellText(3, CallColumn::Note), u"for Ann"_s);
}

TEST_F(frmCallDetailsTest, ACallThatCannotBeReadGetsNothingWritten)
{
    // A call deleted while shown: another call moved to its number.
    auto window = open(1);
    // The day file now holds only Bob's call, as record 1, while the window still shows Ann's
    // call.
    writeDay(kDay, {storedCall(u"Bob"_s, u"555-2"_s, u"10:02:00"_s)});
    const QByteArray moved = dayBytes(kDay);
    window->txtNote->setPlainText(u"for Ann"_s);
    window->cToolbar1_ButtonClick(frmCallDetails::btnNext);
    // The file stays byte for byte the same, so Ann's note is not written over Bob's record.
    EXPECT_EQ(dayBytes(kDay), moved);

    // The day file gone: it is not made again.
    QFile::remove(DataPaths::native(DataPaths::dayFile(kDay)));
    window->txtNote->setPlainText(u"for Bob"_s);
    window->close();
    // Closing does not make the removed day file again.
    EXPECT_FALSE(QFile::exists(DataPaths::native(DataPaths::dayFile(kDay))));
}

// A note written on a full disk: the window says why and the day file
// stays byte for byte.
TEST_F(frmCallDetailsTest, ANoteWrittenOnAFullDiskKeepsTheDayFileAndSaysWhy)
{
    const QString day = QDir::cleanPath(DataPaths::native(kDay));
    const QByteArray before = dayBytes(kDay);
    // The day folder moves onto a small disk of its own, its file with it.
    ASSERT_TRUE(QDir(day).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(day));
    // The day file is copied back onto a disk of 256 KiB, so the window's writes land there.
    FullDisk disk(day, 256 * 1024);
    REQUIRE_FULL_DISK(disk);
    QFile file(DataPaths::native(DataPaths::dayFile(kDay)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(before), before.size());
    file.close();
    ScriptedDialogs& dialogs = services.dialogs;
    auto window = open(2);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // The disk is filled only after the window has shown, so loading the call works and only the
    // writes fail.
    ASSERT_TRUE(disk.fill());
    // The note of a call only looked at holds nothing typed: said, not kept.
    EXPECT_TRUE(window->SaveNote());
    ASSERT_EQ(dialogs.messageRequests.size(), 1);
    EXPECT_TRUE(dialogs.messageRequests.constFirst().text.contains(u"No space left on device"_s))
        << dialogs.messageRequests.constFirst().text.toStdString();

    window->txtNote->setPlainText(u"call back"_s);
    // With typed text, the failed save returns false.
    EXPECT_FALSE(window->SaveNote());
    ASSERT_EQ(dialogs.messageRequests.size(), 2);
    EXPECT_EQ(dayBytes(kDay), before);

    // Neither closing nor Next throws the typed note away.
    window->close();
    QTest::keyClick(window.get(), Qt::Key_Escape);
    window->cToolbar1_ButtonClick(frmCallDetails::btnNext);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->txtNote->toPlainText(), u"call back");
    EXPECT_EQ(grid.SelectedRow(), 2);
    // Close, Escape and Next each add one message, so 2 + 3 = 5, and the window stays on row 2
    // with its text.
    EXPECT_EQ(dialogs.messageRequests.size(), 5);
    EXPECT_EQ(dayBytes(kDay), before);

    // Once there is room, the close writes it and the window goes.
    disk.free();
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(storedNote(2), u"call back");
    // The close that succeeds adds no message.
    EXPECT_EQ(dialogs.messageRequests.size(), 5);
    window.reset();
}

TEST_F(frmCallDetailsTest, AnEmptyGridClosesTheWindowBeforeItShows)
{
    grid.Clear();
    frmCallDetails window(state, windows);
    window.SetGrid(&grid);
    // exec returns Rejected by itself, without the user closing anything, so the window shuts
    // before it shows.
    EXPECT_EQ(window.exec(), QDialog::Rejected);
}

TEST_F(frmCallDetailsTest, Screenshot)
{
    ASSERT_EQ(LoadTranslation(QStringLiteral(RINGVALE_SOURCE_DIR "/data/Trans/English.txt")), 0);
    ASSERT_EQ(AddContactRecord(contact(u"Bob Stone"_s, u"555-2"_s, u"1"_s, u"2"_s, u"1"_s, u"Plumber"_s)), 1);
    fill();
    // Row 2 is Bob's unread call and has a matching contact, so the picture shows the contact
    // panel and the bold labels.
    grid.SetSelectedRow(2);
    frmCallDetails window(state, windows);
    window.SetGrid(&grid);
    window.txtNote->setPlainText(u"Wants the quote by Friday."_s);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(WidgetShots::save(&window, u"call-details.png"_s));
}
