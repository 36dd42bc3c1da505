/*
 * Drives the contact editor frmContact through real key, mouse and focus events, and checks what a
 * user would see. It covers the byte limits of the text boxes and the balloon they raise, which
 * controls the option buttons and check boxes enable, and the tab pages and their pictures. It
 * also covers the caption, Enter and Escape, the Tab order through the picture links, closing,
 * right-to-left layout and screenshots. Every test takes the editor from the fixture's load();
 * most go through shown() so that focus and key events reach an exposed window. Results are read
 * back from the widgets, from BalloonTip::current(), and from the fixture's messages() and
 * stored().
 */
#include "tests/desktop/contacts/ContactEditorFixture.h"

#include "common/FixedRecord.h"
#include "desktop/contacts/mdlContactList.h"
#include "desktop/foundation/DesktopState.h"
#include "desktop/foundation/ImageList2.h"
#include "desktop/foundation/KeyedTabWidget.h"
#include "desktop/foundation/SoundFileBar.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/widgets/LayoutChecks.h"
#include "tests/support/widgets/TestTranslation.h"
#include "tests/support/widgets/WidgetShots.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabBar>

using namespace Qt::StringLiterals;

namespace {

// Helpers shared by the window tests, on top of the editor fixture's load(), messages(), stored()
// and scripted dialogs.
class frmContactWindowTest : public ContactEditorFixture {
protected:
    frmContact& shown()
    {
        // EXPECT rather than ASSERT on exposure, so a slow window system still returns the form
        // and the test's own checks report what went wrong.
        frmContact& f = load();
        f.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&f));
        return f;
    }
    static QString typed(QWidget* box)
    {
        // Only line boxes and plain-text boxes are passed in; for any other widget the second cast
        // would give null.
        if (auto* line = qobject_cast<QLineEdit*>(box))
            return line->text();
        return qobject_cast<QPlainTextEdit*>(box)->toPlainText();
    }
    // Keys for any character, as a keyboard layout delivers them.
    static void type(QWidget* box, const QString& text)
    {
        for (const QChar c : text) {
            // Key_unknown with the character as the event text, because characters such as é have
            // no Qt key code. Splitting by QChar would send a character outside the basic plane as
            // two halves, which is why the emoji test sends its character whole.
            QTest::sendKeyEvent(QTest::Press, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    static std::string focusName()
    {
        const QWidget* focus = QApplication::focusWidget();
        // Used only in failure messages; "nothing" when no widget in the application holds the
        // focus.
        return focus ? LayoutChecks::nameOf(focus).toStdString() : "nothing";
    }
    static bool greyed(const QWidget* box)
    {
        // A box counts as greyed when its Base colour equals the application's Button colour, the
        // look the tests expect of a box that is switched off.
        return box->palette().color(QPalette::Base) == QApplication::palette().color(QPalette::Button);
    }
};

TEST_F(frmContactWindowTest, TypingStopsAtTheLimitWithABalloon)
{
    // One box per case: its object name, the tab page it sits on, its limit in bytes and the
    // balloon text expected when the limit is hit.
    struct Case {
        const char* box;
        const char* tab;
        int limit;
        QString balloon;
    };
    const Case cases[] = {
        {"txtContactName", "General", 32, u"#851"_s},
        {"txtCallerName", "General", 40, u"#852"_s},
        {"txtCallerNumber", "General", 40, u"#853"_s},
        {"TabNotes", "Notes", 1024, u"#857"_s},
    };
    frmContact& f = shown();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        // The box's page must be in front, or the box cannot take the focus and the keys go
        // nowhere.
        f.TabControl1->SelectTab(QString::fromLatin1(c.tab));
        auto* box = f.findChild<QWidget*>(QString::fromLatin1(c.box));
        box->setFocus();
        // Two-byte characters count twice.
        type(box, QString(c.limit / 2 - 1, u'é'));
        // Worked for the name box, limit 32: 15 é are 30 bytes, and "ab" brings it to exactly 32,
        // so no balloon yet. For the notes, 511 é plus "ab" gives 1024.
        QTest::keyClicks(box, u"ab"_s);
        EXPECT_EQ(typed(box).toUtf8().size(), c.limit);
        EXPECT_EQ(BalloonTip::current(), nullptr);
        // One byte over the limit: the X is refused, and it is this refusal that raises the
        // balloon.
        QTest::keyClick(box, Qt::Key_X);
        // Return is text only in the notes; in a line box it answers the window.
        if (qobject_cast<QPlainTextEdit*>(box))
            QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(typed(box).toUtf8().size(), c.limit) << "nothing more goes in";
        BalloonTip* balloon = BalloonTip::current();
        ASSERT_NE(balloon, nullptr);
        EXPECT_EQ(balloon->anchor(), box);
        EXPECT_EQ(balloon->title(), u"#15");
        EXPECT_EQ(balloon->text(), c.balloon);
        // Backspace frees one byte, so the typed text ends in "a" again and a single B fits, even
        // with the balloon up.
        QTest::keyClick(box, Qt::Key_Backspace);
        EXPECT_TRUE(typed(box).endsWith(u'a'));
        QTest::keyClick(box, Qt::Key_B);
        EXPECT_TRUE(typed(box).endsWith(u"ab"));
    }
}

// With the shipped English, the balloon names the limit in the unit the box
// counts: a box full of emoji (four bytes each) took a quarter as many
// characters as the limit's number.
TEST_F(frmContactWindowTest, TheLimitBalloonNamesTheLimitInBytes)
{
    // LoadTranslation returns 0 on success; the balloon's wording is checked against the shipped
    // texts.
    ASSERT_EQ(LoadTranslation(QStringLiteral(RINGVALE_SOURCE_DIR "/data/Trans/English.txt")), 0);
    // One character outside the basic plane: two UTF-16 units, but four bytes in UTF-8.
    const QString emoji = u"\U0001F600"_s;
    const struct {
        const char* box;
        const char* tab;
    } boxes[] = {{"txtContactName", "General"}, {"txtCallerName", "General"}, {"txtCallerNumber", "General"},
        {"TabNotes", "Notes"}};
    frmContact& f = shown();
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.box);
        f.TabControl1->SelectTab(QString::fromLatin1(b.tab));
        auto* box = f.findChild<QWidget*>(QString::fromLatin1(b.box));
        box->setFocus();
        int emojiTaken = 0;
        // Types emoji until the balloon appears. The 2000 cap ends the loop should no balloon ever
        // show, and the ASSERT below then fails.
        while (BalloonTip::current() == nullptr && emojiTaken < 2000) {
            QTest::sendKeyEvent(QTest::Press, box, Qt::Key_unknown, emoji, Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, box, Qt::Key_unknown, emoji, Qt::NoModifier);
            // Only emoji taken before the balloon count; the one that raised it was refused.
            if (BalloonTip::current() == nullptr)
                ++emojiTaken;
        }
        ASSERT_NE(BalloonTip::current(), nullptr);
        ASSERT_EQ(typed(box), emoji.repeated(emojiTaken));
        const QString text = BalloonTip::current()->text();
        // For example, 8 emoji taken by a 32-byte box must be reported as "at most 32 bytes",
        // never as a number of characters.
        EXPECT_TRUE(text.contains(u"at most %1 bytes"_s.arg(4 * emojiTaken))) << text.toStdString();
        EXPECT_FALSE(text.contains(u"characters"_s)) << text.toStdString();
        // Closed so the next box's loop starts with no balloon, since the loop stops as soon as
        // one exists.
        BalloonTip::current()->close();
    }
}

TEST_F(frmContactWindowTest, AtTheLimitTabMovesOnAndTypingGoesOnThere)
{
    frmContact& f = shown();
    // Focus requests only take effect in the active window, so it is activated before waiting up
    // to 5 s for the focus.
    f.activateWindow();
    f.txtContactName->setFocus();
    ASSERT_TRUE(waitUntil([&] { return f.txtContactName->hasFocus(); }, 5000));
    // A 40-character name into a 32-character box: the rest is refused.
    QTest::keyClicks(f.txtContactName, QString(40, u'n'));
    EXPECT_EQ(f.txtContactName->text(), QString(32, u'n'));
    ASSERT_NE(BalloonTip::current(), nullptr);
    // The focus key is not text: it is not refused at the limit.
    QTest::keyClick(f.txtContactName, Qt::Key_Tab);
    EXPECT_TRUE(f.txtCallerName->hasFocus()) << "Tab goes to the next box at the limit";
    EXPECT_EQ(BalloonTip::current(), nullptr) << "the balloon goes with the focus";
    QTest::keyClicks(f.txtCallerName, u"Ann Lee"_s);
    EXPECT_EQ(f.txtCallerName->text(), u"Ann Lee"_s);
    QTest::keyClick(f.txtCallerName, Qt::Key_Backtab);
    EXPECT_TRUE(f.txtContactName->hasFocus());
    // Shortcuts still work at the limit; a paste would lengthen the text.
    QTest::keyClick(f.txtContactName, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(f.txtContactName->selectedText(), QString(32, u'n'));
    // End collapses the Ctrl+A selection, so the paste would add to the name rather than replace
    // it.
    QTest::keyClick(f.txtContactName, Qt::Key_End);
    QApplication::clipboard()->setText(u"xyz"_s);
    QTest::keyClick(f.txtContactName, Qt::Key_V, Qt::ControlModifier);
    // In a line box a paste that would pass the limit is refused on the spot, unlike in the notes
    // below.
    EXPECT_EQ(f.txtContactName->text(), QString(32, u'n'));
}

TEST_F(frmContactWindowTest, EnterInTheNotesCountsCrLf)
{
    frmContact& f = shown();
    f.TabControl1->SelectTab(u"Notes"_s);
    f.TabNotes->setFocus();
    // 1022 characters, each one byte.
    f.TabNotes->setPlainText(QString(1022, u'n'));
    f.TabNotes->moveCursor(QTextCursor::End);
    // Return adds one character, stored as CR LF: 1022 + 2 = 1024 bytes, exactly the limit.
    QTest::keyClick(f.TabNotes, Qt::Key_Return);
    EXPECT_EQ(f.TabNotes->toPlainText().size(), 1023) << "one more line break: 1024 bytes stored";
    // A second Return would make 1026 bytes and N 1025, so both are refused and the count stays at
    // 1023 characters.
    QTest::keyClick(f.TabNotes, Qt::Key_Return);
    QTest::keyClick(f.TabNotes, Qt::Key_N);
    EXPECT_EQ(f.TabNotes->toPlainText().size(), 1023) << "nothing more goes in";
    // A paste is the OK check's to refuse.
    f.TabNotes->setPlainText(QString(1023, u'n'));
    f.TabNotes->moveCursor(QTextCursor::End);
    // The box takes a pasted line break even at 1023 characters, giving 1024 characters but 1025
    // bytes once stored.
    QApplication::clipboard()->setText(u"\n"_s);
    QTest::keyClick(f.TabNotes, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(f.TabNotes->toPlainText().size(), 1024) << "1025 bytes stored";
    // Name and number are filled so that the notes' length is the only check OK can fail.
    f.txtContactName->setText(u"Carl"_s);
    f.txtCallerNumber->setText(u"300"_s);
    // Marks the window as adding a contact before OK is run directly.
    f.NewOrEdit = u"NEW"_s;
    f.cmdOK_Click();
    // OK reports exactly one message, the notes' limit text, and the too-long notes are not saved.
    EXPECT_EQ(messages(), QStringList{u"#857"_s});
}

TEST_F(frmContactWindowTest, TypingOverASelectionIsJudgedOnTheTextItLeaves)
{
    struct Case {
        const char* name;
        const char* box;
        QString text;
        // With length 0 no text is selected; the cursor simply stands at from.
        int from, length; // the selection; length 0: the cursor at from
        QString typed; // "\n": Return
        QString result;
        bool balloon;
    };
    // A name box and a notes box filled exactly to their limits, one byte per character.
    const QString full = QString(32, u'n');
    const QString note = QString(1024, u'n');
    const Case cases[] = {
        {"a full name typed over", "txtContactName", full, 0, 32, u"Ann"_s, u"Ann"_s, false},
        {"a full number's last digit", "txtCallerNumber", QString(40, u'5'), 39, 1, u"7"_s,
            QString(39, u'5') + u'7', false},
        {"one byte over a two-byte one", "txtContactName", full, 31, 1, u"é"_s, full, true},
        {"two bytes over two-byte one", "txtContactName", QString(30, u'n') + u"é"_s, 30, 1, u"ab"_s,
            QString(30, u'n') + u"ab"_s, false},
        {"a two-byte one at one byte short", "txtContactName", QString(31, u'n'), 31, 0, u"é"_s,
            QString(31, u'n'), true},
        {"a full note typed over by a line break", "TabNotes", note, 0, 1024, u"\n"_s, u"\n"_s, false},
        {"a line break at one byte short", "TabNotes", QString(1023, u'n'), 1023, 0, u"\n"_s,
            QString(1023, u'n'), true},
        {"over a line break, CR LF stored", "TabNotes", QString(1022, u'n') + u'\n', 1022, 1, u"x"_s,
            QString(1022, u'n') + u'x', false},
    };
    frmContact& f = shown();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A balloon left by the previous case is closed, so each case's balloon check sees only
        // its own typing.
        if (BalloonTip* balloon = BalloonTip::current())
            balloon->close();
        // The notes live on their own page; every other box in the cases is on General.
        f.TabControl1->SelectTab(QString::fromLatin1(c.box) == u"TabNotes" ? u"Notes"_s : u"General"_s);
        auto* box = f.findChild<QWidget*>(QString::fromLatin1(c.box));
        box->setFocus();
        if (auto* line = qobject_cast<QLineEdit*>(box)) {
            line->setText(c.text);
            // QLineEdit::setSelection puts the anchor at from and the cursor length characters on.
            line->setSelection(c.from, c.length);
        } else {
            auto* lines = qobject_cast<QPlainTextEdit*>(box);
            lines->setPlainText(c.text);
            QTextCursor cursor = lines->textCursor();
            cursor.setPosition(c.from);
            // Anchor at from, then the position moved with KeepAnchor to from + length, selecting
            // the range the way a user's shift-drag would.
            cursor.setPosition(c.from + c.length, QTextCursor::KeepAnchor);
            lines->setTextCursor(cursor);
        }
        // A line break is sent as the Return key, the way a user enters it, not as a text
        // character.
        if (c.typed == u"\n")
            QTest::keyClick(box, Qt::Key_Return);
        else
            type(box, c.typed);
        EXPECT_EQ(typed(box), c.result);
        // Worked for "one byte over a two-byte one": 31 n plus é would be 33 bytes, so the é is
        // refused, the selected n stays and a balloon shows.
        EXPECT_EQ(BalloonTip::current() != nullptr, c.balloon);
    }
}

TEST_F(frmContactWindowTest, NewAndEditPutTheCursorInTheContactName)
{
    frmContact& f = load();
    // A new contact whose number is "300", with no name.
    PrepareNewContact(f, QString(), u"300"_s, QString());
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    // Within 2 s of activation the focus must be in the name box; the message names whoever holds
    // it otherwise.
    ASSERT_TRUE(waitUntil([&] { return f.txtContactName->hasFocus(); }, 2000)) << "focus on " << focusName();
    // What a person types first, a space included, lands in the name.
    QTest::keyClicks(QApplication::focusWidget(), u"Ann Lee"_s);
    EXPECT_EQ(f.txtContactName->text(), u"Ann Lee");
    // The space in "Ann Lee" went into the name, not to the emergency check box, which a space
    // would have ticked.
    EXPECT_FALSE(f.chkMrakAsErgancy->isChecked());
    // Left elsewhere, on the emergency mark.
    f.chkMrakAsErgancy->setFocus();
    ASSERT_TRUE(f.chkMrakAsErgancy->hasFocus());
    // Saving hides the window; exactly one record is stored.
    f.cmdOK_Click();
    ASSERT_FALSE(f.isVisible());
    ASSERT_EQ(stored().size(), 1);

    // Another window between, so the editor is activated anew.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    // Loads the stored "Ann Lee" into the same editor for editing.
    ASSERT_TRUE(PrepareContactEdit(f, dialogs, u"Ann Lee"_s, 1));
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    ASSERT_TRUE(waitUntil([&] { return f.txtContactName->hasFocus(); }, 2000)) << "focus on " << focusName();
    // The stored name comes selected, as a dialog's first box does.
    EXPECT_EQ(f.txtContactName->selectedText(), u"Ann Lee");
    // Typing replaces the selected name, and the space again does not tick the emergency box left
    // focused before.
    QTest::keyClicks(QApplication::focusWidget(), u"Bo "_s);
    EXPECT_EQ(f.txtContactName->text(), u"Bo ");
    EXPECT_FALSE(f.chkMrakAsErgancy->isChecked());
}

TEST_F(frmContactWindowTest, EventControlsFollowModeAndBoxes)
{
    frmContact& f = shown();
    // The option to pick, the states of the view, play and say boxes, then which controls must be
    // enabled.
    struct Case {
        const char* option;
        Qt::CheckState view, play, say;
        bool events, style, sound, speech;
    };
    const Case cases[] = {
        {"ptnEventsAsDefault", Qt::Checked, Qt::Checked, Qt::Checked, false, false, false, false},
        {"ptnNothingEvents", Qt::Checked, Qt::Checked, Qt::Checked, false, false, false, false},
        {"ptnSpecificEvents", Qt::Unchecked, Qt::Unchecked, Qt::Unchecked, true, false, false, false},
        {"ptnSpecificEvents", Qt::Checked, Qt::Unchecked, Qt::Unchecked, true, true, false, false},
        {"ptnSpecificEvents", Qt::Unchecked, Qt::Checked, Qt::Unchecked, true, false, true, false},
        {"ptnSpecificEvents", Qt::Unchecked, Qt::Unchecked, Qt::Checked, true, false, false, true},
        // Grey counts as clear.
        {"ptnSpecificEvents", Qt::PartiallyChecked, Qt::PartiallyChecked, Qt::PartiallyChecked, true, false,
            false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + std::to_string(c.view) + std::to_string(c.play)
            + std::to_string(c.say));
        // Every case starts from the default option, so picking a different one is a real change
        // and the window's rule runs after the boxes have been set.
        f.ptnEventsAsDefault->setChecked(true);
        f.chkViewCD->setCheckState(c.view);
        f.chkPlayIn->setCheckState(c.play);
        f.chkSayInCall->setCheckState(c.say);
        f.findChild<QRadioButton*>(QString::fromLatin1(c.option))->setChecked(true);
        // The three check boxes follow the option alone: enabled only under specific events,
        // whatever their states.
        for (QWidget* control : {static_cast<QWidget*>(f.chkViewCD), static_cast<QWidget*>(f.chkPlayIn),
                 static_cast<QWidget*>(f.chkSayInCall)})
            EXPECT_EQ(control->isEnabled(), c.events) << control->objectName().toStdString();
        EXPECT_EQ(f.cmbCallDisplayStyle->isEnabled(), c.style);
        EXPECT_EQ(f.CmbPlayWhen->isEnabled(), c.sound);
        EXPECT_EQ(f.txtTTS->isEnabled(), c.speech);
        // The speech box must look grey exactly when it is disabled.
        EXPECT_EQ(greyed(f.txtTTS), !c.speech);
    }
    // The bar's buttons follow the play rule only.
    f.ptnSpecificEvents->setChecked(true);
    f.chkPlayIn->setCheckState(Qt::Checked);
    EXPECT_TRUE(f.soundBar()->button(0)->isEnabled());
    // Leaving the specific option turns off the play combo, but the sound bar keeps its last
    // state.
    f.ptnNothingEvents->setChecked(true);
    EXPECT_FALSE(f.CmbPlayWhen->isEnabled());
    EXPECT_TRUE(f.soundBar()->button(4)->isEnabled()) << "until the play rule runs again";
    // Clearing the play box runs the play rule, which now turns off buttons 0, 1, 3 and 4.
    f.chkPlayIn->setCheckState(Qt::Unchecked);
    for (int i : {0, 1, 3, 4})
        EXPECT_FALSE(f.soundBar()->button(i)->isEnabled()) << i;
}

TEST_F(frmContactWindowTest, ActionControlsFollowModeAndBoxes)
{
    frmContact& f = shown();
    struct Case {
        const char* option;
        Qt::CheckState mail, app;
        bool actions, mailTo, appTo;
    };
    const Case cases[] = {
        {"ptnActionAsDefault", Qt::Checked, Qt::Checked, false, false, false},
        {"ptnNothingActions", Qt::Checked, Qt::Checked, false, false, false},
        {"ptnSpecificActions", Qt::Unchecked, Qt::Unchecked, true, false, false},
        {"ptnSpecificActions", Qt::Checked, Qt::Unchecked, true, true, false},
        {"ptnSpecificActions", Qt::Unchecked, Qt::Checked, true, false, true},
        {"ptnSpecificActions", Qt::PartiallyChecked, Qt::PartiallyChecked, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + std::to_string(c.mail) + std::to_string(c.app));
        // As in the events test: starting from the default makes picking the case's option a real
        // change.
        f.ptnActionAsDefault->setChecked(true);
        f.chkSendToMail->setCheckState(c.mail);
        f.chkApp->setCheckState(c.app);
        f.findChild<QRadioButton*>(QString::fromLatin1(c.option))->setChecked(true);
        // Both action boxes follow the option; the mail and program fields follow their own box as
        // well.
        EXPECT_EQ(f.chkSendToMail->isEnabled(), c.actions);
        EXPECT_EQ(f.chkApp->isEnabled(), c.actions);
        EXPECT_EQ(f.lblMailTo->isEnabled(), c.mailTo);
        EXPECT_EQ(f.txtMailTo->isEnabled(), c.mailTo);
        EXPECT_EQ(greyed(f.txtMailTo), !c.mailTo);
        EXPECT_EQ(f.lblAppPath->isEnabled(), c.appTo);
        EXPECT_EQ(f.txtAppTo->isEnabled(), c.appTo);
        EXPECT_EQ(greyed(f.txtAppTo), !c.appTo);
    }
}

TEST_F(frmContactWindowTest, LoadedEditorIsResetWithEverythingOwnDisabled)
{
    frmContact& f = load();
    // Only loaded, never shown: the checks below are of the state the editor starts in.
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.windowTitle(), u"#404") << "what the window is, in the user's language";
    EXPECT_TRUE(f.ptnEventsAsDefault->isChecked());
    EXPECT_TRUE(f.ptnActionAsDefault->isChecked());
    // Event and action controls alike start off, as the default options require.
    for (QWidget* control : std::initializer_list<QWidget*>{f.chkViewCD, f.cmbCallDisplayStyle, f.chkPlayIn,
             f.CmbPlayWhen, f.chkSayInCall, f.txtTTS, f.chkSendToMail, f.txtMailTo, f.chkApp, f.txtAppTo})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    // Both the bar's action and the widget the bar shows for it are checked, since either could be
    // left enabled.
    for (int i : {0, 1, 3, 4}) {
        EXPECT_FALSE(f.soundBar()->button(i)->isEnabled()) << i;
        EXPECT_FALSE(f.soundBar()->widgetForAction(f.soundBar()->button(i))->isEnabled()) << i;
    }
    EXPECT_EQ(f.CmbPlayWhen->count(), 2);
    EXPECT_EQ(f.cmbCallDisplayStyle->itemText(0), u"#281");
    EXPECT_EQ(f.cmbCallDisplayStyle->itemText(1), u"#282");
    EXPECT_EQ(f.TabControl1->tabBar()->tabText(3), u"#511");
    EXPECT_EQ(f.chkBlock->text(), u"Block calls from this contact (Hang Up)");
    EXPECT_EQ(f.soundBar()->button(3)->toolTip(), u"#210");
}

TEST_F(frmContactWindowTest, TabsShowTheirPageByClickAndByCode)
{
    frmContact& f = shown();
    const QList<QWidget*> pages{f.TabGeneral, f.TabEvents, f.TabActions, f.TabNotes};
    // Appends each visible page's 1-based number as a decimal digit: one visible page gives its
    // own number, two would give, say, 12, and none gives 0.
    const auto visiblePage = [&] {
        int visible = 0;
        for (int i = 0; i < pages.size(); ++i)
            visible = pages[i]->isVisible() ? visible * 10 + i + 1 : visible;
        return visible;
    };
    EXPECT_EQ(visiblePage(), 1);
    // Each at its first click is there whole, not only visible.
    for (int tab = 1; tab <= 4; ++tab) {
        QTabBar* bar = f.TabControl1->tabBar();
        // Clicked at the centre of each tab's rectangle, as a user would.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab - 1).center());
        EXPECT_EQ(visiblePage(), tab);
        // LayoutChecks lists the parts of the page that are not shown; an empty list means the
        // page is there whole.
        EXPECT_EQ(LayoutChecks::unshownPage(f.TabControl1, pages[tab - 1]), QStringList());
    }
    f.TabControl1->SelectTab(u"Events"_s);
    EXPECT_EQ(visiblePage(), 2);
    // A selection by code of the tab in front still raises TabClick.
    f.TabEvents->hide();
    f.TabControl1->SelectTab(u"Events"_s);
    EXPECT_EQ(visiblePage(), 2);
}

TEST_F(frmContactWindowTest, TabsCarryThePicturesOfTheSharedList)
{
    frmContact& f = shown();
    QTabBar* bar = f.TabControl1->tabBar();
    ASSERT_EQ(bar->count(), 4);
    EXPECT_TRUE(bar->tabIcon(0).isNull()) << "General has none";
    // The expected positions in the shared image list of the pictures for tabs 1 to 3.
    const int positions[] = {10, 18, 3};
    for (int tab = 1; tab <= 3; ++tab) {
        SCOPED_TRACE(tab);
        EXPECT_FALSE(bar->tabIcon(tab).isNull());
        EXPECT_EQ(bar->tabIcon(tab).name(), ImageList2Name(positions[tab - 1]));
    }
}

TEST_F(frmContactWindowTest, CaptionFollowsTheName)
{
    frmContact& f = shown();
    EXPECT_EQ(f.windowTitle(), u"#404");
    // The caption takes on the name with every key typed.
    QTest::keyClicks(f.txtContactName, u"Ann"_s);
    EXPECT_EQ(f.windowTitle(), u"Ann");
    // The hidden editor, reset for the next new contact, shows the same
    // caption as the first time.
    f.cmdCancel_Click();
    EXPECT_EQ(f.windowTitle(), u"#404");
    f.show();
    f.txtContactName->clear();
    EXPECT_EQ(f.windowTitle(), u"#404") << "a contact without a name yet";
}

TEST_F(frmContactWindowTest, EnterInABoxIsOkAndEscapeIsCancel)
{
    frmContact& f = load();
    PrepareNewContact(f, QString(), u"5550100"_s, QString());
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    EXPECT_EQ(f.cmdOK->text(), u"#11");
    EXPECT_EQ(f.cmdCancel->text(), u"#12");
    // Enter is OK with its checks: no name, no save.
    QTest::keyClick(f.txtCallerNumber, Qt::Key_Return);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(messages(), QStringList({u"#850"_s}));
    EXPECT_TRUE(stored().isEmpty());

    QTest::keyClicks(f.txtContactName, u"Ann"_s);
    QTest::keyClick(f.txtContactName, Qt::Key_Return);
    EXPECT_FALSE(f.isVisible()) << "Enter did not save the contact";
    ASSERT_EQ(stored().size(), 1);
    // Stored fields are blank-padded to their fixed width, so the blanks are trimmed before
    // comparing.
    EXPECT_EQ(FixedRecord::trimBlanks(stored()[0].ContactName), u"Ann"_s);
    EXPECT_EQ(FixedRecord::trimBlanks(stored()[0].CallerNumber), u"5550100"_s);

    PrepareNewContact(f, QString(), u"5550101"_s, QString());
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    QTest::keyClicks(f.txtContactName, u"Bob"_s);
    // Escape runs Cancel: the window hides, the typed name is cleared, and the earlier record is
    // the only one stored.
    QTest::keyClick(f.txtContactName, Qt::Key_Escape);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.txtContactName->text(), QString()) << "Escape is Cancel, which resets";
    EXPECT_EQ(stored().size(), 1);
}

// The picture's two links are in the Tab order after the caller's number,
// and Space or Enter there presses the link, not OK.
TEST_F(frmContactWindowTest, TabReachesThePictureLinksWhichSpaceAndEnterPress)
{
    // A small solid picture saved in the fixture's home folder for the scripted file dialog to
    // return.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString chosen = home() + u"/ann.bmp"_s;
    ASSERT_TRUE(image.save(chosen, "BMP"));
    frmContact& f = shown();
    f.activateWindow();
    f.txtCallerNumber->setFocus();
    ASSERT_TRUE(waitUntil([&] { return f.txtCallerNumber->hasFocus(); }, 5000)) << "focus on " << focusName();

    QTest::keyClick(f.txtCallerNumber, Qt::Key_Tab);
    ASSERT_TRUE(f.lblAddPic->hasFocus()) << "focus on " << focusName();
    EXPECT_TRUE(WidgetShots::save(&f, u"contact-add-picture-focused.png"_s));
    // The dialog's answer is queued before Space is pressed, since pressing the link asks for a
    // file at once.
    dialogs.fileAnswers << ScriptedDialogs::choose(chosen);
    QTest::keyClick(f.lblAddPic, Qt::Key_Space);
    EXPECT_EQ(dialogs.fileRequests.size(), 1);
    EXPECT_FALSE(f.Image1->pixmap().isNull()) << "the chosen picture shows";

    QTest::keyClick(f.lblAddPic, Qt::Key_Tab);
    ASSERT_TRUE(f.cmdRemove->hasFocus()) << "focus on " << focusName();
    // Enter on the Remove link clears the picture, but does not run OK: no message, and the window
    // stays.
    QTest::keyClick(f.cmdRemove, Qt::Key_Return);
    EXPECT_TRUE(f.Image1->pixmap().isNull()) << "Enter pressed Remove";
    EXPECT_TRUE(f.isVisible()) << "Enter on a link is not OK";
    EXPECT_TRUE(messages().isEmpty());

    // Tab goes on to the emergency box; Backtab twice then leads back through Remove to the add
    // link.
    QTest::keyClick(f.cmdRemove, Qt::Key_Tab);
    EXPECT_TRUE(f.chkMrakAsErgancy->hasFocus()) << "focus on " << focusName();
    QTest::keyClick(f.chkMrakAsErgancy, Qt::Key_Backtab);
    QTest::keyClick(f.cmdRemove, Qt::Key_Backtab);
    EXPECT_TRUE(f.lblAddPic->hasFocus()) << "focus on " << focusName();
}

TEST_F(frmContactWindowTest, ClosingHidesAndResetsUntilTheProgramExits)
{
    frmContact& f = shown();
    f.txtContactName->setText(u"Ann"_s);
    // Closing only hides the editor and resets it, clearing the name.
    f.close();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.txtContactName->text(), QString());
    // QPointer turns null when the form is deleted, which is how the wait below sees the deletion.
    QPointer<frmContact> alive(&f);
    form.release(); // the close below deletes it
    // With the program exiting, closing is expected to destroy the window rather than hide it.
    state.bExiting = true;
    alive->show();
    alive->close();
    EXPECT_TRUE(waitUntil([&] { return alive.isNull(); }));
    // Put back so the flag does not carry into the rest of the fixture.
    state.bExiting = false;
}

TEST_F(frmContactWindowTest, RightToLeftMirrorsTheWindowAndKeepsNumbersAndPathsInTheirOrder)
{
    // The right-to-left test translation is loaded before the form, so the form is built already
    // mirrored.
    loadTranslation(u"RTL"_s);
    frmContact& f = load();
    for (QWidget* mirrored : std::initializer_list<QWidget*>{f.lblSetContact, f.lblContactName,
             f.lblCallerName, f.lblCallerNumber, f.lblSetEvents, f.lblSetForward, f.lblMailTo, f.lblAppPath,
             f.lblAddPic, f.chkMrakAsErgancy, f.chkViewCD, f.chkPlayIn, f.chkSayInCall, f.chkSendToMail,
             f.chkApp, f.ptnEventsAsDefault, f.ptnNothingEvents, f.ptnSpecificEvents, f.ptnActionAsDefault,
             f.ptnNothingActions, f.ptnSpecificActions, f.txtContactName, f.TabNotes, f.cmbCallDisplayStyle,
             f.CmbPlayWhen, &f, f.chkBlock, f.TabControl1})
        EXPECT_EQ(mirrored->layoutDirection(), Qt::RightToLeft) << mirrored->objectName().toStdString();
    // Numbers, speech text, addresses, paths, the OK and Cancel buttons and the sound bar keep
    // left-to-right order.
    for (QWidget* kept : std::initializer_list<QWidget*>{f.txtCallerName, f.txtCallerNumber, f.txtTTS,
             f.txtMailTo, f.txtAppTo, f.cmdOK, f.cmdCancel, f.soundBar()})
        EXPECT_EQ(kept->layoutDirection(), Qt::LeftToRight) << kept->objectName().toStdString();
    EXPECT_TRUE(f.lblContactName->alignment() & Qt::AlignRight);
    EXPECT_TRUE(f.txtContactName->alignment() & Qt::AlignRight);

    // A right-to-left name shows how the mirrored name box lays it out in the screenshot.
    f.txtContactName->setText(u"דנה"_s);
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    EXPECT_TRUE(WidgetShots::save(&f, u"contact-general-rtl.png"_s));
}

TEST_F(frmContactWindowTest, Screenshots)
{
    // With the shipped English texts, as a user sees the window.
    ASSERT_EQ(LoadTranslation(QStringLiteral(RINGVALE_SOURCE_DIR "/data/Trans/English.txt")), 0);
    frmContact& f = shown();
    // Filled with sample data and the specific options, so every page shows its controls enabled
    // and in use.
    f.txtContactName->setText(u"Ann Lee"_s);
    f.txtCallerName->setText(u"ANN LEE"_s);
    f.txtCallerNumber->setText(u"5551234"_s);
    f.ptnSpecificEvents->setChecked(true);
    f.chkPlayIn->setChecked(true);
    f.chkSayInCall->setChecked(true);
    f.txtTTS->setPlainText(u"Ann is calling"_s);
    f.ptnSpecificActions->setChecked(true);
    f.chkSendToMail->setChecked(true);
    f.txtMailTo->setText(u"ann@example.com"_s);
    f.TabNotes->setPlainText(u"Calls on Sundays."_s);
    for (const char* page : {"General", "Events", "Actions", "Notes"}) {
        f.TabControl1->SelectTab(QString::fromLatin1(page));
        // Lets the newly selected page lay out and paint before it is captured; files are named by
        // the page, such as contact-events.png.
        QApplication::processEvents();
        EXPECT_TRUE(WidgetShots::save(&f, u"contact-%1.png"_s.arg(QString::fromLatin1(page).toLower())));
    }
}

} // namespace
