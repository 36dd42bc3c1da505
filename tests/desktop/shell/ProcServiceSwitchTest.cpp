#include "desktop/shell/ProcServiceSwitch.h"

#include "common/RegistryRoutines.h"
#include "desktop/foundation/DesktopState.h"
#include "desktop/foundation/ServiceClient.h"
#include "desktop/foundation/Translation.h"
#include "desktop/settings/MainDevices.h"
#include "desktop/settings/frmProperties.h"
#include "desktop/shell/NTServiceControl.h"
#include "desktop/shell/ServiceLink.h"
#include "desktop/shell/frmProc.h"
#include "platform/ProgramLauncher.h"
#include "tests/desktop/foundation/RecordingWindows.h"
#include "tests/desktop/foundation/TestServices.h"
#include "tests/support/ChannelListener.h"
#include "tests/support/FakeSystemctl.h"
#include "tests/support/TestClock.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitUntil.h"

#include <QCheckBox>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

struct RecordingLauncher final : ProgramLauncher {
    LaunchResult Start(const QString& program, const QStringList& arguments, WindowStyle) override
    {
        started << (QStringList{program} + arguments).join(u' ');
        return {};
    }
    QStringList started;
};

} // namespace

// "Run as a service" ticked in the properties window and OK pressed, with the
// link's own service control over systemctl.
TEST(ProcServiceSwitchTest, TickingRunAsAServiceInstallsTheUnitOrKeepsThePlainProcess)
{
    const struct {
        const char* what;
        bool installFails;
        bool serviceMode;
        bool plainStarted;
    } rows[] = {{"installed and started", false, true, false},
        // Nothing watches the line otherwise: the plain process comes back.
        {"the install fails", true, false, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TestEnvironment env;
        env.installDefaults();
        TestClock clock;
        DesktopState state;
        TestServices services{state};
        DesktopDevices devices{services.backends};
        state.services.devices = &devices;
        FakeSystemctl fake;
        ASSERT_TRUE(fake.isValid());
        fake.setStateAfter(u"daemon-reload"_s, u"loaded"_s, u"inactive"_s);
        fake.setStateAfter(u"start"_s, u"loaded"_s, u"active"_s);
        if (row.installFails) {
            fake.setExitStatus(u"daemon-reload"_s, 1);
            fake.setExitStatus(u"start"_s, 5);
        }
        state.bServiceMode = false;
        state.bExiting = false;
        ServiceClient client;
        ServiceLink link(state, client, nullptr);
        frmProc panel(state, link);
        link.Form_Load();
        state.sAppFolder = u"/opt/ringvale/"_s;
        auto launcher = std::make_unique<RecordingLauncher>();
        RecordingLauncher& launches = *launcher;
        ProcServiceSwitch serviceSwitch(std::move(launcher));
        serviceSwitch.attach(&link, &panel);
        state.services.serviceSwitch = &serviceSwitch;
        ChannelListener listener(env, {u"305"_s});
        ASSERT_TRUE(listener.waitUntilListening());

        RecordingWindows windows;
        auto properties = std::make_unique<frmProperties>(state, &client, windows);
        frmProperties& form = *properties;
        ASSERT_FALSE(form.ChkRunAsProc->isHidden());
        form.ChkRunAsProc->setCheckState(Qt::Checked);
        form.cmdOK_Click();
        ASSERT_TRUE(waitUntil([&] { return !form.IsOkRunning(); }));

        EXPECT_EQ(listener.waitForLines(1), QList<QByteArray>{"305 UNLOAD"});
        EXPECT_EQ(state.bServiceMode, row.serviceMode);
        EXPECT_EQ(QFileInfo::exists(ServiceUnitPath()), row.serviceMode);
        EXPECT_EQ(launches.started,
            row.plainStarted ? QStringList{u"/opt/ringvale/RingvaleSvc -gc"_s} : QStringList{});
        EXPECT_EQ(
            RegistryRoutines::forProduct(u"Properties\\TabGeneral"_s).getString(u"ChkRunAsProc"_s), u"1");

        state.bExiting = true;
        properties.reset();
        state.services.serviceSwitch = nullptr;
        state.bServiceMode = false;
        state.bExiting = false;
        state.sAppFolder.clear();
    }
}

// Whether the service runs, which the properties window's OK asks after an
// install, is answered once systemd has; the event loop is free meanwhile
// (a slow systemctl shows as an answer that comes later, not as a wait).
TEST(ProcServiceSwitchTest, WhetherTheServiceRunsIsAnsweredOnceSystemdHas)
{
    const struct {
        const char* active;
        bool running;
    } rows[] = {{"active", true}, {"activating", true}, {"inactive", false}, {"deactivating", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.active);
        TestEnvironment env;
        env.installDefaults();
        FakeSystemctl fake;
        ASSERT_TRUE(fake.isValid());
        fake.setState(u"loaded"_s, QString::fromLatin1(row.active));
        fake.setDelay(300);
        DesktopState state;
        TestServices services{state};
        ServiceClient client;
        ServiceLink link(state, client, nullptr);
        frmProc panel(state, link);
        ProcServiceSwitch serviceSwitch(std::make_unique<RecordingLauncher>());
        serviceSwitch.attach(&link, &panel);
        ASSERT_FALSE(link.service.stateKnown());

        std::optional<bool> answer;
        serviceSwitch.ReadServiceRunning([&answer](bool running) { answer = running; });
        EXPECT_FALSE(answer.has_value()) << "answered before systemd did";
        ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, row.running);

        // Read now: answered at once.
        answer.reset();
        serviceSwitch.ReadServiceRunning([&answer](bool running) { answer = running; });
        EXPECT_EQ(answer, std::optional<bool>(row.running));
        serviceSwitch.attach(nullptr, nullptr);
    }
}
