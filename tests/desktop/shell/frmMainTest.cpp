/*
 * Tests the main window's behaviour around Load, exit, close and resize, using settings stored
 * through RegistryRoutines before each window is built. load() constructs frmMain, registers it as
 * the state's main window and calls Load; the tests then read the DesktopState fields, the grid
 * and the widget geometry that Load produced, and the registry values that ExitApp wrote back.
 * Tests that build several windows in a loop point mainWindow back at desktop.windows before
 * resetting each one. SetUp and TearDown clear the shared DesktopState flags, so each case starts
 * from the same defaults.
 */
#include "desktop/shell/frmMain.h"
#include "common/ProductTitle.h"

#include "common/DataPaths.h"
#include "common/RegistryRoutines.h"
#include "desktop/foundation/DesktopState.h"
#include "desktop/foundation/MainWindowSurfaces.h"
#include "desktop/shell/ServiceLink.h"
#include "platform/grid/vbalGrid.h"
#include "tests/desktop/foundation/RecordingWindows.h"
#include "tests/desktop/shell/RecordingTray.h"
#include "tests/desktop/shell/ShellRoot.h"
#include "tests/doubles/ScriptedServiceManager.h"
#include "tests/support/CallDays.h"
#include "tests/support/ChannelListener.h"
#include "tests/support/TestClock.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/widgets/TestTranslation.h"
#include "tests/support/widgets/WidgetShots.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Reads a value under the product's top key; the empty subkey selects that key.
QString root(const QString& name)
{
    return RegistryRoutines::forProduct(QString()).getString(name);
}

// An ASSERT inside a void helper only returns from the helper, so a failed write is reported but
// the calling test goes on.
void setValue(const QString& subkey, const QString& name, const QString& value)
{
    ASSERT_TRUE(RegistryRoutines::forProduct(subkey).setString(name, value)) << name.toStdString();
}

// One installation, a recording tray and opener and a test clock at
// 12/10/2026 09:30; the window is made by each test after its settings.
class frmMainTest : public ::testing::Test {
protected:
    // Sort settings and mode flags are cleared so Load starts from the defaults, not from values a
    // previous test left behind.
    void SetUp() override
    {
        env.installDefaults();
        state.sColOrder.clear();
        state.lCol = 0;
        state.bMainHidden = false;
        state.bExiting = false;
        state.bServiceMode = false;
    }
    void TearDown() override
    {
        state.services.mainWindow = &desktop.windows;
        window.reset();
        state.bExiting = false;
        state.bServiceMode = false;
        state.bStartingUp = false;
        state.bAutoMode = false;
        state.bLineOff = false;
    }

    // shown is passed straight to Load; the returned reference stays valid until window is reset
    // or replaced.
    frmMain& load(bool shown = false)
    {
        window = std::make_unique<frmMain>(state, desktop.client, desktop.serviceSwitch, opener, false);
        state.services.mainWindow = window.get();
        window->Load(shown);
        return *window;
    }

    TestEnvironment env;
    TestClock clock;
    ScriptedServiceManager manager;
    ServiceManagerOverride managerInstalled{manager};
    RecordingTrays trays;
    RecordingWindows opener;
    ShellRoot desktop;
    DesktopState& state = desktop.state;
    std::unique_ptr<frmMain> window;
};

TEST_F(frmMainTest, LoadMarksTheRunMakesTodaysFolderAndLoadsTheHiddenWindowsInOrder)
{
    frmMain& w = load();
    // bRun is written as "1" while the program runs and, as later tests show, as "0" by ExitApp.
    EXPECT_EQ(root(u"bRun"_s), u"1");
    // The day folder follows the test clock's date, 12/10/2026.
    EXPECT_TRUE(QDir(env.programFolder() + u"/Data/Log/2026/12/10"_s).exists());
    // The opener records each load, so this also checks the order in which the hidden windows are
    // loaded.
    EXPECT_EQ(opener.log, QStringList({u"load frmEvents"_s, u"load frmContact"_s, u"load frmProperties"_s}));
    EXPECT_EQ(w.windowTitle(), ProductTitle());
    EXPECT_FALSE(state.bStartingUp);
    EXPECT_EQ(state.sToday, u"12/10/2026");
    EXPECT_EQ(w.PanelText(1), u"12/10/2026 - 09:30 AM");
    // Loaded into the tray: a call ending unseen must find it hidden.
    EXPECT_TRUE(state.bMainHidden);
}

// Each stored text is written to all three values before loading; for example "abc" with before
// true and 5 leaves true and 5, while nothing stored gives false and 0.
TEST_F(frmMainTest, OptionsConvertAsStoredAndKeepTheirValueWhereTheTextIsNoNumber)
{
    struct Case {
        const char* stored; // nullptr: nothing stored
        bool before;
        bool after;
        qint32 numberBefore;
        qint32 numberAfter;
    };
    const Case cases[] = {
        {"1", false, true, 0, 1},
        {"0", true, false, 5, 0},
        {"abc", true, true, 5, 5},
        {nullptr, true, false, 5, 0},
    };
    // Three values under separate subkeys, covering two flags and one number.
    const std::pair<QString, QString> values[] = {{u"Properties\\TabGeneral"_s, u"chkMarkAsReadInPlay"_s},
        {u"Events\\TabInCommingCall"_s, u"chkWhenCallerID"_s},
        {u"Events\\Advanced"_s, u"txtCLosePersonalAfter"_s}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "nothing");
        for (const auto& [subkey, name] : values) {
            if (c.stored)
                setValue(subkey, name, QString::fromLatin1(c.stored));
            else
                (void)RegistryRoutines::forProduct(subkey).DeleteValue(name);
        }
        // Set before load so a kept value can be told apart from a converted one.
        state.bMarkAsReadInPlay = c.before;
        state.bWhenCallerID = c.before;
        state.lClosePersonalAfter = c.numberBefore;
        load();
        EXPECT_EQ(state.bMarkAsReadInPlay, c.after);
        EXPECT_EQ(state.bWhenCallerID, c.after);
        EXPECT_EQ(state.lClosePersonalAfter, c.numberAfter);
        state.services.mainWindow = &desktop.windows;
        window.reset();
    }
}

TEST_F(frmMainTest, SortRestoreReplaysTheStoredColumnAndOrder)
{
    struct Case {
        const char* lCol; // nullptr: nothing stored
        const char* order;
        qint32 column;
        qint32 sortColumn;
        qint32 sortOrder;
        const char* orderAfter;
    };
    // Nothing stored, "0" and "abc" all give column 4, ascending; a stored "5" with "DESC" keeps
    // lCol 5 but sorts the grid on column 13, descending.
    const Case cases[] = {
        {nullptr, nullptr, 4, 4, GridSort::Ascending, ""},
        {"0", "", 4, 4, GridSort::Ascending, ""},
        {"5", "DESC", 5, 13, GridSort::Descending, "DESC"},
        {"abc", "", 4, 4, GridSort::Ascending, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lCol ? c.lCol : "nothing");
        // In the nothing-stored case nothing is written, so the first case relies on the fresh
        // environment.
        if (c.lCol) {
            setValue(QString(), u"lCol"_s, QString::fromLatin1(c.lCol));
            setValue(QString(), u"g_sColOrder"_s, QString::fromLatin1(c.order));
        }
        frmMain& w = load();
        EXPECT_EQ(state.lCol, c.column);
        EXPECT_EQ(state.sColOrder, QString::fromLatin1(c.orderAfter));
        EXPECT_EQ(w.vbalGrid1->SortCriteria().column, c.sortColumn);
        EXPECT_EQ(w.vbalGrid1->SortCriteria().order, c.sortOrder);
        EXPECT_TRUE(w.vbalGrid1->Redraw());
        // ExitApp writes the column and order back, which the next two checks read.
        w.ExitApp();
        EXPECT_EQ(root(u"lCol"_s), QString::number(c.column));
        EXPECT_EQ(root(u"g_sColOrder"_s), QString::fromLatin1(c.orderAfter));
        state.services.mainWindow = &desktop.windows;
        window.reset();
    }
}

TEST_F(frmMainTest, PlacementIsRestoredInTwipsAndAMaximisedExitKeepsTheNormalRectangle)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    {
        SCOPED_TRACE("nothing stored");
        frmMain& w = load();
        // 633 by 492 pixels is 9495 by 7380 twips at 15 twips per pixel.
        EXPECT_EQ(w.size(), QSize(633, 492));
        // Centred in twips and then divided back; on a 1920-pixel screen (14400 - 4747) / 15 gives
        // 643, and truncation is why a tolerance of 1 is allowed.
        EXPECT_NEAR(w.x() - screen.x(), (screen.width() * 15 / 2 - 9495 / 2) / 15, 1);
        EXPECT_NEAR(w.y() - screen.y(), (screen.height() * 15 / 2 - 7380 / 2) / 15, 1);
        EXPECT_EQ(w.windowState(), Qt::WindowNoState);
        state.services.mainWindow = &desktop.windows;
        window.reset();
    }
    struct Case {
        const char* state;
        Qt::WindowStates restored;
        const char* stateAfter;
    };
    // lState "1" restores a normal window and is written back as "0"; "2" restores maximised and
    // stays "2".
    const Case cases[] = {{"1", Qt::WindowNoState, "0"}, {"2", Qt::WindowMaximized, "2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        // At 15 twips per pixel these are 100, 50, 600 and 400 pixels, which the normal case
        // checks.
        setValue(QString(), u"lLeft"_s, u"1500"_s);
        setValue(QString(), u"lTop"_s, u"750"_s);
        setValue(QString(), u"lWidth"_s, u"9000"_s);
        setValue(QString(), u"lHeight"_s, u"6000"_s);
        setValue(QString(), u"lState"_s, QString::fromLatin1(c.state));
        frmMain& w = load(true);
        EXPECT_EQ(w.windowState() & (Qt::WindowMaximized | Qt::WindowMinimized), c.restored);
        if (c.restored == Qt::WindowNoState) {
            EXPECT_EQ(w.size(), QSize(600, 400));
            EXPECT_EQ(w.pos(), screen.topLeft() + QPoint(100, 50));
        }
        w.ExitApp();
        EXPECT_EQ(root(u"lState"_s), QString::fromLatin1(c.stateAfter));
        // Even after a maximised exit, the stored size is the normal rectangle of 9000 by 6000
        // twips, not the maximised one.
        EXPECT_EQ(root(u"lWidth"_s), u"9000");
        EXPECT_EQ(root(u"lHeight"_s), u"6000");
        EXPECT_EQ(root(u"lLeft"_s), u"1500");
        EXPECT_EQ(root(u"bRun"_s), u"0");
        state.services.mainWindow = &desktop.windows;
        window.reset();
    }
}

TEST_F(frmMainTest, ResizesLayTheRegionsOutAndATinyWindowStopsAtTheSmallestSize)
{
    frmMain& w = load(true);
    w.setWindowState(Qt::WindowNoState);
    w.resize(800, 600);
    QApplication::processEvents();
    const int holder = w.picHolder->height();
    EXPECT_GT(holder, 0);
    // The call pane is 97 pixels high and sits directly under the holder, across the full 800
    // pixels.
    EXPECT_EQ(w.PicCallDetails->geometry(), QRect(0, holder, 800, 97));
    EXPECT_EQ(w.picCallsList->y(), holder + 97);
    EXPECT_GE(w.picCallsList->height(), 33);
    // The grid starts 10 pixels above the bottom of the list header.
    EXPECT_EQ(w.vbalGrid1->y(), holder + 97 + w.picCallsList->height() - 10);
    EXPECT_EQ(w.vbalGrid1->x(), 0);
    // (800 * 15 - 100) / 15 = 11900 / 15, which truncates to 793 pixels.
    EXPECT_EQ(w.vbalGrid1->width(), (800 * 15 - 100) / 15);
    // Computed in twips; with a 20-pixel status bar and a 40-pixel holder, 9000 - (300 + 2055 +
    // 340) = 6305 twips, which is 420 pixels.
    const int expectedHeight = (600 * 15 - (w.statusBar()->height() * 15 + (holder + 97) * 15 + 340)) / 15;
    EXPECT_NEAR(w.vbalGrid1->height(), expectedHeight, 1);
    // No blank band: the list reaches the status bar.
    EXPECT_NEAR(w.vbalGrid1->geometry().bottom() + 1, w.statusBar()->y(), 1);
    // The folder bar stays clear of the list's top.
    EXPECT_LE(w.picCallsList->y() + w.cToolbar2->geometry().bottom() + 1, w.vbalGrid1->y());
    // The no-items picture is 313 by 17 pixels, centred across the grid and 53 pixels below its
    // top.
    EXPECT_EQ(w.picNoItems->size(), QSize(313, 17));
    EXPECT_NEAR(w.picNoItems->x(), w.vbalGrid1->width() / 2 - 313 / 2, 1);
    EXPECT_NEAR(w.picNoItems->y(), w.vbalGrid1->y() + 53, 1);

    // A tiny window stops at the smallest size, where the list keeps room.
    w.resize(200, 120);
    QApplication::processEvents();
    EXPECT_EQ(w.size(), QSize(frmMain::kMinimumWidth, frmMain::kMinimumHeight));
    EXPECT_GT(w.vbalGrid1->height(), 0);
    EXPECT_NEAR(w.vbalGrid1->geometry().bottom() + 1, w.statusBar()->y(), 1);
    EXPECT_EQ(w.PicCallDetails->width(), frmMain::kMinimumWidth);
}

TEST_F(frmMainTest, TheCloseBoxHidesAndExitEndsTheServiceOnlyOutsideServiceMode)
{
    // The listener records the lines the window sends on the service channel.
    ChannelListener service(env, {u"305"_s});
    ASSERT_TRUE(service.waitUntilListening());
    {
        SCOPED_TRACE("close box");
        frmMain& w = load(true);
        state.bMainHidden = false;
        // close() returns false because the close is refused; the window only hides, bRun stays
        // "1" and nothing reaches the listener.
        EXPECT_FALSE(w.close());
        EXPECT_FALSE(w.isVisible());
        EXPECT_TRUE(state.bMainHidden);
        EXPECT_FALSE(state.bExiting);
        EXPECT_EQ(root(u"bRun"_s), u"1");
        // staysFalse keeps polling for 300 ms, so a late message would still fail the check.
        EXPECT_TRUE(staysFalse([&] { return !service.waitForLines(1, 0).isEmpty(); }, 300));
        state.services.mainWindow = &desktop.windows;
        window.reset();
    }
    struct Case {
        const char* runAsProc;
        QList<QByteArray> heard;
    };
    // With ChkRunAsProc "1" exit sends nothing; with "0" the listener hears exactly "305 UNLOAD".
    const Case cases[] = {{"1", {}}, {"0", {"305 UNLOAD"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.runAsProc);
        setValue(u"Properties\\TabGeneral"_s, u"ChkRunAsProc"_s, QString::fromLatin1(c.runAsProc));
        frmMain& w = load(true);
        w.ExitApp();
        EXPECT_TRUE(state.bExiting);
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(root(u"bRun"_s), u"0");
        // No width was stored, so ExitApp writes the default of 9495 twips.
        EXPECT_EQ(root(u"lWidth"_s), u"9495");
        if (c.heard.isEmpty())
            EXPECT_TRUE(staysFalse([&] { return !service.waitForLines(1, 0).isEmpty(); }, 300));
        else
            EXPECT_EQ(service.waitForLines(1), c.heard);
        state.services.mainWindow = &desktop.windows;
        window.reset();
        // ExitApp sets bExiting, so it is cleared before the next case loads a window.
        state.bExiting = false;
    }
}

TEST_F(frmMainTest, WithoutATrayTheCloseBoxMinimisesInsteadOfHiding)
{
    // With no tray to hide into, close must leave a visible, minimised window.
    trays.available = false;
    frmMain& w = load(true);
    w.close();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.isMinimized());
}

TEST_F(frmMainTest, PaneColoursKeepTheDesignWhenMissingAndApplyAStoredZero)
{
    frmMain& designed = load();
    const QColor back = designed.PaneBackColour();
    const QColor text = designed.PaneTextColour();
    // The designed back and text colours differ, so a kept colour can be told from a swapped one.
    EXPECT_NE(back, text);
    state.services.mainWindow = &desktop.windows;
    window.reset();

    struct Case {
        const char* bg;
        const char* font;
        QColor back;
        QColor text;
    };
    // Stored numbers from 0 to 16777215 apply, with 255 giving red; empty, non-numeric, 16777216
    // and -1 keep the designed colours.
    const Case cases[] = {
        {"0", "16777215", QColor(0, 0, 0), QColor(255, 255, 255)},
        {"255", "0", QColor(255, 0, 0), QColor(0, 0, 0)},
        {"", "abc", back, text},
        {"16777216", "-1", back, text},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bg);
        setValue(u"Events\\Advanced"_s, u"picBG"_s, QString::fromLatin1(c.bg));
        setValue(u"Events\\Advanced"_s, u"picFont"_s, QString::fromLatin1(c.font));
        frmMain& w = load();
        EXPECT_EQ(w.PaneBackColour(), c.back);
        EXPECT_EQ(w.PaneTextColour(), c.text);
        // Stored colours change only the colours; the caller name keeps bold Tahoma.
        EXPECT_EQ(w.lblMainCallerName->font().family(), u"Tahoma");
        EXPECT_TRUE(w.lblMainCallerName->font().bold());
        state.services.mainWindow = &desktop.windows;
        window.reset();
    }
}

// For review: the window with recent calls and a caller in the pane, left to
// right and mirrored by a right-to-left translation.
TEST_F(frmMainTest, ScreenshotsWithRecentCallsAndACallerInThePane)
{
    const QString day = u"\\Data\\Log\\2026\\12\\10\\"_s;
    CallRecord unread = storedCall(u"Ann Lee"_s, u"5551234"_s, u"09:12:00"_s);
    // The middle call gets a blank ReadMark, unlike the two others.
    unread.ReadMark = u" "_s;
    writeDay(day,
        {storedCall(u"Zoë Öberg"_s, u"5550101"_s, u"08:01:00"_s), unread,
            storedCall(u"Bob Hart"_s, u"5557788"_s, u"09:30:00"_s)});
    // Points the recent-calls list at the same day for entries 3, 2 and 1.
    writeLast({u"3:"_s + day, u"2:"_s + day, u"1:"_s + day});

    QFile english(QStringLiteral(RINGVALE_SOURCE_DIR "/data/Trans/English.txt"));
    ASSERT_TRUE(english.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = english.readAll().split('\n');
    // Index 9 is the tenth line; the split on newline leaves each line ending in a carriage
    // return, so the replacement keeps it.
    lines[9] = "RTL\r";
    QFile rtl(env.programFolder() + u"/Rtl.txt"_s);
    ASSERT_TRUE(rtl.open(QIODevice::WriteOnly));
    rtl.write(lines.join('\n'));
    rtl.close();

    struct Shot {
        QString translation;
        Qt::LayoutDirection direction;
        QString file;
    };
    const Shot shots[] = {
        {english.fileName(), Qt::LeftToRight, u"main-window.png"_s},
        {rtl.fileName(), Qt::RightToLeft, u"main-window-rtl.png"_s},
    };
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.file.toStdString());
        ResetTranslation();
        ASSERT_EQ(LoadTranslation(shot.translation), 0);
        // The application-wide direction is set to match the translation before the window is
        // built.
        QApplication::setLayoutDirection(shot.direction);
        frmMain& w = load(true);
        // Fixed texts in the pane make both screenshots show the same caller whatever the clock or
        // call state.
        w.lblMainDate->setText(u"12/10/2026"_s);
        w.lblMainTime->setText(u"09:30 AM"_s);
        w.lblMainCallerName->setText(u"Bob Hart"_s);
        w.lblMainCallerNumber->setText(u"5557788"_s);
        w.lblMainRingNum->setText(u"Ring 2"_s);
        for (QLabel* label :
            {w.lblMainDate, w.lblMainTime, w.lblMainCallerName, w.lblMainCallerNumber, w.lblMainRingNum})
            label->adjustSize();
        ASSERT_TRUE(waitUntil([&] { return w.isVisible(); }, 5000));
        QApplication::processEvents();
        EXPECT_EQ(w.vbalGrid1->Rows(), 3);
        // The status panel shows the count of the three stored calls followed by translation
        // string 19.
        EXPECT_EQ(w.PanelText(2), u"3 "_s + g_sTrans(19));
        const int first = w.cToolbar1->widgetForAction(w.toolbar1Buttons.first())->x();
        const int last = w.cToolbar1->widgetForAction(w.toolbar1Buttons.at(1))->x();
        // The first toolbar button lies left of the second only in the left-to-right shot.
        EXPECT_EQ(first < last, shot.direction == Qt::LeftToRight);
        EXPECT_TRUE(WidgetShots::save(&w, shot.file));
        state.services.mainWindow = &desktop.windows;
        window.reset();
    }
    // Direction and translation are global, so both are restored for the tests that follow.
    QApplication::setLayoutDirection(Qt::LeftToRight);
    ResetTranslation();
}

} // namespace
