/*
 * Tests the systemd user-unit service control functions against a fake systemctl that records each
 * argument list and answers with scripted state, exit status and stderr. The tests cover the
 * command lines each function runs, how LoadState/ActiveState pairs map to numeric states, how a
 * failure returns systemctl's own exit status and message, which accounts ServiceInstall accepts
 * and how it rewrites them, and when the unit file is written, kept or removed. The fixture points
 * sAppFolder at the test binary's folder. TestEnvironment supplies a throw-away config folder for
 * the unit file.
 */
#include "desktop/shell/NTServiceControl.h"
#include "desktop/foundation/DesktopState.h"
#include "tests/desktop/shell/ServiceCalls.h"
#include "tests/desktop/shell/SystemctlArguments.h"
#include "tests/support/FakeSystemctl.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

namespace {

// A namespace of its own keeps the directive out of the files batched after this one.
namespace NTServiceControlTests {

using namespace ServiceCalls;

class NTServiceControlTest : public ::testing::Test {
protected:
    // First: the windows and links below hold it until they go.
    DesktopState state;
    void SetUp() override
    {
        // A fake that failed to set itself up would otherwise look like systemctl failing in every
        // test.
        ASSERT_TRUE(fake.isValid());
        state.sAppFolder = TestEnvironment::binary(QString()); // ends with "/"
    }
    void TearDown() override { state.sAppFolder.clear(); }

    // Gives an empty array when the unit file cannot be opened, so the caller cannot tell a
    // missing file from an empty one.
    static QByteArray unitFile()
    {
        QFile file(ServiceUnitPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    TestEnvironment env;
    FakeSystemctl fake;
};

TEST_F(NTServiceControlTest, UnitGoesToTheUsersSystemdFolder)
{
    // The unit file sits in the user's systemd folder below the environment's config folder.
    EXPECT_EQ(ServiceUnitPath(), env.configFolder() + QStringLiteral("/systemd/user/RingvaleSvc.service"));
}

TEST_F(NTServiceControlTest, EachFunctionRunsItsArgumentLists)
{
    // Each row's call is run with fresh recorded calls. The return value is ignored, and only the
    // argument lists are compared.
    const struct {
        const char* name;
        std::function<qint32()> call;
        QList<QStringList> expected;
    } rows[] = {
        {"ServiceGetState", [] { return ServiceGetState(); }, {kShow}},
        {"ServiceIsInstalled", [] { return ServiceIsInstalled(); }, {kShow}},
        {"ServiceStart", [] { return ServiceStart(); },
            {ArgumentList({"--user", "start", "--no-block", kUnit})}},
        {"ServiceStop", [] { return ServiceStop(); },
            {ArgumentList({"--user", "stop", "--no-block", kUnit})}},
        {"ServiceInstall",
            [this] {
                QString account = QStringLiteral("LocalSystem");
                return ServiceInstall(account, state.appFolder());
            },
            {ArgumentList({"--user", "daemon-reload"}), ArgumentList({"--user", "enable", kUnit})}},
        {"ServiceUninstall", [] { return ServiceUninstall(); },
            {ArgumentList({"--user", "stop", "--no-block", kUnit}),
                ArgumentList({"--user", "disable", kUnit}), ArgumentList({"--user", "daemon-reload"})}},
    };
    for (const auto& row : rows) {
        fake.clearCalls();
        row.call();
        EXPECT_EQ(fake.calls(), row.expected) << row.name;
    }
    // The rows run in order, so the uninstall, which comes last, is what must remove the file the
    // install row wrote.
    EXPECT_FALSE(QFileInfo::exists(ServiceUnitPath())) << "the uninstall removes the unit file";
}

struct StateRow {
    const char* loadState;
    const char* activeState;
    // The expected ServiceGetState value. installed is whether ServiceIsInstalled returns 0, which
    // means the unit is there.
    qint32 state;
    bool installed;
};

// Names each parameter in gtest's output as "loadState/activeState".
void PrintTo(const StateRow& row, std::ostream* os)
{
    *os << row.loadState << '/' << row.activeState;
}

class ServiceStateTable : public NTServiceControlTest, public ::testing::WithParamInterface<StateRow> { };

TEST_P(ServiceStateTable, MapsSystemdStatesToServiceStates)
{
    const StateRow& row = GetParam();
    fake.setState(QString::fromLatin1(row.loadState), QString::fromLatin1(row.activeState));
    EXPECT_EQ(ServiceGetState(), row.state);
    EXPECT_EQ(ServiceIsInstalled() == 0, row.installed);
}

// Only "loaded" counts as installed. For it, inactive and failed give 1, activating 2,
// deactivating 3, active 4 and reloading 5, and any other active state gives 0. Any other load
// state gives 0, whatever the active state.
INSTANTIATE_TEST_SUITE_P(States, ServiceStateTable,
    ::testing::Values(StateRow{"loaded", "inactive", 1, true}, StateRow{"loaded", "failed", 1, true},
        StateRow{"loaded", "activating", 2, true}, StateRow{"loaded", "deactivating", 3, true},
        StateRow{"loaded", "active", 4, true}, StateRow{"loaded", "reloading", 5, true},
        StateRow{"loaded", "maintenance", 0, true}, StateRow{"not-found", "inactive", 0, false},
        StateRow{"not-found", "active", 0, false}, StateRow{"masked", "inactive", 0, false},
        StateRow{"error", "inactive", 0, false}, StateRow{"bad-setting", "inactive", 0, false}));

TEST_F(NTServiceControlTest, UnreadableStateIsNone)
{
    // systemctl failing (no user manager to talk to, say) and answers without
    // one of the two properties.
    fake.setState(QStringLiteral("loaded"), QStringLiteral("active"));
    // A non-zero exit from show outweighs the scripted state: the state reads 0 and
    // ServiceIsInstalled reports 1.
    fake.setExitStatus(QStringLiteral("show"), 1);
    fake.setStderr(QStringLiteral("show"), "Failed to connect to bus: No medium found\n");
    EXPECT_EQ(ServiceGetState(), 0);
    EXPECT_EQ(ServiceIsInstalled(), 1);
    // The last error is systemctl's stderr with its trailing newline dropped.
    EXPECT_EQ(ServiceLastError(), QStringLiteral("Failed to connect to bus: No medium found"));

    fake.setExitStatus(QStringLiteral("show"), 0);
    // With only one of the two properties in the answer, the state is unknown and the unit counts
    // as not installed.
    fake.setShowOutput("LoadState=loaded\n");
    EXPECT_EQ(ServiceGetState(), 0);
    EXPECT_NE(ServiceIsInstalled(), 0);
    fake.setShowOutput("ActiveState=active\n");
    EXPECT_EQ(ServiceGetState(), 0);
    EXPECT_NE(ServiceIsInstalled(), 0);
}

TEST_F(NTServiceControlTest, FailuresGiveSystemctlsStatusAndMessage)
{
    fake.setExitStatus(QStringLiteral("start"), 5);
    fake.setStderr(QStringLiteral("start"),
        "Failed to start RingvaleSvc.service: Unit RingvaleSvc.service not found.\n");
    // The return value is systemctl's own exit status, passed through unchanged.
    EXPECT_EQ(ServiceStart(), 5);
    EXPECT_EQ(ServiceLastError(),
        QStringLiteral("Failed to start RingvaleSvc.service: Unit RingvaleSvc.service not found."));
    fake.setExitStatus(QStringLiteral("stop"), 4);
    EXPECT_EQ(ServiceStop(), 4);
}

TEST_F(NTServiceControlTest, MissingSystemctlIsANamedFailure)
{
    const QByteArray oldPath = qgetenv("PATH");
    // A PATH that leads nowhere, so systemctl cannot be found at all.
    qputenv("PATH", "/nonexistent");
    const qint32 started = ServiceStart();
    const qint32 state = ServiceGetState();
    // Both results are captured before PATH is restored, so the checks below do not run with the
    // broken PATH.
    qputenv("PATH", oldPath);
    EXPECT_EQ(started, ServiceManagerError::ProgramMissing);
    EXPECT_EQ(state, 0);
}

struct AccountRow {
    QString typed;
    // ServiceInstall takes the account by reference and rewrites it, so this is the value it holds
    // afterwards.
    QString composed; // what the box shows afterwards
    bool accepted;
};

void PrintTo(const AccountRow& row, std::ostream* os)
{
    *os << '"' << row.typed.toStdString() << '"';
}

class AccountTable : public NTServiceControlTest, public ::testing::WithParamInterface<AccountRow> { };

TEST_P(AccountTable, OnlyTheSystemAccountOrTheDesktopsUserIsInstalled)
{
    AccountRow row = GetParam();
    const QString login = DesktopUserLogin();
    ASSERT_FALSE(login.isEmpty());
    row.typed.replace(QStringLiteral("<login>"), login);
    row.composed.replace(QStringLiteral("<login>"), login);
    // The table expects "bob" and "localsystem" to be refused, which would not hold if either were
    // this machine's user.
    if (login == u"bob" || login == u"localsystem")
        GTEST_SKIP() << "the table's other user is this machine's user";

    QString account = row.typed;
    const qint32 rc = ServiceInstall(account, state.appFolder());
    EXPECT_EQ(account, row.composed);
    if (row.accepted) {
        EXPECT_EQ(rc, 0);
        EXPECT_TRUE(QFileInfo::exists(ServiceUnitPath()));
    } else {
        // A refused account returns AccountRefused before anything is written or run.
        EXPECT_EQ(rc, ServiceControlError::AccountRefused);
        EXPECT_FALSE(QFileInfo::exists(ServiceUnitPath()));
        EXPECT_TRUE(fake.calls().isEmpty()) << "nothing reaches systemd";
        // The message names the account in its rewritten ".\" form.
        EXPECT_TRUE(ServiceLastError().contains(u".\\" + login)) << ServiceLastError().toStdString();
    }
}

// Only "LocalSystem", in exactly that case, and the desktop user's own login are accepted. A bare
// name gets ".\" in front, a name with a domain is kept as typed, and an empty one becomes ".\".
INSTANTIATE_TEST_SUITE_P(Accounts, AccountTable,
    ::testing::Values(AccountRow{QStringLiteral("LocalSystem"), QStringLiteral("LocalSystem"), true},
        // Another letter case is a user's name, and no user of ours.
        AccountRow{QStringLiteral("localsystem"), QStringLiteral(".\\localsystem"), false},
        AccountRow{QStringLiteral("bob"), QStringLiteral(".\\bob"), false},
        AccountRow{QStringLiteral("DOM\\bob"), QStringLiteral("DOM\\bob"), false},
        AccountRow{QString(), QStringLiteral(".\\"), false},
        AccountRow{QStringLiteral("<login>"), QStringLiteral(".\\<login>"), true},
        AccountRow{QStringLiteral(".\\<login>"), QStringLiteral(".\\<login>"), true}));

TEST_F(NTServiceControlTest, LogonDomainIsEmpty)
{
    EXPECT_EQ(GetLogonDomain(), QString());
}

TEST_F(NTServiceControlTest, ExistingUnitIsNeitherReplacedNorReloaded)
{
    QString account = QStringLiteral("LocalSystem");
    ASSERT_EQ(ServiceInstall(account, state.appFolder()), 0);
    QFile file(ServiceUnitPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("# edited by hand\n");
    file.close();
    // The recorded calls are cleared, so the check below sees only what the second install does.
    fake.clearCalls();

    // An existing unit file stops the install before it writes anything or runs systemctl, so a
    // hand-edited unit survives.
    EXPECT_EQ(ServiceInstall(account, state.appFolder()), ServiceControlError::UnitExists);
    EXPECT_EQ(unitFile(), QByteArray("# edited by hand\n"));
    EXPECT_TRUE(fake.calls().isEmpty());
}

TEST_F(NTServiceControlTest, FailedReloadIsReportedAndLeavesNoUnitFileBehind)
{
    fake.setExitStatus(QStringLiteral("daemon-reload"), 1);
    fake.setStderr(QStringLiteral("daemon-reload"), "Failed to reload daemon: Access denied\n");
    QString account = QStringLiteral("LocalSystem");
    // The install returns daemon-reload's exit status. Enable is never run, and the unit file just
    // written is removed.
    EXPECT_EQ(ServiceInstall(account, state.appFolder()), 1);
    EXPECT_EQ(ServiceLastError(), QStringLiteral("Failed to reload daemon: Access denied"));
    EXPECT_EQ(fake.calls(), QList<QStringList>{ArgumentList({"--user", "daemon-reload"})});
    EXPECT_FALSE(QFileInfo::exists(ServiceUnitPath())) << "a later install can try again";
}

TEST_F(NTServiceControlTest, FolderWithAControlCharacterIsRefusedAndNothingWritten)
{
    const QString folder = env.programFolder() + QStringLiteral("/line\nbreak/");
    // The newline may be in either the program folder or RINGVALE_HOME; both are checked before
    // the unit is written.
    const struct {
        const char* which;
        QString appFolder;
        QByteArray home;
    } rows[] = {
        {"program beside the desktop", folder, env.programFolder().toUtf8()},
        {"program folder", TestEnvironment::binary(QString()), folder.toUtf8()},
    };
    // Restored after the loop, so later tests see the original home.
    const QByteArray oldHome = qgetenv("RINGVALE_HOME");
    for (const auto& row : rows) {
        state.sAppFolder = row.appFolder;
        qputenv("RINGVALE_HOME", row.home);
        QString account = QStringLiteral("LocalSystem");
        EXPECT_EQ(ServiceInstall(account, state.appFolder()), ServiceControlError::UnitNotWritten)
            << row.which;
        EXPECT_FALSE(QFileInfo::exists(ServiceUnitPath())) << row.which;
        EXPECT_TRUE(fake.calls().isEmpty()) << row.which;
    }
    qputenv("RINGVALE_HOME", oldHome);
}

TEST_F(NTServiceControlTest, FailedDisableKeepsTheUnitFile)
{
    QString account = QStringLiteral("LocalSystem");
    ASSERT_EQ(ServiceInstall(account, state.appFolder()), 0);
    fake.setExitStatus(QStringLiteral("disable"), 1);
    // The stop's failure does not decide the result. The disable's status, 1, is returned, and
    // daemon-reload is not run after it.
    fake.setExitStatus(QStringLiteral("stop"), 5); // ignored
    fake.clearCalls();
    EXPECT_EQ(ServiceUninstall(), 1);
    EXPECT_TRUE(QFileInfo::exists(ServiceUnitPath()));
    EXPECT_EQ(fake.calls(),
        (QList<QStringList>{ArgumentList({"--user", "stop", "--no-block", kUnit}),
            ArgumentList({"--user", "disable", kUnit})}));
}

} // namespace NTServiceControlTests

} // namespace
