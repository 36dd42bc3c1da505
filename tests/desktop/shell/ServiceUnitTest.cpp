/*
 * Tests the systemd user unit that ServiceInstall writes and that ServiceUnitText builds. It
 * checks the unit byte for byte against a golden text and runs systemd-analyze verify on it,
 * round-trips awkward paths through ReadUnitFileCommand, and checks that settings systemd cannot
 * carry are refused. It also runs the real service program with nothing but the unit's environment
 * and a notify socket. The ServiceUnitFile fixture points the state's program folder and
 * RINGVALE_HOME at a folder holding a link to the built service program, and TearDown puts both
 * back so later tests see the earlier home.
 */
#include "desktop/shell/ServiceUnit.h"
#include "common/AppPaths.h"
#include "common/RegistryRoutines.h"
#include "desktop/foundation/DesktopState.h"
#include "desktop/shell/NTServiceControl.h"
#include "platform/MessageControl.h"
#include "tests/desktop/shell/ServiceCalls.h"
#include "tests/desktop/shell/UnitFileReader.h"
#include "tests/support/FakeSystemctl.h"
#include "tests/support/NotifySocket.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// A namespace of its own keeps the directive out of the files batched after this one.
namespace ServiceUnitTests {

using namespace ServiceCalls;

// A missing or unreadable file yields an empty array, so a unit that was never written shows up as
// a mismatch in the comparisons below rather than as a separate error.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A folder for the service's program: a link to the built RingvaleSvc.
QString makeProgramFolder(const QString& folder)
{
    // Returns an empty string if either the folder or the link cannot be made; QFile::link fails
    // when the link name already exists, so each test needs a folder of its own.
    if (!QDir().mkpath(folder)
        || !QFile::link(
            TestEnvironment::binary(QStringLiteral("RingvaleSvc")), folder + QStringLiteral("/RingvaleSvc")))
        return QString();
    // The trailing slash is part of the value stored in sAppFolder.
    return folder + u'/';
}

class ServiceUnitFile : public ::testing::Test {
protected:
    // First: the windows and links below hold it until they go.
    DesktopState state;
    // The fake systemctl must be usable before any test runs, and the old RINGVALE_HOME is saved
    // before any test changes it.
    void SetUp() override
    {
        ASSERT_TRUE(fake.isValid());
        m_oldHome = qgetenv("RINGVALE_HOME");
    }
    void TearDown() override
    {
        state.sAppFolder.clear();
        qputenv("RINGVALE_HOME", m_oldHome);
    }

    // The desktop's program folder and the folder of the running Ringvale
    // become folder (created).
    void useFolder(const QString& folder)
    {
        // An empty result means the folder or link could not be made, which the next line turns
        // into a fatal failure.
        state.sAppFolder = makeProgramFolder(folder);
        ASSERT_FALSE(state.sAppFolder.isEmpty());
        qputenv("RINGVALE_HOME", QFile::encodeName(folder));
    }

    TestEnvironment env;
    FakeSystemctl fake;
    QByteArray m_oldHome;
};

TEST_F(ServiceUnitFile, GoldenUnitForAFolderWithABlankAndAPercentPassesSystemdsCheck)
{
    const QString folder = env.configFolder() + QStringLiteral("/a b%c");
    useFolder(folder);
    QString account = QStringLiteral("LocalSystem");
    ASSERT_EQ(ServiceInstall(account, state.appFolder()), 0) << ServiceLastError().toStdString();

    // systemd expands % specifiers in unit values, so the writer doubles every percent: "a b%c"
    // must appear in the unit as "a b%%c". The registry and runtime paths are expected verbatim.
    const QString quotedFolder = env.configFolder() + QStringLiteral("/a b%%c");
    // ExecStart and each Environment line are quoted whole, so the blank in the folder does not
    // split the program path or an assignment.
    const QByteArray golden = QStringLiteral("[Unit]\n"
                                             "Description=Brask - Ringvale 1.0 Service\n"
                                             "\n"
                                             "[Service]\n"
                                             "Type=notify\n"
                                             "ExecStart=\"%1/RingvaleSvc\"\n"
                                             "Restart=on-failure\n"
                                             "Environment=\"RINGVALE_HOME=%1\"\n"
                                             "Environment=\"RINGVALE_REGISTRY=%2\"\n"
                                             "Environment=\"XDG_RUNTIME_DIR=%3\"\n"
                                             "\n"
                                             "[Install]\n"
                                             "WantedBy=default.target\n")
                                  .arg(quotedFolder, env.registryFolder(), env.runtimeBase())
                                  .toUtf8();
    const QByteArray written = readFile(ServiceUnitPath());
    EXPECT_EQ(written, golden);

    const QString analyze = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
    // A missing systemd-analyze fails the test rather than skipping it.
    ASSERT_FALSE(analyze.isEmpty()) << "systemd-analyze (Debian's systemd) is not installed";
    QProcess verify;
    // With the channels merged, a warning on either stream fails the empty-output check even when
    // the exit code is 0.
    verify.setProcessChannelMode(QProcess::MergedChannels);
    verify.setProcessEnvironment(env.processEnvironment());
    verify.start(analyze, {QStringLiteral("verify"), QStringLiteral("--user"), ServiceUnitPath()});
    ASSERT_TRUE(verify.waitForFinished(testTimeout(15000)));
    EXPECT_EQ(verify.exitCode(), 0);
    EXPECT_EQ(verify.readAll(), QByteArray()) << "systemd-analyze verify has something to say";
}

TEST_F(ServiceUnitFile, QuotesAndEscapesReachSystemdUnchanged)
{
    // The program carries % and $, while the home carries single and double quotes, a backslash
    // and %; all of them must come back unchanged when the unit is read the way systemd reads it.
    const ServiceUnitSettings settings{QStringLiteral("/opt/100% sure/$HOME/RingvaleSvc"),
        QStringLiteral("/home/ann/it's \"mine\" \\ 50%"), QStringLiteral("/r $x"),
        QStringLiteral("/run/user/1000")};
    const std::optional<QByteArray> text = ServiceUnitText(settings);
    ASSERT_TRUE(text.has_value());
    const std::optional<UnitFileCommand> command = ReadUnitFileCommand(*text);
    ASSERT_TRUE(command.has_value()) << text->constData();
    // The whole program path must come back as a single ExecStart argument despite its blank.
    EXPECT_EQ(command->execStart, QStringList{settings.program});
    const QMap<QString, QString> expected{{QStringLiteral("RINGVALE_HOME"), settings.home},
        {QStringLiteral("RINGVALE_REGISTRY"), settings.registry},
        {QStringLiteral("XDG_RUNTIME_DIR"), settings.runtimeBase}};
    EXPECT_EQ(command->environment, expected);
}

TEST_F(ServiceUnitFile, ValuesSystemdCannotCarryAreRefused)
{
    // Each refused row differs from this accepted baseline in one field, so each refusal comes
    // from that field alone.
    const ServiceUnitSettings good{QStringLiteral("/opt/r/RingvaleSvc"), QStringLiteral("/opt/r"),
        QStringLiteral("/home/ann/.config/Ringvale"), QStringLiteral("/run/user/1000")};
    ASSERT_TRUE(ServiceUnitText(good).has_value());
    // The home and registry in the previous test held quotes and backslashes, yet here quotes and
    // backslashes in the program path are refused, and control characters are refused in every
    // field.
    const struct {
        const char* why;
        ServiceUnitSettings settings;
    } rows[] = {
        {"newline in the program",
            {QStringLiteral("/opt/a\nb/RingvaleSvc"), good.home, good.registry, good.runtimeBase}},
        {"tab in the home", {good.program, QStringLiteral("/opt/a\tb"), good.registry, good.runtimeBase}},
        {"DEL in the registry", {good.program, good.home, QStringLiteral("/x\x7f"), good.runtimeBase}},
        {"NUL in the runtime folder",
            {good.program, good.home, good.registry, QStringLiteral("/run/user/1000") + QChar()}},
        {"double quote in the program",
            {QStringLiteral("/opt/\"r\"/RingvaleSvc"), good.home, good.registry, good.runtimeBase}},
        {"single quote in the program",
            {QStringLiteral("/opt/ann's/RingvaleSvc"), good.home, good.registry, good.runtimeBase}},
        {"backslash in the program",
            {QStringLiteral("/opt/a\\b/RingvaleSvc"), good.home, good.registry, good.runtimeBase}},
    };
    for (const auto& row : rows)
        EXPECT_FALSE(ServiceUnitText(row.settings).has_value()) << row.why;
}

TEST_F(ServiceUnitFile, RealServiceRunsFromTheWrittenUnit)
{
    env.installDefaults();
    ASSERT_TRUE(RegistryRoutines::forProduct(QStringLiteral("Properties\\TabGeneral"))
                    .setString(QStringLiteral("ChkRunAsProc"), QStringLiteral("1")));
    // A program folder whose name a careless unit would split or expand.
    const QString home = env.programFolder() + QStringLiteral("/it's \"a b\" %c $HOME \\x");
    ASSERT_TRUE(QDir().mkpath(home));
    qputenv("RINGVALE_HOME", QFile::encodeName(home));
    state.sAppFolder = makeProgramFolder(env.configFolder() + QStringLiteral("/bin 100%"));
    ASSERT_FALSE(state.sAppFolder.isEmpty());
    QString account = QStringLiteral("LocalSystem");
    ASSERT_EQ(ServiceInstall(account, state.appFolder()), 0) << ServiceLastError().toStdString();

    const std::optional<UnitFileCommand> command = ReadUnitFileCommand(readFile(ServiceUnitPath()));
    ASSERT_TRUE(command.has_value());
    // One ExecStart argument shows that the folder "bin 100%" was neither split nor expanded.
    ASSERT_EQ(command->execStart.size(), 1);
    NotifySocket notify;
    ASSERT_TRUE(notify.isValid());
    // Exactly what systemd would give: the unit's environment and the socket.
    QProcessEnvironment unitEnvironment;
    for (auto it = command->environment.cbegin(); it != command->environment.cend(); ++it)
        unitEnvironment.insert(it.key(), it.value());
    unitEnvironment.insert(QStringLiteral("NOTIFY_SOCKET"), notify.path());
    QProcess service;
    service.setProcessEnvironment(unitEnvironment);
    service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    service.start(command->execStart.first(), {});
    ASSERT_TRUE(service.waitForStarted(testTimeout(5000)));

    bool ready = false;
    // Up to five notify messages are read, each waited for up to 10 s. A message may hold several
    // newline-separated assignments, and READY=1 must be one whole line of it.
    for (int i = 0; i < 5 && !ready; ++i) {
        const std::optional<QByteArray> report = notify.receive(10000);
        ASSERT_TRUE(report.has_value()) << "no READY=1 from the service";
        ready = report->split('\n').contains("READY=1");
    }
    ASSERT_TRUE(ready);

    // The desktop finds the service's channels in its own runtime folder.
    MessageControl endpoint;
    EXPECT_TRUE(waitUntil([&] { return endpoint.Channel(308); }, 10000));
    EXPECT_TRUE(endpoint.socketPath().startsWith(AppPaths::runtimeFolder()));

    ::kill(pid_t(service.processId()), SIGTERM);
    // After SIGTERM the service must report STOPPING=1 before it exits; other messages in between
    // are skipped the same way as above.
    bool stopping = false;
    for (int i = 0; i < 5 && !stopping; ++i) {
        const std::optional<QByteArray> report = notify.receive(10000);
        ASSERT_TRUE(report.has_value()) << "no STOPPING=1 from the service";
        stopping = report->split('\n').contains("STOPPING=1");
    }
    EXPECT_TRUE(stopping);
    ASSERT_TRUE(service.waitForFinished(testTimeout(10000)));
    // QProcess reports a death by signal as CrashExit, so a normal exit with code 0 means the
    // service handled SIGTERM itself.
    EXPECT_EQ(service.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(service.exitCode(), 0);
}

} // namespace ServiceUnitTests

} // namespace
