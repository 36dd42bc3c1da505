/*
 * Tests the service manager panel frmProc and its ServiceLink against a systemd user unit. The
 * tests cover button captions and enablement for each ActiveState, which systemctl verbs a click
 * or InstallRunServ and UnInstallRunServ issue, how bServiceMode and the stored ChkRunAsProc
 * setting end up, and the one-line reasons written to stderr. The fixture stores "0" for
 * ChkRunAsProc, runs Form_Load, shows the panel and turns its polling off, so each test drives
 * refreshes itself and calls settle until no systemctl call is pending. ScriptedServiceManager,
 * installed for a scope by ServiceManagerOverride, records verbs and request times. FakeSystemctl
 * records the exact argument lists.
 */
#include "desktop/shell/frmProc.h"

#include "common/RegistryRoutines.h"
#include "desktop/foundation/DesktopState.h"
#include "desktop/foundation/ServiceClient.h"
#include "desktop/shell/NTServiceControl.h"
#include "desktop/shell/ServiceLink.h"
#include "tests/desktop/foundation/TestServices.h"
#include "tests/desktop/shell/SystemctlArguments.h"
#include "tests/doubles/ScriptedServiceManager.h"
#include "tests/support/FakeSystemctl.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestClock.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitUntil.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

namespace {

// The LoadState the doubles report for an existing unit. A removed unit is scripted as
// "not-found".
const QString kLoaded = QStringLiteral("loaded");

// The full argument lists FakeSystemctl records. Start and stop carry --no-block, so systemctl
// returns before the job ends, and the outcome shows up in the show reads that follow.
const QStringList kStart = ArgumentList({"--user", "start", "--no-block", kUnit});
const QStringList kStop = ArgumentList({"--user", "stop", "--no-block", kUnit});
const QStringList kReload = ArgumentList({"--user", "daemon-reload"});
const QStringList kEnable = ArgumentList({"--user", "enable", kUnit});
const QStringList kDisable = ArgumentList({"--user", "disable", kUnit});

class frmProcTest : public ::testing::Test {
protected:
    // First: the windows and links below hold it until they go.
    DesktopState state;
    // Built from state, so it has to stay declared after it.
    TestBackends backends{state};
    void SetUp() override
    {
        // The setting the buttons must leave alone, there to be overwritten.
        const RegistryRoutines general
            = RegistryRoutines::forProduct(QStringLiteral("Properties\\TabGeneral"));
        ASSERT_EQ(general.CreateKey(), QStringLiteral("0"));
        ASSERT_TRUE(general.setString(QStringLiteral("ChkRunAsProc"), QStringLiteral("0")));
        state.bServiceMode = false;
        link.Form_Load();
        // Form_Load sets sAppFolder itself. It is overwritten here with the test binary folder,
        // which PanelAtLoad checks.
        state.sAppFolder = TestEnvironment::binary(QString());
        {
            // Answers the read made as the panel is shown.
            ScriptedServiceManager shown;
            // The override lasts only for this block. Each test then installs its own manager
            // before it touches the service.
            const ServiceManagerOverride use(shown);
            form.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
            // Tests refresh when they want to; a tick in between would add requests.
            form.service.SetPolling(false);
            // Inside the block, so the read made on show is answered by `shown` before that
            // manager goes away.
            settle();
        }
    }

    // Until every systemctl asked for has answered.
    void settle()
    {
        // Fails the test if the client is still busy when waitUntil gives up.
        ASSERT_TRUE(waitUntil([&] { return form.service.isIdle(); }));
    }
    // InstallRunServ only reports its end through the callback. The event loop runs until that
    // callback fires, which also keeps `done` alive for as long as it is referenced.
    void installRunServ()
    {
        bool done = false;
        link.InstallRunServ([&done] { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }));
    }
    void unInstallRunServ()
    {
        bool done = false;
        link.UnInstallRunServ([&done] { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }));
    }
    void TearDown() override
    {
        state.bServiceMode = false;
        state.sAppFolder.clear();
    }

    // Read again on every call, so the tests see what was stored, not a cached value.
    static QString runAsProc()
    {
        return RegistryRoutines::forProduct(QStringLiteral("Properties\\TabGeneral"))
            .getString(QStringLiteral("ChkRunAsProc"));
    }

    // Writes a unit file as an earlier install would have.
    static void placeUnitFile()
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(ServiceUnitPath()).absolutePath()));
        QFile file(ServiceUnitPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Service]\n");
    }

    // On the box itself: the check box spans the panel, its middle is empty.
    void clickSystemAccount()
    {
        QTest::mouseClick(form.chkSystem, Qt::LeftButton, {}, QPoint(8, form.chkSystem->height() / 2));
    }

    // An empty array when the file cannot be opened, for example when it is missing.
    static QByteArray readUnitFileText()
    {
        QFile file(ServiceUnitPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    TestEnvironment env;
    // elapsedMs in the tests reads this clock. The expected 3000 ms and 30000 ms waits are
    // measured on it.
    TestClock clock;
    ServiceClient client;
    ServiceLink link{state, client, nullptr};
    // Declared last: it takes state and link, so it is built after them and destroyed first.
    frmProc form{state, link};
};

// The defaults at load are a ticked system account, "LocalSystem" in a disabled account box, and a
// password box that masks each character. So "secret", at six characters, shows as six stars.
TEST_F(frmProcTest, PanelAtLoad)
{
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Service Manager"));
    EXPECT_EQ(form.chkSystem->text(), QStringLiteral("System Account"));
    EXPECT_TRUE(form.chkSystem->isChecked());
    EXPECT_EQ(form.lblAccount->text(), QStringLiteral("Account:"));
    EXPECT_EQ(form.lblPassword->text(), QStringLiteral("Password:"));
    EXPECT_EQ(form.cmdInstall->text(), QStringLiteral("Install Service"));
    EXPECT_EQ(form.cmdStart->text(), QStringLiteral("Start Service"));
    EXPECT_EQ(form.txtAccount->text(), QStringLiteral("LocalSystem"));
    EXPECT_FALSE(form.txtAccount->isEnabled());
    EXPECT_FALSE(form.txtPassword->isEnabled());
    EXPECT_FALSE(form.lblAccount->isEnabled());
    EXPECT_FALSE(form.lblPassword->isEnabled());
    EXPECT_EQ(state.sAppFolder, TestEnvironment::binary(QString())); // set again by SetUp
    form.txtPassword->setText(QStringLiteral("secret"));
    EXPECT_EQ(form.txtPassword->displayText(), QStringLiteral("******"));
}

// Unticking empties the account and enables the four widgets. Ticking again puts "LocalSystem"
// back and disables them, but the typed password survives both clicks.
TEST_F(frmProcTest, SystemAccountBoxSwitchesTheAccountFields)
{
    form.txtPassword->setText(QStringLiteral("pw"));
    clickSystemAccount(); // untick
    EXPECT_FALSE(form.chkSystem->isChecked());
    EXPECT_EQ(form.txtAccount->text(), QString());
    for (QWidget* w : QList<QWidget*>{form.txtAccount, form.txtPassword, form.lblAccount, form.lblPassword})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    form.txtAccount->setText(QStringLiteral("bob"));
    clickSystemAccount(); // tick
    EXPECT_EQ(form.txtAccount->text(), QStringLiteral("LocalSystem"));
    for (QWidget* w : QList<QWidget*>{form.txtAccount, form.txtPassword, form.lblAccount, form.lblPassword})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_EQ(form.txtPassword->text(), QStringLiteral("pw"));
}

// One expected panel per ActiveState and tick.
struct ButtonsRow {
    const char* activeState; // nullptr: no unit
    bool ticked;
    bool installed;
    const char* installCaption;
    bool installEnabled;
    // The test writes "~" into the caption before refreshing, so a row can assert that the caption
    // was left alone.
    const char* startCaption; // "~": unchanged
    bool startEnabled;
    bool accountEnabled; // the two boxes and their labels
    bool systemEnabled;
};

// Lets gtest name a failing row by its state and tick.
void PrintTo(const ButtonsRow& row, std::ostream* os)
{
    *os << (row.activeState ? row.activeState : "missing") << (row.ticked ? ", ticked" : ", not ticked");
}

class RefreshTable : public frmProcTest, public ::testing::WithParamInterface<ButtonsRow> { };

TEST_P(RefreshTable, ButtonsFollowTheUnit)
{
    const ButtonsRow& row = GetParam();
    ScriptedServiceManager manager;
    ServiceManagerOverride use(manager);
    if (row.activeState)
        manager.setState(kLoaded, QString::fromLatin1(row.activeState));
    form.chkSystem->setChecked(row.ticked);
    form.txtAccount->setText(QStringLiteral("typed"));
    form.txtPassword->setText(QStringLiteral("pw"));
    form.cmdStart->setText(QStringLiteral("~"));
    // A marker that survives only if no state read happened. The end of the test relies on this.
    form.lServiceState = -1;

    form.RefreshServiceButtons();
    settle();

    EXPECT_EQ(form.bServiceInstalled, row.installed);
    EXPECT_EQ(form.cmdInstall->text(), QString::fromLatin1(row.installCaption));
    EXPECT_EQ(form.cmdInstall->isEnabled(), row.installEnabled);
    EXPECT_EQ(form.cmdStart->text(), QString::fromLatin1(row.startCaption));
    EXPECT_EQ(form.cmdStart->isEnabled(), row.startEnabled);
    for (QWidget* w : QList<QWidget*>{form.txtAccount, form.txtPassword, form.lblAccount, form.lblPassword})
        EXPECT_EQ(w->isEnabled(), row.accountEnabled) << w->objectName().toStdString();
    EXPECT_EQ(form.chkSystem->isEnabled(), row.systemEnabled);
    // The state is read only for an installed unit; the boxes keep their text.
    EXPECT_EQ(form.lServiceState == -1, !row.installed);
    EXPECT_EQ(form.txtAccount->text(), QStringLiteral("typed"));
    EXPECT_EQ(form.txtPassword->text(), QStringLiteral("pw"));
}

// With no unit: Install is enabled, Start is disabled with its caption untouched, the account
// widgets follow the tick, and the system box stays enabled. With a unit: the caption becomes
// "Uninstall Service", enabled only while inactive, and the account widgets and system box are
// disabled whatever the tick. For example, "inactive" offers "Start Service", "active" offers
// "Stop Service", and during "activating" or "deactivating" Start is disabled and keeps "~".
INSTANTIATE_TEST_SUITE_P(States, RefreshTable,
    ::testing::Values(ButtonsRow{nullptr, true, false, "Install Service", true, "~", false, false, true},
        ButtonsRow{nullptr, false, false, "Install Service", true, "~", false, true, true},
        ButtonsRow{"inactive", true, true, "Uninstall Service", true, "Start Service", true, false, false},
        ButtonsRow{"inactive", false, true, "Uninstall Service", true, "Start Service", true, false, false},
        ButtonsRow{"activating", true, true, "Uninstall Service", false, "~", false, false, false},
        ButtonsRow{"activating", false, true, "Uninstall Service", false, "~", false, false, false},
        ButtonsRow{"deactivating", true, true, "Uninstall Service", false, "~", false, false, false},
        ButtonsRow{"deactivating", false, true, "Uninstall Service", false, "~", false, false, false},
        ButtonsRow{"active", true, true, "Uninstall Service", false, "Stop Service", true, false, false},
        ButtonsRow{"active", false, true, "Uninstall Service", false, "Stop Service", true, false, false}));

struct ClickRow {
    const char* name;
    const char* activeState; // nullptr: no unit
    bool install; // cmdInstall, else cmdStart
    // Only the non-show verbs between the click and settle.
    QStringList verbs; // asked for between the two refreshes
};

// Each row runs with service mode off and then on. Neither the buttons nor the install path may
// change bServiceMode or the stored "0". Rows with no verbs hit a button that the refresh
// disabled, such as Uninstall while active or Start while activating.
TEST_F(frmProcTest, ButtonsActOnTheServiceAndNeverSwitchServiceMode)
{
    const ClickRow rows[] = {
        {"install", nullptr, true, ArgumentList({"daemon-reload", "enable"})},
        {"uninstall a stopped service", "inactive", true, ArgumentList({"stop", "disable", "daemon-reload"})},
        {"uninstall a running service", "active", true, {}},
        {"start a stopped service", "inactive", false, ArgumentList({"start"})},
        {"stop a running service", "active", false, ArgumentList({"stop"})},
        {"start while starting", "activating", false, {}},
        {"start with no unit", nullptr, false, {}},
    };
    for (const bool serviceMode : {false, true}) {
        for (const ClickRow& row : rows) {
            // An earlier install row leaves a unit file behind. It is removed so every row starts
            // from the state it scripts.
            QFile::remove(ServiceUnitPath());
            ScriptedServiceManager manager;
            ServiceManagerOverride use(manager);
            if (row.activeState)
                manager.setState(kLoaded, QString::fromLatin1(row.activeState));
            state.bServiceMode = serviceMode;
            form.chkSystem->setChecked(true);
            // Called directly, so the account widgets match the tick whatever the previous row
            // left.
            form.chkSystem_Click();
            form.txtPassword->setText(QStringLiteral("pw"));
            form.RefreshServiceButtons();
            settle();
            // Drops the show reads the refresh made, so only the click's requests are compared.
            manager.clearRequests();

            QTest::mouseClick(row.install ? form.cmdInstall : form.cmdStart, Qt::LeftButton);
            settle();

            QStringList verbs = manager.verbs();
            verbs.removeAll(QStringLiteral("show"));
            EXPECT_EQ(verbs, row.verbs) << row.name;
            EXPECT_EQ(state.bServiceMode, serviceMode) << row.name;
            EXPECT_EQ(runAsProc(), QStringLiteral("0")) << row.name;
            // An install with no unit clears the typed password.
            if (row.install && !row.activeState) {
                EXPECT_EQ(form.txtPassword->text(), QString()) << row.name;
            }
        }
    }
}

// First, a domain account with the box unticked is refused. No unit file is written, yet the
// password is still cleared and the typed account stays.
TEST_F(frmProcTest, InstallButtonShowsTheComposedAccountAndClearsThePassword)
{
    ScriptedServiceManager manager;
    ServiceManagerOverride use(manager);
    clickSystemAccount();
    form.txtAccount->setText(QStringLiteral("DOM\\bob"));
    form.txtPassword->setText(QStringLiteral("pw"));
    QTest::mouseClick(form.cmdInstall, Qt::LeftButton);
    settle();
    EXPECT_EQ(form.txtAccount->text(), QStringLiteral("DOM\\bob"));
    EXPECT_EQ(form.txtPassword->text(), QString());
    EXPECT_FALSE(QFileInfo::exists(ServiceUnitPath()));

    // The desktop user's own login is accepted. It is shown back prefixed with ".\", and the unit
    // file is written.
    form.txtAccount->setText(DesktopUserLogin());
    QTest::mouseClick(form.cmdInstall, Qt::LeftButton);
    settle();
    EXPECT_EQ(form.txtAccount->text(), QStringLiteral(".\\") + DesktopUserLogin());
    EXPECT_TRUE(QFileInfo::exists(ServiceUnitPath()));
}

TEST_F(frmProcTest, InstallRunServInstallsWaitsStartsAndSwitchesServiceModeOn)
{
    FakeSystemctl fake;
    ASSERT_TRUE(fake.isValid());
    fake.setStateAfter(QStringLiteral("daemon-reload"), kLoaded, QStringLiteral("inactive"));
    fake.setStateAfter(QStringLiteral("start"), kLoaded, QStringLiteral("active"));
    form.txtPassword->setText(QStringLiteral("pw"));

    installRunServ();

    // Reload and enable, then show until the unit is loaded, then start and show again.
    EXPECT_EQ(fake.calls(), (QList<QStringList>{kShow, kReload, kEnable, kShow, kStart, kShow}));
    EXPECT_TRUE(QFileInfo::exists(ServiceUnitPath()));
    EXPECT_EQ(form.txtPassword->text(), QString());
    EXPECT_EQ(link.lServiceState, 4);
    EXPECT_TRUE(state.bServiceMode);
    // The start waits three seconds on the test clock.
    EXPECT_EQ(clock.elapsedMs(), 3000);
}

// With the unit file already there: no reload and no enable, the file keeps its "[Service]" text,
// the password is not cleared, and the start still comes at 3000 ms.
TEST_F(frmProcTest, InstallRunServWithTheUnitThereStartsItAfterThreeSecondsWithoutWaiting)
{
    placeUnitFile();
    ScriptedServiceManager manager;
    ServiceManagerOverride use(manager);
    manager.setState(kLoaded, QStringLiteral("inactive"));
    manager.setStateAfter(QStringLiteral("start"), kLoaded, QStringLiteral("active"));
    form.txtPassword->setText(QStringLiteral("pw"));

    installRunServ();

    EXPECT_EQ(manager.verbs(), ArgumentList({"show", "start", "show"}));
    EXPECT_EQ(manager.requests().at(1).atMs, 3000);
    EXPECT_EQ(form.txtPassword->text(), QStringLiteral("pw"));
    EXPECT_EQ(readUnitFileText(), QByteArray("[Service]\n"));
    EXPECT_TRUE(state.bServiceMode);
}

// The state stays "deactivating" after the reload, so the polling gives up after 30 s and the
// start goes out anyway. 30 s of polling plus the 3 s before the start puts it between 33000 and
// 34000 ms.
TEST_F(frmProcTest, InstallRunServGoesOnWhenTheStateNeverComes)
{
    ScriptedServiceManager manager;
    ServiceManagerOverride use(manager);
    manager.setStateAfter(QStringLiteral("daemon-reload"), kLoaded, QStringLiteral("deactivating"));

    installRunServ();

    const QStringList verbs = manager.verbs();
    const qsizetype start = verbs.indexOf(QStringLiteral("start"));
    ASSERT_GE(start, 0);
    const qint64 startedAt = manager.requests().at(start).atMs;
    EXPECT_GE(startedAt, 33000);
    EXPECT_LE(startedAt, 34000);
    // The polls between enable and the start covered the 30 seconds.
    EXPECT_GE(start - 3, 30);
    // Nor did it ever run: 30 s after the start the unit is removed again
    // and the desktop goes on plain.
    const qsizetype disable = verbs.indexOf(QStringLiteral("disable"), start);
    ASSERT_GT(disable, start);
    EXPECT_GE(manager.requests().at(disable).atMs, startedAt + 30000);
    EXPECT_FALSE(state.bServiceMode);
    EXPECT_EQ(runAsProc(), QStringLiteral("0"));
}

// The start is scripted to fail too, yet only the reload's error is printed, as one exact line.
// Enable is never asked for after that failure.
TEST_F(frmProcTest, InstallRunServThatInstallsNothingLeavesServiceModeOffAndSaysWhy)
{
    ScriptedServiceManager manager;
    ServiceManagerOverride use(manager);
    manager.setResult(
        QStringLiteral("daemon-reload"), 1, QStringLiteral("Failed to reload daemon: Access denied"));
    manager.setResult(QStringLiteral("start"), 5, QStringLiteral("Unit RingvaleSvc.service not found."));

    ::testing::internal::CaptureStderr();
    installRunServ();
    const std::string said = ::testing::internal::GetCapturedStderr();

    EXPECT_FALSE(state.bServiceMode);
    EXPECT_EQ(said, "RingvaleSvc.service was not installed: Failed to reload daemon: Access denied\n");
    EXPECT_FALSE(manager.verbs().contains(QStringLiteral("enable")));
}

// The unit loads and runs, so service mode goes on. Still, the enable error is reported as a
// partial install.
TEST_F(frmProcTest, InstallRunServWhoseEnableFailsSaysSoThoughTheUnitRuns)
{
    ScriptedServiceManager manager;
    ServiceManagerOverride use(manager);
    // The reload loaded the unit; enabling it for the next login fails.
    manager.setStateAfter(QStringLiteral("daemon-reload"), kLoaded, QStringLiteral("inactive"));
    manager.setStateAfter(QStringLiteral("start"), kLoaded, QStringLiteral("active"));
    manager.setResult(
        QStringLiteral("enable"), 1, QStringLiteral("Failed to enable unit: Read-only file system"));

    ::testing::internal::CaptureStderr();
    installRunServ();
    const std::string said = ::testing::internal::GetCapturedStderr();

    EXPECT_TRUE(state.bServiceMode);
    EXPECT_TRUE(manager.verbs().contains(QStringLiteral("start")));
    EXPECT_NE(said.find("RingvaleSvc.service was installed, but not wholly: "), std::string::npos) << said;
    EXPECT_NE(said.find("Read-only file system"), std::string::npos) << said;
}

// A refused account stops the install before anything is written and leaves exactly one line on
// stderr.
TEST_F(frmProcTest, InstallRunServWithARefusedAccountWritesNothing)
{
    ScriptedServiceManager manager;
    ServiceManagerOverride use(manager);
    clickSystemAccount();
    form.txtAccount->setText(QStringLiteral("DOM\\bob"));

    ::testing::internal::CaptureStderr();
    installRunServ();
    const std::string said = ::testing::internal::GetCapturedStderr();

    EXPECT_FALSE(QFileInfo::exists(ServiceUnitPath()));
    EXPECT_FALSE(state.bServiceMode);
    EXPECT_NE(said.find("was not installed"), std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line";
}

// Installed and started, but the service never ran under systemd: nothing
// would watch the line, so the unit goes again, "0" is stored (a plain
// service refuses to run under "1") and the reason is said.
TEST_F(frmProcTest, InstallRunServWhoseUnitDoesNotStartRemovesItAndStoresZero)
{
    // The first row starts cleanly (exit 0) but the unit reads "failed", and the message is built
    // from that state. The second row's start exits 1, and systemctl's own error text is passed
    // on.
    const struct {
        const char* name;
        int startStatus;
        const char* startError;
        const char* afterStart; // ActiveState once started
        const char* said;
    } rows[] = {
        {"the unit fails", 0, "", "failed",
            "RingvaleSvc.service did not start: RingvaleSvc.service is failed after its start"},
        {"the start is refused", 1, "Failed to start RingvaleSvc.service: Unit is masked.", "inactive",
            "RingvaleSvc.service did not start: Failed to start RingvaleSvc.service: Unit is masked."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QFile::remove(ServiceUnitPath());
        // Stored as "1" first, so the test proves it is turned back to "0".
        ASSERT_TRUE(RegistryRoutines::forProduct(QStringLiteral("Properties\\TabGeneral"))
                        .setString(QStringLiteral("ChkRunAsProc"), QStringLiteral("1")));
        ScriptedServiceManager manager;
        ServiceManagerOverride use(manager);
        manager.setStateAfter(QStringLiteral("daemon-reload"), kLoaded, QStringLiteral("inactive"));
        manager.setStateAfter(QStringLiteral("start"), kLoaded, QString::fromLatin1(row.afterStart));
        manager.setResult(QStringLiteral("start"), row.startStatus, QString::fromLatin1(row.startError));
        // After disable, the unit reads as gone.
        manager.setStateAfter(
            QStringLiteral("disable"), QStringLiteral("not-found"), QStringLiteral("inactive"));

        const qint64 before = clock.elapsedMs();
        ::testing::internal::CaptureStderr();
        installRunServ();
        const std::string said = ::testing::internal::GetCapturedStderr();

        EXPECT_FALSE(state.bServiceMode);
        EXPECT_EQ(runAsProc(), QStringLiteral("0"));
        EXPECT_FALSE(QFileInfo::exists(ServiceUnitPath()));
        const QStringList verbs = manager.verbs();
        const qsizetype start = verbs.indexOf(QStringLiteral("start"));
        ASSERT_GE(start, 0);
        EXPECT_GT(verbs.indexOf(QStringLiteral("disable"), start), start) << verbs.join(u' ').toStdString();
        EXPECT_NE(said.find(row.said), std::string::npos) << said;
        // The failure is seen in the show right after the start, well before the 30 s removal used
        // when no state ever comes.
        EXPECT_LT(clock.elapsedMs() - before, 10000) << "a failed unit is seen at once, not after a wait";
    }
}

TEST_F(frmProcTest, UnInstallRunServOfAStoppedServiceRemovesItAndSwitchesServiceModeOff)
{
    FakeSystemctl fake;
    ASSERT_TRUE(fake.isValid());
    placeUnitFile();
    fake.setState(kLoaded, QStringLiteral("inactive"));
    fake.setStateAfter(
        QStringLiteral("daemon-reload"), QStringLiteral("not-found"), QStringLiteral("inactive"));
    state.bServiceMode = true;

    unInstallRunServ();

    // Stop and a show, then stop, disable and reload, then shows until the unit reads "not-found".
    EXPECT_EQ(fake.calls(), (QList<QStringList>{kStop, kShow, kStop, kDisable, kReload, kShow, kShow}));
    EXPECT_FALSE(QFileInfo::exists(ServiceUnitPath()));
    EXPECT_EQ(link.lServiceState, 0);
    EXPECT_FALSE(state.bServiceMode);
}

// Stop exits 5 and disable exits 1 with no unit file present. The uninstall still counts as done:
// no show between the calls, no time passes on the test clock, and service mode goes off.
TEST_F(frmProcTest, UnInstallRunServWithNoServiceWaitsForNothing)
{
    FakeSystemctl fake;
    ASSERT_TRUE(fake.isValid());
    fake.setExitStatus(QStringLiteral("stop"), 5);
    fake.setExitStatus(QStringLiteral("disable"), 1);
    state.bServiceMode = true;

    unInstallRunServ();

    EXPECT_EQ(fake.calls(), (QList<QStringList>{kStop, kStop, kDisable, kShow}));
    EXPECT_FALSE(state.bServiceMode);
    EXPECT_EQ(clock.elapsedMs(), 0);
}

// Disable fails, so the unit file stays, service mode stays on, and the exact reason is printed.
TEST_F(frmProcTest, UnInstallRunServThatCannotRemoveKeepsServiceModeAndSaysWhy)
{
    ScriptedServiceManager manager;
    ServiceManagerOverride use(manager);
    placeUnitFile();
    manager.setState(kLoaded, QStringLiteral("inactive"));
    manager.setResult(QStringLiteral("disable"), 1, QStringLiteral("Failed to disable unit: Access denied"));
    state.bServiceMode = true;

    ::testing::internal::CaptureStderr();
    unInstallRunServ();
    const std::string said = ::testing::internal::GetCapturedStderr();

    EXPECT_TRUE(state.bServiceMode);
    EXPECT_TRUE(QFileInfo::exists(ServiceUnitPath()));
    EXPECT_EQ(said, "RingvaleSvc.service was not removed: Failed to disable unit: Access denied\n");
}

// close() only hides the panel. A hidden panel in plain mode stops polling, and service mode turns
// it back on.
TEST_F(frmProcTest, ClosingThePanelOnlyHidesItAndAPlainDesktopStopsAsking)
{
    form.UpdatePolling();
    EXPECT_TRUE(form.service.isPolling()) << "a panel on screen follows the unit";
    form.close();
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.service.isPolling());
    state.bServiceMode = true;
    form.UpdatePolling();
    EXPECT_TRUE(form.service.isPolling());
}

// While hidden in service mode, the polling keeps reading the unit. It keeps the Start caption
// current and issues nothing but show.
TEST_F(frmProcTest, InServiceModeTheStateIsReadEverySecondWhileHidden)
{
    ScriptedServiceManager manager;
    ServiceManagerOverride use(manager);
    manager.setState(kLoaded, QStringLiteral("active"));
    form.hide();
    state.bServiceMode = true;
    form.UpdatePolling();
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.cmdStart->text() == u"Stop Service"; }, testTimeout(5000)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return manager.verbs().size() >= 2; }, testTimeout(5000)));
    EXPECT_EQ(manager.verbs().filter(QStringLiteral("show")), manager.verbs());
}

// Saves one PNG per look. Each old file is removed first, so a failed save cannot pass on a stale
// image.
TEST_F(frmProcTest, ScreenshotsOfThePanelsThreeLooks)
{
    const struct {
        const char* name;
        const char* activeState; // nullptr: no unit
        const char* startCaption;
    } looks[] = {{"missing", nullptr, "Start Service"}, {"stopped", "inactive", "Start Service"},
        {"running", "active", "Stop Service"}};
    const QString folder = QStringLiteral(RINGVALE_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const auto& look : looks) {
        ScriptedServiceManager manager;
        ServiceManagerOverride use(manager);
        if (look.activeState)
            manager.setState(kLoaded, QString::fromLatin1(look.activeState));
        form.RefreshServiceButtons();
        settle();
        EXPECT_EQ(form.cmdStart->text(), QString::fromLatin1(look.startCaption)) << look.name;
        const QString path = folder + QStringLiteral("/service-manager-") + QString::fromLatin1(look.name)
            + QStringLiteral(".png");
        QFile::remove(path);
        EXPECT_TRUE(form.grab().save(path)) << path.toStdString();
    }
}

} // namespace
