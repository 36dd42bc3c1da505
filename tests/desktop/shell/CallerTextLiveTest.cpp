/*
 * Checks that callers whose names look like markup are shown as plain text, once on the simulated
 * line and once on the fake modem, since the suite is typed over LiveLine and LiveModem. SetUp
 * loads the English translation and sends pop-ups to this fixture's messenger, and call() drives
 * one whole call through the right tool. The test polls the status bar, the details pane and the
 * pop-up every 5 ms while each call is live, then opens the call details for the caller's grid
 * row. It ends by comparing the process's resident memory with its size before the calls.
 */
#include "desktop/calls/frmCallDetails.h"
#include "desktop/foundation/DesktopState.h"
#include "desktop/foundation/ServiceClient.h"
#include "desktop/foundation/WindowUtilities.h"
#include "desktop/model/CallColumns.h"
#include "desktop/shell/DesktopWindows.h"
#include "desktop/shell/MainWindowFrame.h"
#include "desktop/shell/frmMain.h"
#include "desktop/shell/frmMessenger.h"
#include "platform/grid/vbalGrid.h"
#include "tests/desktop/foundation/ScriptedDialogs.h"
#include "tests/desktop/shell/RecordingTray.h"
#include "tests/desktop/shell/ShellRoot.h"
#include "tests/doubles/ScriptedServiceManager.h"
#include "tests/e2e/LiveModem.h"
#include "tests/support/ProcessStatus.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/widgets/SeenText.h"
#include "tests/support/widgets/TestTranslation.h"
#include "tests/support/widgets/WidgetShots.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <type_traits>

using namespace Qt::StringLiterals;

namespace {

// Callers whose names look like markup, through the real service on the
// simulated line and, once, on the fake modem: the desktop's status bar,
// details pane, pop-up and call details show each name as it came, and an
// <img> naming /dev/zero is never read (it would eat the memory).
template<class Line>
class CallerTextLive : public Line {
protected:
    ShellRoot root;
    DesktopState& state = root.state;
    MainWindowHost& windows = root.windows;
    DesktopWindows& registry = root.useProgramWindows(&popUp);

    void SetUp() override
    {
        Line::SetUp();
        ASSERT_TRUE(QDir(this->env.programFolder()).mkpath(u"Data/Log"_s));
        // LoadTranslation returns 0 on success; TearDown resets the translation so later tests
        // start without one.
        ASSERT_EQ(LoadTranslation(QStringLiteral(RINGVALE_SOURCE_DIR "/data/Trans/English.txt")), 0);
        state.bServiceMode = false;
        // TearDown points the services back at the root's own pop-up before this messenger is
        // destroyed.
        state.services.popUp = &popUp;
        this->set(u"Events\\TabInCommingCall"_s, u"chkICViewCD"_s, u"1"_s);
        this->set(u"Events\\TabInCommingCall"_s, u"cmbCallDisplayStyleIncomming"_s, u"0"_s);
        this->set(u"Events\\TabInCommingCall"_s, u"chkWhenCallerID"_s, u"0"_s);
    }
    void TearDown() override
    {
        // The pop-up and main window go before Line::TearDown stops the service, so neither
        // outlives the line they listen to.
        popUp.Unload();
        windows.unload();
        state.services.popUp = &root.popUp;
        ResetTranslation();
        Line::TearDown();
        state.bServiceMode = false;
        state.bMainHidden = false;
    }

    // A whole call from the caller: on the simulated line, or offered there
    // and announced and identified by the fake modem.
    void call(const QString& number, const QString& name)
    {
        LiveLine::ToolRun run;
        // Chosen at compile time per type parameter, so the modem branch can use received() and
        // tool(), which only the modem fixture is called with.
        if constexpr (std::is_same_v<Line, LiveModem>) {
            // The modem hears its set-up at the start and after each call:
            // the call comes once it has.
            const auto setUps = [&] { return this->received().count(u"received: AT#CID=1"_s); };
            ASSERT_TRUE(waitUntil([&] { return setUps() > m_setUps; }, 10000))
                << this->received().toStdString();
            m_setUps = setUps();
            run = this->tool(u"ringvale-modem"_s,
                {u"call"_s, u"--number"_s, number, u"--name"_s, name, u"--rings"_s, u"2"_s}, 40000);
        } else {
            run = this->line({u"call"_s, u"--number"_s, number, u"--name"_s, name, u"--rings"_s, u"2"_s});
        }
        // A non-zero exit means the tool could not play the call, so later waits would only time
        // out.
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    }

    // Resident set size of this test process, in kB, read from its process status.
    static qint64 residentKb() { return ProcessStatusKb(QCoreApplication::applicationPid(), "VmRSS"); }

    // The grid row that shows the number, or 0.
    qint32 rowOf(const QString& number) const
    {
        // Grid rows count from 1, which leaves 0 free to mean "not found".
        for (qint32 row = 1; row <= window->vbalGrid1->Rows(); ++row)
            if (window->vbalGrid1->CellText(row, CallColumn::CallerNumber) == number)
                return row;
        return 0;
    }

    // What the call details window shows of the row's caller.
    QString detailsOf(qint32 row)
    {
        window->vbalGrid1->SetSelectedRow(row);
        QString from;
        QTimer look;
        // registry.open runs the details window modally, so this 20 ms timer fires inside its
        // loop. It reads the label, saves a shot and rejects the window, and open then returns
        // with from filled.
        QObject::connect(&look, &QTimer::timeout, [&] {
            auto* details = qobject_cast<frmCallDetails*>(QApplication::activeModalWidget());
            if (!details)
                return;
            look.stop();
            from = SeenText(details->lblFromInf);
            EXPECT_TRUE(WidgetShots::save(details, u"caller-text-details.png"_s));
            details->done(QDialog::Rejected);
        });
        look.start(20);
        // A window nobody closes would hang the test: it ends it instead.
        QTimer::singleShot(testTimeout(10000), [] {
            if (auto* details = qobject_cast<frmCallDetails*>(QApplication::activeModalWidget()))
                details->done(QDialog::Rejected);
        });
        WindowRequest request;
        request.owner = window;
        request.calls = window->vbalGrid1;
        registry.open(u"frmCallDetails"_s, request);
        return from;
    }

    ScriptedDialogs& dialogs = root.services.dialogs;
    ScriptedServiceManager manager;
    ServiceManagerOverride managerInstalled{manager};
    RecordingTrays trays;
    frmMessenger popUp;
    frmMain* window = nullptr;

private:
    qsizetype m_setUps = 0;
};

using Lines = ::testing::Types<LiveLine, LiveModem>;
// Each test runs twice, once on LiveLine and once on LiveModem.
TYPED_TEST_SUITE(CallerTextLive, Lines);

TYPED_TEST(CallerTextLive, NamesThatLookLikeMarkupAreShownAsTheyCame)
{
    ASSERT_NO_FATAL_FAILURE(this->start());
    this->window = dynamic_cast<frmMain*>(&this->windows.load(true));
    frmMain* window = this->window;
    ASSERT_NE(window, nullptr);
    this->state.bDisplayIC = true;
    this->state.sCallDisplay = 0;
    this->state.bWhenCallerID = false;
    this->state.bAnimate = false;
    this->state.bClosePersonal = false;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Calls start only after the window has heard at least one line status from the service.
    ASSERT_TRUE(waitUntil([&] { return window->client().lineStatusCount() > 0; }, 10000));
    const auto* statusBar = window->findChild<QLabel*>(u"panel3"_s);
    ASSERT_NE(statusBar, nullptr);
    // Baseline for the memory check at the end of the test.
    const qint64 before = this->residentKb();
    ASSERT_GT(before, 0);

    const struct {
        QString name;
        QString number;
    } callers[] = {{u"<img src=/dev/zero>"_s, u"5550101"_s}, {u"<h1>BIG</h1>"_s, u"5550102"_s}};
    int calls = 0;
    for (const auto& c : callers) {
        SCOPED_TRACE(c.name.toStdString());
        // What the window shows while the caller is on the line.
        QStringList statusTexts;
        QString popUpName, paneName, paneNumber;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            // Only changes are recorded. value() on an empty list gives an empty string, so the
            // first non-empty status is always kept.
            if (const QString status = SeenText(statusBar);
                statusTexts.value(statusTexts.size() - 1) != status)
                statusTexts << status;
            // Captured once per caller, when the pop-up first shows this caller's number.
            if (popUpName.isEmpty() && this->popUp.IsLoaded()
                && SeenText(this->popUp.lblCallerNumber) == c.number) {
                popUpName = SeenWholeText(this->popUp.lblCallerName);
                paneName = SeenWholeText(window->lblMainCallerName);
                paneNumber = SeenWholeText(window->lblMainCallerNumber);
                EXPECT_TRUE(WidgetShots::save(window, u"caller-text-main-"_s + c.number + u".png"_s));
                EXPECT_TRUE(
                    WidgetShots::save(this->popUp.window(), u"caller-text-popup-"_s + c.number + u".png"_s));
            }
        });
        look.start(5);
        ASSERT_NO_FATAL_FAILURE(this->call(c.number, c.name));
        // waitForIdles takes the running total of calls, so the second caller waits for 2.
        ASSERT_TRUE(this->waitForIdles(++calls, 20000));
        look.stop();
        EXPECT_EQ(popUpName, c.name);
        EXPECT_EQ(paneName, c.name);
        EXPECT_EQ(paneNumber, c.number);
        // For example "<h1>BIG</h1> 5550102", the name and number as the caller sent them.
        EXPECT_TRUE(statusTexts.contains(c.name + u' ' + c.number))
            << statusTexts.join(u" | "_s).toStdString();

        ASSERT_TRUE(waitUntil([&] { return this->rowOf(c.number) > 0; }, 10000));
        EXPECT_EQ(this->detailsOf(this->rowOf(c.number)),
            WithOwnDirection(c.name) + u" - "_s + WithOwnDirection(c.number));
        // Unloading makes the next caller's pop-up a fresh one, so popUpName is filled from that
        // call only.
        this->popUp.Unload();
    }
    const qint64 after = this->residentKb();
    // 50 * 1024 kB is 51200 kB; growth past that counts as the image being read.
    EXPECT_LT(after - before, 50 * 1024) << before << " kB before, " << after << " kB after";
}

} // namespace
