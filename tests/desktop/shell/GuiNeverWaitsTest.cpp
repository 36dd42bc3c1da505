#include "common/RegistryRoutines.h"
#include "desktop/foundation/DesktopState.h"
#include "desktop/foundation/ServiceClient.h"
#include "desktop/foundation/Translation.h"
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

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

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
        startup = std::make_unique<mdlMain>(state, windows);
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
    // The start-up's own questions: is a unit running, can one run here.
    ASSERT_TRUE(waitUntil([&] { return link->service.isIdle() && called(u"show-environment"_s); }));
    EXPECT_FALSE(state.bServiceMode);
    EXPECT_FALSE(link->service.isPolling());
    fake.clearCalls();

    // Three of the old once-a-second refreshes would have come by now.
    EXPECT_TRUE(staysFalse([&] { return !fake.calls().isEmpty(); }, 3500))
        << fake.calls().size() << " runs, the first: " << fake.calls().value(0).join(u' ').toStdString();
}
