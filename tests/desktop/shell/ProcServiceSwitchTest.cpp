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
#include "tests/support/widgets/LayoutChecks.h"
#include "tests/support/widgets/WidgetShots.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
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

// The program's switch over a link with no window, as the properties window
// (made over it) reaches the service; the plain starts are recorded.
struct PropertiesOverTheSwitch {
    PropertiesOverTheSwitch()
    {
        m_state.services.devices = &devices;
        m_state.bServiceMode = false;
        link.Form_Load();
        serviceSwitch.attach(&link, &panel);
        m_state.services.serviceSwitch = &serviceSwitch;
        properties = std::make_unique<frmProperties>(m_state, &client, windows);
    }
    ~PropertiesOverTheSwitch()
    {
        m_state.bExiting = true;
        properties.reset();
        m_state.services.serviceSwitch = nullptr;
        m_state.bExiting = false;
    }
    PropertiesOverTheSwitch(const PropertiesOverTheSwitch&) = delete;
    PropertiesOverTheSwitch& operator=(const PropertiesOverTheSwitch&) = delete;

    DesktopState m_state;
    TestServices services{m_state};
    DesktopDevices devices{services.backends};
    ServiceClient client;
    ServiceLink link{m_state, client, nullptr};
    frmProc panel{m_state, link};
    RecordingLauncher* launches = new RecordingLauncher;
    ProcServiceSwitch serviceSwitch{std::unique_ptr<ProgramLauncher>(launches)};
    RecordingWindows windows;
    std::unique_ptr<frmProperties> properties;
};

} // namespace

// "Run as a service" ticked in the properties window and OK pressed, with the
// link's own service control over systemctl.
TEST(ProcServiceSwitchTest, TickingRunAsAServiceInstallsTheUnitOrKeepsThePlainProcess)
{
    const struct {
        const char* what;
        void (*script)(FakeSystemctl&);
        bool serviceMode;
        bool plainStarted;
        const char* stored;
        const char* reason; // in the message box; nullptr: no box
    } rows[] = {{"installed and started", [](FakeSystemctl&) {}, true, false, "1", nullptr},
        // Nothing watches the line otherwise: the plain process comes back,
        // and a stored "1" would keep it from running.
        {"the install fails",
            [](FakeSystemctl& fake) {
                fake.setExitStatus(u"daemon-reload"_s, 1);
                fake.setStderr(u"daemon-reload"_s, "Failed to connect to bus: No medium found\n");
                fake.setExitStatus(u"start"_s, 5);
            },
            false, true, "0", "No medium found"},
        // The same where the unit is there but never runs: it goes again.
        {"installed, but the unit fails",
            [](FakeSystemctl& fake) { fake.setStateAfter(u"start"_s, u"loaded"_s, u"failed"_s); }, false,
            true, "0", "RingvaleSvc.service is failed"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TestEnvironment env;
        env.installDefaults();
        TestClock clock;
        FakeSystemctl fake;
        ASSERT_TRUE(fake.isValid());
        fake.setStateAfter(u"daemon-reload"_s, u"loaded"_s, u"inactive"_s);
        fake.setStateAfter(u"start"_s, u"loaded"_s, u"active"_s);
        fake.setStateAfter(u"disable"_s, u"not-found"_s, u"inactive"_s);
        row.script(fake);
        PropertiesOverTheSwitch over;
        DesktopState& state = over.m_state;
        state.sAppFolder = u"/opt/ringvale/"_s;
        ChannelListener listener(env, {u"305"_s});
        ASSERT_TRUE(listener.waitUntilListening());
        frmProperties& form = *over.properties;
        ASSERT_FALSE(form.ChkRunAsProc->isHidden());
        form.ChkRunAsProc->setCheckState(Qt::Checked);
        form.cmdOK_Click();
        ASSERT_TRUE(waitUntil([&] { return !form.IsOkRunning(); }));

        EXPECT_EQ(listener.waitForLines(1), QList<QByteArray>{"305 UNLOAD"});
        EXPECT_EQ(state.bServiceMode, row.serviceMode);
        EXPECT_EQ(QFileInfo::exists(ServiceUnitPath()), row.serviceMode);
        EXPECT_EQ(over.launches->started,
            row.plainStarted ? QStringList{u"/opt/ringvale/RingvaleSvc -gc"_s} : QStringList{});
        EXPECT_EQ(RegistryRoutines::forProduct(u"Properties\\TabGeneral"_s).getString(u"ChkRunAsProc"_s),
            QString::fromLatin1(row.stored));
        EXPECT_EQ(form.ChkRunAsProc->isChecked(), row.serviceMode);
        // systemd's own reason, where the person looks.
        ASSERT_TRUE(
            waitUntil([&] { return over.services.dialogs.messageRequests.size() == (row.reason ? 1 : 0); }));
        if (row.reason) {
            EXPECT_TRUE(
                over.services.dialogs.messageRequests.first().text.contains(QString::fromLatin1(row.reason)))
                << over.services.dialogs.messageRequests.first().text.toStdString();
        }
    }
}

// "Run as a service" is offered only once the user's service manager has
// answered, asked as the window opens without waiting for it; where it
// cannot be reached the box says why, and an OK installs nothing.
TEST(ProcServiceSwitchTest, RunAsAServiceWaitsForTheUserManagersAnswerAndSaysWhyItIsOff)
{
    const struct {
        const char* what;
        int status;
        QByteArray stderrText;
        bool enabled;
        const char* tip;
    } rows[] = {{"the manager answers", 0, {}, true, ""},
        {"no user manager", 1, "Failed to connect to bus: No medium found\n", false, "No medium found"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TestEnvironment env;
        env.installDefaults();
        FakeSystemctl fake;
        ASSERT_TRUE(fake.isValid());
        fake.setExitStatus(u"show-environment"_s, row.status);
        fake.setStderr(u"show-environment"_s, row.stderrText);
        fake.setDelay(300);
        PropertiesOverTheSwitch over;
        DesktopState& state = over.m_state;
        ChannelListener listener(env, {u"305"_s});
        ASSERT_TRUE(listener.waitUntilListening());
        frmProperties& form = *over.properties;
        form.show();
        EXPECT_FALSE(form.ChkRunAsProc->isHidden());
        EXPECT_FALSE(form.ChkRunAsProc->isEnabled()) << "offered before the manager answered";
        ASSERT_TRUE(waitUntil([&] {
            const QList<QStringList> calls = fake.calls();
            return !calls.isEmpty() && !form.ChkRunAsProc->toolTip().startsWith(u"Asking"_s);
        }));
        EXPECT_EQ(fake.calls().first(), (QStringList{u"--user"_s, u"show-environment"_s}));
        EXPECT_EQ(form.ChkRunAsProc->isEnabled(), row.enabled);
        if (row.enabled) {
            EXPECT_TRUE(form.ChkRunAsProc->toolTip().isEmpty());
        } else {
            form.OpenPage(0);
            EXPECT_TRUE(WidgetShots::save(&form, u"frmProperties-run-as-a-service-off.png"_s));
            EXPECT_TRUE(form.ChkRunAsProc->toolTip().contains(QString::fromLatin1(row.tip)))
                << form.ChkRunAsProc->toolTip().toStdString();
        }

        // Shift + right click on the box: the Service Manager panel offers
        // the install exactly where the box is on offer, and says why not in
        // the box's words.
        form.OpenPage(0);
        bool looked = false;
        WidgetShots::onNextModal([&](QWidget* modal) {
            auto* panel = qobject_cast<frmProc*>(modal);
            if (panel && QTest::qWaitFor([&] { return panel->service.isIdle(); }, testTimeout(10000))) {
                looked = true;
                EXPECT_EQ(panel->cmdInstall->text(), u"Install Service"_s);
                EXPECT_EQ(panel->cmdInstall->isEnabled(), row.enabled);
                EXPECT_EQ(panel->cmdInstall->toolTip(), form.ChkRunAsProc->toolTip());
                EXPECT_EQ(panel->lblWhyNot->isVisible(), !row.enabled);
                EXPECT_EQ(panel->lblWhyNot->text(), form.ChkRunAsProc->toolTip());
                EXPECT_EQ(LayoutChecks::misplaced(panel), QStringList());
                EXPECT_EQ(LayoutChecks::cut(panel), QStringList());
                if (!row.enabled) {
                    EXPECT_TRUE(WidgetShots::save(panel, u"service-manager-no-user-manager.png"_s));
                    // Clicked all the same: nothing is installed.
                    QTest::mouseClick(panel->cmdInstall, Qt::LeftButton);
                    EXPECT_TRUE(QTest::qWaitFor([&] { return panel->service.isIdle(); }, testTimeout(10000)));
                }
            }
            modal->close();
        });
        QTest::mouseClick(form.ChkRunAsProc, Qt::RightButton, Qt::ShiftModifier,
            QPoint(8, form.ChkRunAsProc->height() / 2));
        EXPECT_TRUE(looked) << "no Service Manager panel came up";
        EXPECT_FALSE(QFileInfo::exists(ServiceUnitPath()));

        if (!row.enabled) {
            // Ticked as stored, but not on offer: OK leaves the plain service.
            form.ChkRunAsProc->setCheckState(Qt::Checked);
            form.cmdOK_Click();
            ASSERT_TRUE(waitUntil([&] { return !form.IsOkRunning(); }));
            EXPECT_FALSE(state.bServiceMode);
            EXPECT_TRUE(staysFalse([&] { return !listener.waitForLines(0, 0).isEmpty(); }, 300));
            const QList<QStringList> calls = fake.calls();
            EXPECT_FALSE(std::any_of(calls.begin(), calls.end(),
                [](const QStringList& call) { return call.contains(u"daemon-reload"_s); }));
        }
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
