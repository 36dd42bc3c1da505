/*
 * Drives four digit-only boxes of the access, properties and events windows with keys, clipboard,
 * drops and mouse clicks, and checks what each box holds, what reaches the store and when the
 * only-digits balloon appears. SetUp writes each box's starting value and the settings the windows
 * read. show() then clears away the previous window and balloon, opens the row's window through
 * its member pointer and focuses the box. Each test loops over boxes() with one SCOPED_TRACE per
 * row, so a failure names the box it happened in.
 */
#include "tests/desktop/settings/PropertiesFixture.h"

#include "desktop/foundation/KeyedTabWidget.h"
#include "desktop/settings/frmAccess.h"
#include "desktop/settings/frmEvents.h"
#include "tests/desktop/settings/RecordedPopUp.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/widgets/ScreenClick.h"
#include "tests/support/widgets/WidgetShots.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Counts the presses a control receives.
struct PressCount : QObject {
    // The filter is installed at construction and removed when this object is destroyed, so the
    // count covers only presses made while it lives.
    explicit PressCount(QWidget* control) { control->installEventFilter(this); }
    // Returning false never consumes the event, so the control still handles the press; the count
    // only observes it.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            ++count;
        return false;
    }
    int count = 0;
};

// The number boxes of the settings windows, each in its window as a person
// finds it: shown, the box enabled and holding its stored value.
class NumberBoxesTest : public PropertiesFixture {
protected:
    // open builds the window through a member function of the fixture, and box picks the line edit
    // out of it with a cast to the concrete window type, so the two must name the same window
    // class.
    struct NumberBox {
        const char* name;
        QString group;
        QString value; // the setting the box edits
        QString stored; // what the store holds when the window opens
        QDialog* (NumberBoxesTest::*open)();
        QLineEdit* (*box)(QDialog*);
    };

    // Built once on first call and shared by every test. Two rows use openEvents and the same
    // settings group, so a single events window serves both close-after boxes.
    static const std::vector<NumberBox>& boxes()
    {
        static const std::vector<NumberBox> all = {
            {"access-port", u"RemoteAccess\\TabInternetAccess"_s, u"txtWWWPort"_s, u"8080"_s,
                &NumberBoxesTest::openAccess,
                [](QDialog* w) { return static_cast<frmAccess*>(w)->txtWWWPort; }},
            {"properties-count", u"Properties\\TabGeneral"_s, u"txtlNumOfItemsInLast"_s, u"30"_s,
                &NumberBoxesTest::openProperties,
                [](QDialog* w) { return static_cast<frmProperties*>(w)->txtlNumOfItemsInLast; }},
            {"events-pop-up-close", u"Events\\Advanced"_s, u"txtCLosePersonalAfter"_s, u"5"_s,
                &NumberBoxesTest::openEvents,
                [](QDialog* w) { return static_cast<frmEvents*>(w)->txtCLosePersonalAfter; }},
            {"events-balloon-close", u"Events\\Advanced"_s, u"txtCLoseBallonAfter"_s, u"7"_s,
                &NumberBoxesTest::openEvents,
                [](QDialog* w) { return static_cast<frmEvents*>(w)->txtCLoseBallonAfter; }},
        };
        return all;
    }

    // The base SetUp runs first because it fills state.services, which popUp is added to here.
    void SetUp() override
    {
        PropertiesFixture::SetUp();
        state.services.popUp = &popUp;
        // The two check-box settings are stored as on before any window reads the store; show()
        // expects every box to be enabled when its window opens.
        store(u"RemoteAccess\\TabInternetAccess"_s, u"chkAllowWWWRemoteAccess"_s, u"1"_s);
        store(u"Events\\Advanced"_s, u"chkClosePersonalAfrter"_s, u"1"_s);
        // The colour boxes below the close-after boxes take clicks.
        store(u"Events\\Advanced"_s, u"Style"_s, u"Personal"_s);
        // Each row's starting value is written here, and show() checks that the box displays
        // exactly this text.
        for (const NumberBox& row : boxes())
            store(row.group, row.value, row.stored);
        // Clears the clipboard so that text copied in an earlier test cannot reach a paste in this
        // one.
        QGuiApplication::clipboard()->clear();
    }
    void TearDown() override
    {
        // Windows and any balloon go first, while popUp and the services the windows use are still
        // set.
        closeAll();
        state.services.popUp = nullptr;
        PropertiesFixture::TearDown();
    }
    // Closes the balloon and destroys or hides whatever window the previous row opened, so each
    // row starts from a single fresh window.
    void closeAll()
    {
        if (BalloonTip* balloon = BalloonTip::current())
            balloon->close();
        m_access.reset();
        // The events window is destroyed with bExiting set, as the fixture does for the properties
        // window. The flag is then cleared so windows opened later see the normal state.
        state.bExiting = true;
        m_events.reset();
        state.bExiting = false;
        // The properties window is only hidden because the fixture keeps it; openProperties
        // rebuilds it anyway through reload().
        if (m_window)
            m_window->hide();
    }

    QDialog* openAccess()
    {
        // Assigning to the unique_ptr destroys any earlier access window before the new one takes
        // its place.
        m_access = std::make_unique<frmAccess>(state.services, &client);
        return m_access.get();
    }
    // reload() rebuilds the window from the store, so the box shows the value SetUp wrote.
    QDialog* openProperties() { return &reload(); }
    QDialog* openEvents()
    {
        m_events = std::make_unique<frmEvents>(state, &client);
        // The close-after boxes are on the Advanced tab; without selecting it they would not be
        // visible and the checks in show() would fail.
        m_events->TabControl1->SelectTab(u"Advanced"_s);
        return m_events.get();
    }

    // The row's window afresh, shown, with the box focused and its text
    // selected as a click in it and Ctrl+A leave it.
    QDialog* show(const NumberBox& row)
    {
        // Runs first so a window or balloon left from the previous row cannot take focus or keys.
        closeAll();
        QDialog* window = (this->*row.open)();
        window->show();
        // EXPECT rather than ASSERT, so a slow exposure is reported but the row still runs.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        QLineEdit* box = row.box(window);
        EXPECT_TRUE(box->isEnabled() && box->isVisible());
        EXPECT_EQ(box->text(), row.stored);
        box->setFocus();
        // Puts the caret after the last character with nothing selected, so typed digits append:
        // the "8080" box becomes "80809" after a "9".
        box->end(false);
        return window;
    }

    static void key(QLineEdit* box, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // keyClick sends both the press and the release straight to the box, whatever widget has
        // focus.
        QTest::keyClick(box, key, modifiers);
    }

    // True when the box shows the "only digits" balloon; it is taken away.
    static bool saidOnlyDigits(QLineEdit* box)
    {
        // No balloon counts as false.
        BalloonTip* balloon = BalloonTip::current();
        if (!balloon)
            return false;
        // The title and text are compared with two entries of the test translation, where each
        // entry reads "#" and its number, and the balloon must also be anchored to this box.
        const bool said = balloon->anchor() == box && balloon->title() == u"#15" && balloon->text() == u"#16";
        // The balloon is closed whether it matched or not, so the next check in a loop starts with
        // none.
        balloon->close();
        return said;
    }

    // A point of the control under the region where a press takes the
    // control (a check box's mark or its text, a push button's face, a
    // box), if any.
    static std::optional<QPoint> pressPointUnder(QWidget* control, const QRegion& region)
    {
        // Line edits and push buttons take a press anywhere on them. Other buttons, such as check
        // boxes, take it only on the mark and text, so the scan stops at the size hint's width
        // less 2.
        const bool wide = !qobject_cast<QAbstractButton*>(control) || qobject_cast<QPushButton*>(control);
        const int reach = wide ? control->width() : control->sizeHint().width() - 2;
        // Scans a 2-pixel grid inside a 2-pixel margin. For a check box 200 wide with a size hint
        // of 80, x runs 2, 4, ... 76.
        for (int y = 2; y < control->height() - 2; y += 2)
            for (int x = 2; x < qMin(reach, control->width() - 2); x += 2) {
                const QPoint at = control->mapToGlobal(QPoint(x, y));
                // The point must lie in the region and the topmost widget there must be the
                // control itself, not a child or sibling painted over it. The first such point is
                // returned, in global coordinates.
                if (region.contains(at)
                    && control->window()->childAt(control->window()->mapFromGlobal(at)) == control)
                    return at;
            }
        return std::nullopt;
    }

    // Reads the row's setting back from the store, to compare what OK or Cancel left behind.
    static QString stored(const NumberBox& row) { return PropertiesFixture::stored(row.group, row.value); }

    // The Paste of the box's own menu, as a right click opens it.
    static void pasteFromTheMenu(QLineEdit* box)
    {
        // Sends the right click as a context-menu event at (5, 5). The code expects the line edit
        // to return with its menu open as the active popup.
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), box->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(box, &click);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        QAction* paste = nullptr;
        // Matches by prefix because the action text carries a shortcut after the mnemonic; the
        // last matching action is the one kept.
        for (QAction* action : menu->actions())
            if (action->text().startsWith(u"&Paste"))
                paste = action;
        ASSERT_NE(paste, nullptr);
        ASSERT_TRUE(paste->isEnabled());
        // The menu is closed before the action is triggered, so the paste acts on the box with no
        // popup still open.
        menu->close();
        paste->trigger();
    }

    static void drop(QLineEdit* box, const QString& text)
    {
        // The mime data lives on the stack and outlives all three events that point to it.
        QMimeData data;
        data.setText(text);
        // The point lies near the left edge. In the copy test, "7" dropped on "156" lands before
        // it, giving "7156".
        const QPoint at(5, 5);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(box, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(box, &move);
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(box, &dropped);
    }

    // Handed to state.services in SetUp and removed in TearDown.
    RecordedPopUp popUp;
    std::unique_ptr<frmAccess> m_access;
    std::unique_ptr<frmEvents> m_events;
};

TEST_F(NumberBoxesTest, EnterPressesOkAndTheTypedNumberIsStored)
{
    for (const NumberBox& row : boxes()) {
        SCOPED_TRACE(row.name);
        QDialog* window = show(row);
        QLineEdit* box = row.box(window);
        // Ctrl+A selects the stored value, so "123" replaces it. Return then ends the window as OK
        // does, and the store must hold "123".
        key(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, u"123"_s);
        key(box, Qt::Key_Return);
        EXPECT_TRUE(waitUntil([&] { return window->isHidden(); }));
        EXPECT_EQ(stored(row), u"123");
        EXPECT_EQ(BalloonTip::current(), nullptr);
    }
}

TEST_F(NumberBoxesTest, EscapeCancelsAndNothingIsStored)
{
    for (const NumberBox& row : boxes()) {
        SCOPED_TRACE(row.name);
        QDialog* window = show(row);
        QLineEdit* box = row.box(window);
        QTest::keyClicks(box, u"9"_s);
        ASSERT_EQ(box->text(), row.stored + u'9');
        // Escape hides the window like Enter does, but the store keeps the value SetUp wrote, not
        // the edited text, e.g. "8080" and not "80809".
        key(box, Qt::Key_Escape);
        EXPECT_TRUE(waitUntil([&] { return window->isHidden(); }));
        EXPECT_EQ(stored(row), row.stored);
        EXPECT_EQ(BalloonTip::current(), nullptr);
    }
}

TEST_F(NumberBoxesTest, CtrlAThenADigitReplacesTheText)
{
    for (const NumberBox& row : boxes()) {
        SCOPED_TRACE(row.name);
        QLineEdit* box = row.box(show(row));
        key(box, Qt::Key_A, Qt::ControlModifier);
        // After Ctrl+A the selection holds exactly the stored value, and one digit replaces it
        // all.
        EXPECT_EQ(box->selectedText(), row.stored);
        key(box, Qt::Key_4);
        EXPECT_EQ(box->text(), u"4");
        EXPECT_EQ(BalloonTip::current(), nullptr);
    }
}

TEST_F(NumberBoxesTest, CopyCutPasteAndUndoWorkAsInAnyBox)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    for (const NumberBox& row : boxes()) {
        SCOPED_TRACE(row.name);
        QLineEdit* box = row.box(show(row));
        // Trace: Ctrl+C copies "4321", Ctrl+X leaves the box empty and Ctrl+Z brings "4321" back.
        // Each of Ctrl+V and Shift+Insert then appends "56", giving "432156" and then "43215656".
        box->setText(u"4321"_s);
        key(box, Qt::Key_A, Qt::ControlModifier);
        key(box, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(clipboard->text(), u"4321");
        EXPECT_EQ(box->text(), u"4321");
        key(box, Qt::Key_X, Qt::ControlModifier);
        EXPECT_EQ(box->text(), QString());
        key(box, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(box->text(), u"4321");
        clipboard->setText(u"56"_s);
        // Moves the caret to the end with no selection, so the paste appends instead of replacing
        // whatever the undo left selected.
        box->end(false);
        key(box, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(box->text(), u"432156");
        key(box, Qt::Key_Insert, Qt::ShiftModifier);
        EXPECT_EQ(box->text(), u"43215656");
        // setText leaves the caret at the end, so the menu's paste gives "1" followed by "56",
        // which is "156".
        box->setText(u"1"_s);
        pasteFromTheMenu(box);
        EXPECT_EQ(box->text(), u"156");
        drop(box, u"7"_s);
        EXPECT_EQ(box->text(), u"7156");
        EXPECT_EQ(BalloonTip::current(), nullptr);
    }
}

TEST_F(NumberBoxesTest, KeysThatTypeNothingMoveAndDeleteAsInAnyBox)
{
    for (const NumberBox& row : boxes()) {
        SCOPED_TRACE(row.name);
        QDialog* window = show(row);
        QLineEdit* box = row.box(window);
        // Trace on "123": Home puts the caret at 0, End at 3 and Left at 2. Backspace removes "2",
        // giving "13" with the caret at 1, and Delete removes "3", giving "1". Right at the end
        // does nothing, and Tab moves focus out while the window stays open.
        box->setText(u"123"_s);
        key(box, Qt::Key_Home);
        EXPECT_EQ(box->cursorPosition(), 0);
        key(box, Qt::Key_End);
        EXPECT_EQ(box->cursorPosition(), 3);
        key(box, Qt::Key_Left);
        EXPECT_EQ(box->cursorPosition(), 2);
        key(box, Qt::Key_Backspace);
        EXPECT_EQ(box->text(), u"13");
        key(box, Qt::Key_Delete);
        EXPECT_EQ(box->text(), u"1");
        key(box, Qt::Key_Right);
        key(box, Qt::Key_Tab);
        EXPECT_NE(window->focusWidget(), box);
        EXPECT_EQ(BalloonTip::current(), nullptr);
        EXPECT_TRUE(window->isVisible());
    }
}

TEST_F(NumberBoxesTest, ATypedCharacterThatIsNoDigitIsRefusedWithTheBalloon)
{
    for (const NumberBox& row : boxes()) {
        SCOPED_TRACE(row.name);
        QDialog* window = show(row);
        QLineEdit* box = row.box(window);
        // Every refused key must leave "12" untouched, with the caret at the end.
        box->setText(u"12"_s);
        const struct {
            Qt::Key key;
            QString text;
            Qt::KeyboardModifiers modifiers;
        } typed[] = {{Qt::Key_A, u"a"_s, {}}, {Qt::Key_Space, u" "_s, {}}, {Qt::Key_Minus, u"-"_s, {}},
            {Qt::Key_Plus, u"+"_s, {}}, {Qt::Key_Eacute, u"é"_s, {}}, {Qt::Key_unknown, u"٣"_s, {}},
            // Held with Shift, or with AltGr (Ctrl and Alt), a key still types.
            {Qt::Key_A, u"A"_s, Qt::ShiftModifier},
            {Qt::Key_At, u"@"_s, Qt::ControlModifier | Qt::AltModifier}};
        for (const auto& each : typed) {
            SCOPED_TRACE(each.text.toStdString());
            // Sent with explicit text because the key code alone does not say what is typed.
            // Key_unknown carries a digit of a non-Latin script, which is refused like any letter.
            QTest::sendKeyEvent(QTest::Click, box, each.key, each.text, each.modifiers);
            EXPECT_EQ(box->text(), u"12");
            // The screenshot is taken once per box, on the first refused key, while its balloon is
            // still shown.
            if (each.text == u"a") {
                ASSERT_NE(BalloonTip::current(), nullptr);
                EXPECT_TRUE(WidgetShots::save(WidgetShots::grabWithOverlays(window, {BalloonTip::current()}),
                    u"number-box-"_s + QLatin1String(row.name) + u".png"_s));
            }
            // Closes that balloon, so each typed character must raise a fresh one.
            EXPECT_TRUE(saidOnlyDigits(box));
        }
        // A digit is still accepted after the refusals, appending to give "123", and it raises no
        // balloon.
        QTest::keyClicks(box, u"3"_s);
        EXPECT_EQ(box->text(), u"123");
        EXPECT_EQ(BalloonTip::current(), nullptr);
    }
}

TEST_F(NumberBoxesTest, APasteOrDropThatHoldsANonDigitIsRefusedWithTheBalloon)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    for (const NumberBox& row : boxes()) {
        SCOPED_TRACE(row.name);
        QLineEdit* box = row.box(show(row));
        box->setText(u"34"_s);
        clipboard->setText(u"12a"_s);
        // "12a" holds digits and a letter. The box keeps "34", so the whole paste is refused
        // rather than just its letter being dropped.
        const std::pair<const char*, std::function<void()>> ways[] = {
            {"Ctrl+V", [&] { key(box, Qt::Key_V, Qt::ControlModifier); }},
            {"Shift+Insert", [&] { key(box, Qt::Key_Insert, Qt::ShiftModifier); }},
            {"the box's menu", [&] { pasteFromTheMenu(box); }},
            {"a drop", [&] { drop(box, u"12a"_s); }},
        };
        for (const auto& [way, paste] : ways) {
            SCOPED_TRACE(way);
            // Selecting all first means an accepted paste would replace "34", so an unchanged "34"
            // shows the paste was refused.
            box->selectAll();
            paste();
            EXPECT_EQ(box->text(), u"34");
            EXPECT_TRUE(saidOnlyDigits(box));
        }
        // X11 pastes the selection with the middle button.
        if (clipboard->supportsSelection()) {
            // The space makes this selection text refused as well.
            clipboard->setText(u"9 9"_s, QClipboard::Selection);
            QTest::mouseClick(box, Qt::MiddleButton);
            EXPECT_EQ(box->text(), u"34");
            EXPECT_TRUE(saidOnlyDigits(box));
        }
    }
}

// The balloon hangs over the window: a click on a control under it reaches
// the control, and the balloon goes. Under X the click is the server's own,
// so the balloon's window is where it lands first.
TEST_F(NumberBoxesTest, AClickOnAControlUnderTheBalloonReachesIt)
{
    for (const NumberBox& row : boxes()) {
        SCOPED_TRACE(row.name);
        QDialog* window = show(row);
        QLineEdit* box = row.box(window);
        // Typing "x" raises the balloon over the window.
        QTest::keyClicks(box, u"x"_s);
        // QPointer because the balloon may close and be deleted while the test waits; the wait
        // then checks for null before using it.
        const QPointer<BalloonTip> balloon = BalloonTip::current();
        ASSERT_NE(balloon, nullptr);
        ASSERT_TRUE(waitUntil([&] { return balloon && balloon->windowHandle()->isExposed(); }));
        // A button or box of the window that the balloon covers where a
        // press takes it.
        const QRegion covered = balloon->mask().translated(balloon->pos());
        QWidget* under = nullptr;
        QPoint at;
        // When several controls qualify, the last one found is kept. The box itself is left out
        // because it is what the balloon points at.
        for (QWidget* control : window->findChildren<QWidget*>()) {
            const bool pressable = qobject_cast<QAbstractButton*>(control)
                || (qobject_cast<QLineEdit*>(control) && control != box);
            if (!pressable || !control->isVisible() || !control->isEnabled())
                continue;
            if (const std::optional<QPoint> point = pressPointUnder(control, covered)) {
                under = control;
                at = *point;
            }
        }
        ASSERT_NE(under, nullptr) << "nothing under the balloon";
        PressCount pressed(under);
        QString why;
        ASSERT_TRUE(clickOnScreen(window->windowHandle(), at, &why)) << why.toStdString();
        // Exactly one press must reach the control, and the balloon must then go away by itself.
        EXPECT_TRUE(waitUntil([&] { return pressed.count == 1; })) << under->objectName().toStdString();
        EXPECT_TRUE(waitUntil([] { return BalloonTip::current() == nullptr; }));
    }
}

} // namespace
