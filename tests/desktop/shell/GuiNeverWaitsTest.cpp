#include "common/RegistryRoutines.h"
#include "desktop/foundation/DesktopState.h"
#include "desktop/foundation/ServiceClient.h"
#include "desktop/settings/frmProperties.h"
#include "desktop/shell/DesktopWindows.h"
#include "desktop/shell/MainWindowFrame.h"
#include "desktop/shell/ServiceLink.h"
#include "desktop/shell/mdlMain.h"
#include "tests/desktop/shell/RecordingTray.h"
#include "tests/desktop/shell/ShellRoot.h"
#include "tests/e2e/LiveLine.h"
#include "tests/support/FakeSystemctl.h"
#include "tests/support/GuiStallProbe.h"
#include "tests/support/TestClock.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/widgets/TestTranslation.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The real start-up (mdlMain), main window and link over the real service on
// the simulated line, with a stand-in systemctl that can be slow: the GUI
// thread must never wait for it.
class GuiNeverWaits : public LiveLine {
protected:
    // First: the windows and links below hold it until they go.
    ShellRoot root;
    DesktopState& state = root.state;
    MainWindowHost& windows = root.windows;
    // The windows the main window loads and opens, as the program's.
    DesktopWindows& registry = root.useProgramWindows();
    void SetUp() override
    {
        LiveLine::SetUp();
        ASSERT_TRUE(fake.isValid());
        state.bServiceMode = false;
        state.bExiting = false;
        set(QString(), u"First"_s, u"0"_s);
    }
    void TearDown() override
    {
        windows.unload();
        startup.reset();
        ResetTranslation();
        LiveLine::TearDown();
        state.bStartingUp = false;
        state.bServiceMode = false;
        state.bExiting = false;
        state.bMainHidden = false;
    }

    // The start-up, shown; the link the window made.
    ServiceLink* startDesktop()
    {
        startup = std::make_unique<mdlMain>(state, windows, root.client);
        if (startup->Main({}) != mdlMain::Outcome::Running)
            return nullptr;
        MainWindowFrame* window = windows.loaded();
        if (!window || !window->IsWindowVisible())
            return nullptr;
        return window->link();
    }
    bool called(const QString& verb) const
    {
        const QList<QStringList> calls = fake.calls();
        return std::any_of(
            calls.begin(), calls.end(), [&](const QStringList& call) { return call.contains(verb); });
    }

    FakeSystemctl fake;
    RecordingTrays trays;
    std::unique_ptr<mdlMain> startup;
};

} // namespace

TEST_F(GuiNeverWaits, StartingBesideAServiceUnderSystemdThatAnswersSlowly)
{
    ASSERT_NO_FATAL_FAILURE(LiveLine::start());
    set(u"Properties\\TabGeneral"_s, u"ChkRunAsProc"_s, u"1"_s);
    fake.setState(u"loaded"_s, u"active"_s);
    fake.setDelay(2000);

    ServiceLink* link = startDesktop();
    ASSERT_NE(link, nullptr) << "the window is shown when the start-up returns";
    GuiStallProbe probe;
    ASSERT_TRUE(waitUntil([&] { return link->bLinked && link->client.lineStatusCount() > 0; }, 20000))
        << "linked " << link->bLinked;
    probe.stop();
    RecordProperty("longest_stall_ms", int(probe.longestStallMs()));

    EXPECT_LT(probe.longestStallMs(), guiStallBound()) << "over " << probe.ticks() << " ticks";
    EXPECT_TRUE(state.bServiceMode);
    EXPECT_TRUE(link->service.isPolling());
    EXPECT_FALSE(called(u"start"_s)) << "a reachable service is left running";
}

TEST_F(GuiNeverWaits, InstallingTheServiceWithASlowSystemctl)
{
    ASSERT_NO_FATAL_FAILURE(LiveLine::start());
    // Due, but missing: the start-up installs it.
    set(u"Properties\\TabGeneral"_s, u"ChkRunAsProc"_s, u"1"_s);
    fake.setState(u"not-found"_s, u"inactive"_s);
    fake.setStateAfter(u"daemon-reload"_s, u"loaded"_s, u"inactive"_s);
    fake.setStateAfter(u"start"_s, u"loaded"_s, u"active"_s);
    fake.setDelay(2000);
    TestClock clock;

    ServiceLink* link = startDesktop();
    ASSERT_NE(link, nullptr) << "the window is shown when the start-up returns";
    EXPECT_EQ(clock.elapsedMs(), 0) << "no wait came before the window";
    GuiStallProbe probe;
    ASSERT_TRUE(waitUntil([&] { return link->bLinked && link->client.lineStatusCount() > 0; }, 60000));
    probe.stop();
    RecordProperty("longest_stall_ms", int(probe.longestStallMs()));

    EXPECT_LT(probe.longestStallMs(), guiStallBound()) << "over " << probe.ticks() << " ticks";
    EXPECT_TRUE(QFile::exists(env.configFolder() + u"/systemd/user/RingvaleSvc.service"_s));
    EXPECT_TRUE(called(u"enable"_s));
    EXPECT_TRUE(called(u"start"_s));
    EXPECT_TRUE(state.bServiceMode);
    // Before the install and after it, beside the window.
    EXPECT_EQ(trays.balloons().size(), 2) << trays.balloons().join(u'\n').toStdString();
}

TEST_F(GuiNeverWaits, APlainDesktopLeftIdleStartsNoSystemctl)
{
    ASSERT_NO_FATAL_FAILURE(LiveLine::start());
    set(u"Properties\\TabGeneral"_s, u"ChkRunAsProc"_s, u"0"_s);

    ServiceLink* link = startDesktop();
    ASSERT_NE(link, nullptr);
    ASSERT_TRUE(waitUntil([&] { return link->bLinked && link->client.lineStatusCount() > 0; }, 20000));
    // The start-up's own question: is a unit running.
    ASSERT_TRUE(waitUntil([&] { return link->service.isIdle() && called(u"show"_s); }));
    EXPECT_FALSE(state.bServiceMode);
    EXPECT_FALSE(link->service.isPolling());
    fake.clearCalls();

    // Three of the old once-a-second refreshes would have come by now.
    EXPECT_TRUE(staysFalse([&] { return !fake.calls().isEmpty(); }, 3500))
        << fake.calls().size() << " runs, the first: " << fake.calls().value(0).join(u' ').toStdString();
}

// The properties window's OK as a person gives it, opened from the main
// window: the line turned off and the program switched to run as a service
// under a systemd that answers slowly. The settings' write, the commands to
// the service with their pauses, the unit's install and start all happen
// while the window keeps to its event loop.
TEST_F(GuiNeverWaits, ThePropertiesWindowsOkSwitchingToTheServiceWithASlowSystemctl)
{
    ASSERT_NO_FATAL_FAILURE(LiveLine::start());
    set(u"Properties\\TabGeneral"_s, u"ChkRunAsProc"_s, u"0"_s);
    set(u"Properties\\TabLineStat"_s, u"cmbLineStat"_s, u"0"_s);
    ServiceLink* link = startDesktop();
    ASSERT_NE(link, nullptr);
    // The greeting is over and the service has answered its three HELLOs, as
    // by the time a person has opened the window: a late answer ("the line is
    // open") would otherwise be stored over the choice the OK stores.
    ASSERT_TRUE(waitUntil(
        [&] { return link->bLinked && !link->tmrHello.isActive() && link->client.lineStatusCount() >= 3; },
        20000));
    ASSERT_TRUE(waitUntil([&] { return link->service.isIdle() && called(u"show"_s); }));
    fake.setStateAfter(u"daemon-reload"_s, u"loaded"_s, u"inactive"_s);
    fake.setStateAfter(u"start"_s, u"loaded"_s, u"active"_s);
    fake.setDelay(2000);
    fake.clearCalls();

    std::optional<GuiStallProbe> probe;
    QPointer<frmProperties> form;
    // The timers below end with the test.
    QObject scope;
    QTimer::singleShot(0, &scope, [&] {
        form = qobject_cast<frmProperties*>(QApplication::activeModalWidget());
        if (!form)
            return;
        form->OpenPage(2);
        form->ptnOff->setChecked(true);
        // Offered once the slow systemd has answered the window's question.
        if (!waitUntil([&] { return form->ChkRunAsProc->isEnabled(); }, 20000))
            return;
        form->ChkRunAsProc->setChecked(true);
        probe.emplace();
        QTest::mouseClick(form->cmdOK, Qt::LeftButton);
    });
    // Whatever went wrong, the modal loop ends.
    QTimer::singleShot(testTimeout(60000), &scope, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->hide();
    });
    // As the toolbar opens it: over the main window, on its first page.
    // Returns once OK has hidden the window.
    WindowRequest request;
    request.owner = dynamic_cast<QWidget*>(windows.loaded());
    request.page = u"1"_s;
    registry.open(u"frmProperties"_s, request);
    ASSERT_NE(form, nullptr) << "the properties window was shown modally";
    ASSERT_TRUE(probe);
    probe->stop();
    RecordProperty("longest_stall_ms", int(probe->longestStallMs()));

    EXPECT_LT(probe->longestStallMs(), guiStallBound()) << "over " << probe->ticks() << " ticks";
    EXPECT_FALSE(form->IsOkRunning());
    EXPECT_TRUE(QFile::exists(env.configFolder() + u"/systemd/user/RingvaleSvc.service"_s));
    EXPECT_TRUE(called(u"enable"_s));
    EXPECT_TRUE(called(u"start"_s));
    EXPECT_TRUE(state.bServiceMode);
    EXPECT_EQ(RegistryRoutines::forProduct(u"Properties\\TabGeneral"_s).getString(u"ChkRunAsProc"_s), u"1");
    EXPECT_EQ(RegistryRoutines::forProduct(u"Properties\\TabLineStat"_s).getString(u"cmbLineStat"_s), u"1");
}
