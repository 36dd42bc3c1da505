/*
 * Tests the main window's tray, clock and toolbars by driving a frmMain built over a ShellRoot,
 * with recording doubles for the tray, the window opener and the service manager. SetUp builds and
 * loads the window, registers it as the state's main window and clears the tray's recorded
 * requests, so each test sees only its own. TearDown points the state back at the root's windows
 * before destroying the window, then resets the flags the tests set. The tests call the handlers
 * directly (tray mouse down, timer ticks, toolbar clicks) and check the window, the tray record
 * and, for the line button, the lines a channel listener hears.
 */
#include "common/ProductTitle.h"
#include "desktop/shell/frmMain.h"

#include "common/ChannelMessages.h"
#include "desktop/foundation/DesktopState.h"
#include "desktop/foundation/MainWindowSurfaces.h"
#include "desktop/foundation/ServiceClient.h"
#include "desktop/foundation/Translation.h"
#include "desktop/shell/ServiceLink.h"
#include "desktop/shell/frmSysTray.h"
#include "tests/desktop/foundation/RecordingWindows.h"
#include "tests/desktop/shell/RecordingTray.h"
#include "tests/desktop/shell/ShellRoot.h"
#include "tests/doubles/ScriptedServiceManager.h"
#include "tests/support/ChannelListener.h"
#include "tests/support/TestClock.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitUntil.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class frmMainTray : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.installDefaults();
        window = std::make_unique<frmMain>(state, root.client, root.serviceSwitch, opener, false);
        // Handlers that reach the main window through the state find this one; TearDown restores
        // root.windows before the reset so the pointer never outlives the window.
        state.services.mainWindow = window.get();
        window->Load(false);
        // The icon requests made by Load are dropped, so iconChanges counts only what the test
        // itself causes.
        trays.last->requests.clear();
    }
    void TearDown() override
    {
        state.services.mainWindow = &root.windows;
        window.reset();
        state.bStartingUp = false;
        state.bMainHidden = false;
        state.bAutoMode = false;
        state.bLineOff = false;
    }
    // Counts the "icon" requests recorded on the most recently made tray.
    qsizetype iconChanges() const { return trays.last->requests.count(u"icon"_s); }

    TestEnvironment env;
    // One minute before midnight on the year's last day, so a single clock step crosses the day,
    // the month and the year.
    TestClock clock{QDateTime(QDate(2026, 12, 31), QTime(23, 59, 0))};
    ScriptedServiceManager manager;
    // Members are built in declaration order, so the scripted manager is installed before root and
    // the window are built.
    ServiceManagerOverride managerInstalled{manager};
    RecordingTrays trays;
    RecordingWindows opener;
    ShellRoot root;
    DesktopState& state = root.state;
    std::unique_ptr<frmMain> window;
};

TEST_F(frmMainTray, ALeftClickWhileStartingShowsTheBalloonAndLaterTheWindow)
{
    // While starting up, a left click (button 1) only shows a 30000 ms balloon with the product
    // title and translation 18; the window stays hidden.
    state.bStartingUp = true;
    window->m_frmSysTray_SysTrayMouseDown(1);
    EXPECT_EQ(trays.balloons(), QStringList({u"balloon 1 30000 "_s + ProductTitle() + u'|' + g_sTrans(18)}));
    EXPECT_FALSE(window->isVisible());

    state.bStartingUp = false;
    // Once start-up is over, a minimized window is both shown and restored by the same click.
    window->showMinimized();
    window->m_frmSysTray_SysTrayMouseDown(1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());
}

TEST_F(frmMainTray, ARightClickOpensTheTrayMenuAndEndsTheBlinkVisible)
{
    window->tmrBlink.start();
    // One tick from the start blanks the icon, so the menu must bring it back.
    window->tmrBlink_Timer(); // blank now
    ASSERT_TRUE(window->m_bTrayIconHidden);
    state.bMainHidden = true;
    // The context activation stops the blink, shows the icon again, clears bMainHidden and pops up
    // the menu that holds the "stShow" entry.
    trays.last->activated(TrayIcon::Activation::Context);
    QMenu* menu = window->m_cMenu.MenuOf(window->m_cMenu.IndexForKey(u"stShow"_s));
    ASSERT_NE(menu, nullptr);
    // waitUntil polls until the popped-up menu reports visible.
    EXPECT_TRUE(waitUntil([&] { return menu->isVisible(); }));
    EXPECT_FALSE(window->tmrBlink.isActive());
    EXPECT_FALSE(window->m_bTrayIconHidden);
    EXPECT_FALSE(state.bMainHidden);
    EXPECT_EQ(iconChanges(), 2); // blanked, then back
    // Hidden here so the menu does not stay open into the next test.
    menu->hide();
}

TEST_F(frmMainTray, ABalloonClickShowsTheWindowOnlyWhileNoCallIsInProgress)
{
    ASSERT_NE(window->link(), nullptr);
    // For an incoming or an answered call, a balloon click leaves the window hidden; the phase
    // goes into any failure message as its integer.
    for (const CallSession::Phase phase : {CallSession::Phase::Income, CallSession::Phase::Answered}) {
        window->client().call().setPhase(phase);
        trays.last->messageClicked();
        EXPECT_FALSE(window->isVisible()) << static_cast<int>(phase);
    }
    // With no call in progress, the same click shows the window.
    window->client().call().setPhase(CallSession::Phase::Nothing);
    trays.last->messageClicked();
    EXPECT_TRUE(window->isVisible());
}

TEST_F(frmMainTray, TheBlinkAlternatesEvery700MsAndEndsVisibleWhenTheWindowIsShown)
{
    EXPECT_EQ(window->tmrBlink.interval(), 700);
    window->tmrBlink.start();
    // Each tick flips the icon (hidden, shown, hidden) and records one icon request, so three
    // ticks give 3; ShowWindow stops the timer and makes the 4th request to show the icon.
    const bool phases[] = {true, false, true};
    for (bool hidden : phases) {
        window->tmrBlink_Timer();
        EXPECT_EQ(window->m_bTrayIconHidden, hidden);
    }
    EXPECT_EQ(iconChanges(), 3);
    window->ShowWindow();
    EXPECT_FALSE(window->tmrBlink.isActive());
    EXPECT_FALSE(window->m_bTrayIconHidden);
    EXPECT_EQ(iconChanges(), 4);
}

TEST_F(frmMainTray, TheClockShowsTheMediumTimeAndRenewsTodayAtMidnight)
{
    EXPECT_EQ(window->tmrStatus.interval(), 1000);
    EXPECT_TRUE(window->tmrStatus.isActive());
    // Panel 1 shows "date - time" in the medium format; sToday and the data of the second button
    // on the small bar (a dated log folder) follow the same tick.
    window->tmrStatus_Timer();
    EXPECT_EQ(window->PanelText(1), u"12/31/2026 - 11:59 PM");
    EXPECT_EQ(state.sToday, u"12/31/2026");
    EXPECT_EQ(window->toolbar2Buttons.at(1)->data().toString(), u"*\\Data\\Log\\2026\\12\\31\\");

    // At midnight the next tick renews all three, with two-digit month and day: 2027\01\01.
    clock.setNow(QDateTime(QDate(2027, 1, 1), QTime(0, 0, 0)));
    window->tmrStatus_Timer();
    EXPECT_EQ(window->PanelText(1), u"01/01/2027 - 12:00 AM");
    EXPECT_EQ(state.sToday, u"01/01/2027");
    EXPECT_EQ(window->toolbar2Buttons.at(1)->data().toString(), u"*\\Data\\Log\\2027\\01\\01\\");
}

TEST_F(frmMainTray, BarsCarryTheirButtonsKindsAndKeys)
{
    // The big bar has 9 buttons with 32-pixel icons and text under them; the last is disabled, and
    // button 1's caption is padded with five spaces before and four after.
    ASSERT_EQ(window->toolbar1Buttons.size(), 9);
    EXPECT_EQ(window->cToolbar1->iconSize(), QSize(32, 32));
    EXPECT_EQ(window->cToolbar1->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_FALSE(window->toolbar1Buttons.at(8)->isEnabled());
    EXPECT_EQ(window->toolbar1Buttons.at(1)->text(), u"     "_s + g_sTrans(104) + u"    "_s);
    // Button 0 is the line button: its tool button has a click part and a menu arrow, and the menu
    // is the one keyed "ON".
    auto* line
        = qobject_cast<QToolButton*>(window->cToolbar1->widgetForAction(window->toolbar1Buttons.at(0)));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->popupMode(), QToolButton::MenuButtonPopup);
    EXPECT_EQ(line->menu(), window->m_cMenu.MenuOf(window->m_cMenu.IndexForKey(u"ON"_s)));

    // The small bar has 4 buttons with 16-pixel icons; triggering button 2 unchecks button 0, so
    // the two are exclusive, and button 3 never stays checked.
    ASSERT_EQ(window->toolbar2Buttons.size(), 4);
    EXPECT_EQ(window->cToolbar2->iconSize(), QSize(16, 16));
    EXPECT_EQ(window->toolbar2Buttons.at(0)->data().toString(), g_sTrans(123));
    EXPECT_EQ(window->toolbar2Buttons.at(2)->data().toString(), u"\\Data\\Log\\");
    EXPECT_TRUE(window->toolbar2Buttons.at(0)->isChecked());
    window->toolbar2Buttons.at(2)->trigger();
    EXPECT_FALSE(window->toolbar2Buttons.at(0)->isChecked());
    EXPECT_FALSE(window->toolbar2Buttons.at(3)->isCheckable());
}

// Buttons 1 to 7 open their windows; the line button switches the line
// through the command channel unless auto mode or a call stands in its way.
TEST_F(frmMainTray, ToolbarButtonsOpenTheirWindowsAndSwitchTheLine)
{
    // The listener stands in for the service's "308" command channel; the test waits until it
    // listens so that no sent line is missed.
    ChannelListener service(env, {u"308"_s});
    ASSERT_TRUE(service.waitUntilListening());
    // button is the index clicked; autoMode, lineOff and phase are the state before the click;
    // shown, sent and changingText are the windows opened, the lines the service hears and whether
    // panel 3 shows translation 813.
    struct Case {
        qint32 button;
        bool autoMode;
        bool lineOff;
        CallSession::Phase phase;
        QStringList shown;
        QList<QByteArray> sent;
        bool changingText;
    };
    const Case cases[] = {
        {1, false, false, CallSession::Phase::Nothing, {u"show frmEvents IncommingCallEvents"_s}, {}, false},
        {2, false, false, CallSession::Phase::Nothing, {u"show frmForward"_s}, {}, false},
        {3, false, false, CallSession::Phase::Nothing, {u"show frmAccess"_s}, {}, false},
        {4, false, false, CallSession::Phase::Nothing, {u"show frmContactList"_s}, {}, false},
        {5, false, false, CallSession::Phase::Nothing, {u"show frmSearch"_s}, {}, false},
        {6, false, false, CallSession::Phase::Nothing, {u"show frmProperties 1"_s}, {}, false},
        {7, false, false, CallSession::Phase::Nothing, {u"show frmLog"_s}, {}, false},
        {0, false, false, CallSession::Phase::Nothing, {}, {"308 OFF"}, true},
        {0, false, true, CallSession::Phase::Nothing, {}, {"308 ON"}, true},
        {0, true, false, CallSession::Phase::Nothing, {u"show frmProperties 3"_s}, {}, false},
        {0, false, false, CallSession::Phase::Income, {}, {}, true},
        {8, false, false, CallSession::Phase::Nothing, {}, {}, false},
    };
    // waitForLines returns every line heard since listening began, so the expected lines
    // accumulate across cases.
    QList<QByteArray> heard;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.button << " auto " << c.autoMode << " off " << c.lineOff << " "
                                        << static_cast<int>(c.phase));
        opener.log.clear();
        // Panel 3 is emptied so that a changing text can only come from this click.
        window->SetPanelText(3, QString());
        state.bAutoMode = c.autoMode;
        state.bLineOff = c.lineOff;
        window->client().call().setPhase(c.phase);
        window->cToolbar1_ButtonClick(c.button);
        EXPECT_EQ(opener.shown(), c.shown);
        EXPECT_EQ(window->PanelText(3), c.changingText ? g_sTrans(813) : QString());
        if (c.sent.isEmpty()) {
            // With nothing to send, staysFalse checks for 200 ms that no line beyond those already
            // heard arrives, polling waitForLines with a zero wait.
            EXPECT_TRUE(staysFalse(
                [&] { return service.waitForLines(heard.size() + 1, 0).size() > heard.size(); }, 200));
        } else {
            heard << c.sent;
            EXPECT_EQ(service.waitForLines(heard.size()), heard);
        }
    }
}

TEST_F(frmMainTray, TheJournalButtonShowsTheHourglassUntilTheViewerCloses)
{
    // It starts as the arrow, so a show that never happened fails the WaitCursor check.
    Qt::CursorShape during = Qt::ArrowCursor;
    // The opener's hook reads the window's cursor while the log viewer is being shown, which is in
    // the middle of the click.
    opener.onShow = [&] { during = window->cursor().shape(); };
    window->cToolbar1_ButtonClick(7);
    EXPECT_EQ(during, Qt::WaitCursor);
    // After the click returns, the arrow is back.
    EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
}

} // namespace
