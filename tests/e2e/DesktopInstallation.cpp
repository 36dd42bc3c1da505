/*
 * Prepares a throw-away installation for each test that runs the real desktop program, and ends
 * whatever that test started. SetUp has the fake systemctl report no unit, installs the shipped
 * defaults and the English translation, and stores First and ChkRunAsProc as 0, so the desktop
 * starts as after its first run with a plain service. Each startDesktop overload goes through the
 * three-argument one, which records the process; TearDown kills every recorded process still
 * running, then ends the installation's programs and expects all of them to have ended at UNLOAD.
 * DesktopOnScreen adds the X server check and waits for the service to listen before the base
 * TearDown.
 */
#include "tests/e2e/DesktopInstallation.h"

#include "common/AppPaths.h"
#include "common/RegistryRoutines.h"
#include "platform/SingleInstanceLock.h"
#include "tests/support/ChannelListener.h"
#include "tests/support/ChannelSockets.h"
#include "tests/support/ProgramsOfInstallation.h"
#include "tests/support/WaitUntil.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

void DesktopInstallation::SetUp()
{
    ASSERT_TRUE(systemctl.isValid());
    systemctl.setState(u"not-found"_s, u"inactive"_s);
    env.installShippedDefaults();
    ASSERT_TRUE(QDir(env.programFolder()).mkpath(u"Trans"_s));
    ASSERT_TRUE(QFile::copy(QStringLiteral(RINGVALE_SOURCE_DIR "/data/Trans/English.txt"),
        env.programFolder() + u"/Trans/English.txt"_s));
    // set asserts inside a void helper, which returns only from set; the wrapper makes SetUp stop
    // as well when a value cannot be stored.
    ASSERT_NO_FATAL_FAILURE(set(QString(), u"First"_s, u"0"_s));
    ASSERT_NO_FATAL_FAILURE(set(u"Properties\\TabGeneral"_s, u"ChkRunAsProc"_s, u"0"_s));
}

void DesktopInstallation::TearDown()
{
    // Only pointers are kept, so every process given to startDesktop must still exist here.
    for (QProcess* process : m_started) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished();
        }
    }
    // What the desktops started ends now: a service or Postrun still coming
    // up is told "UNLOAD" once it listens.
    const QList<qint64> killed = endProgramsOfInstallation(env.runtimeBase(), 20000);
    EXPECT_TRUE(killed.isEmpty()) << killed.size() << " programs did not end at UNLOAD";
}

void DesktopInstallation::set(const QString& subkey, const QString& name, const QString& value)
{
    ASSERT_TRUE(RegistryRoutines::forProduct(subkey).setString(name, value)) << name.toStdString();
}

void DesktopInstallation::showCallsInThePopUp()
{
    set(u"Events\\TabInCommingCall"_s, u"chkICViewCD"_s, u"1"_s);
    set(u"Events\\TabInCommingCall"_s, u"cmbCallDisplayStyleIncomming"_s, u"0"_s);
    set(u"Events\\TabInCommingCall"_s, u"chkWhenCallerID"_s, u"0"_s);
}

QProcessEnvironment DesktopInstallation::desktopEnvironment() const
{
    QProcessEnvironment environment = env.processEnvironment();
    // Only an empty platform is filled in, so a run that names xcb keeps it.
    if (environment.value(u"QT_QPA_PLATFORM"_s).isEmpty())
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    return environment;
}

QProcessEnvironment DesktopInstallation::debugEnvironment() const
{
    QProcessEnvironment environment = desktopEnvironment();
    environment.insert(u"QT_LOGGING_RULES"_s, u"ringvale.shell.debug=true"_s);
    return environment;
}

bool DesktopInstallation::linkedWithTheLineOpen(ChannelListener& listener)
{
    return waitUntil(
        [&] {
            const QList<QByteArray> lines = listener.waitForLines(0, 0);
            // Needs at least three greetings and this exact line status; false once 20 s pass
            // without both.
            return lines.count("308 HELLO") >= 3 && lines.contains("307 LineStatus\\r\\n0\\r\\n0\\r\\nFalse");
        },
        20000);
}

QByteArray DesktopInstallation::said()
{
    // Reading drains the pipe, so the text is kept and grows; without it a later call would lose
    // what an earlier one read.
    m_said += desktop.readAllStandardError();
    return m_said;
}

void DesktopInstallation::startDesktop(const QStringList& arguments)
{
    startDesktop(desktop, arguments, desktopEnvironment());
}

void DesktopInstallation::startDesktop(const QStringList& arguments, const QProcessEnvironment& environment)
{
    startDesktop(desktop, arguments, environment);
}

void DesktopInstallation::startDesktop(
    QProcess& process, const QStringList& arguments, const QProcessEnvironment& environment)
{
    // Recorded before the start, so TearDown also looks at a process whose start failed.
    m_started.push_back(&process);
    process.setProcessEnvironment(environment);
    process.start(TestEnvironment::binary(u"Ringvale"_s), arguments);
}

void DesktopInstallation::endThroughUia(const QProcessEnvironment& environment)
{
    QProcess uia;
    uia.setProcessEnvironment(environment);
    uia.start(TestEnvironment::binary(u"Ringvale"_s), {u"-uia"_s});
    ASSERT_TRUE(uia.waitForFinished(testTimeout(20000)));
    EXPECT_EQ(uia.exitCode(), 0);
    // The desktop is waited for only after the "-uia" run has ended.
    EXPECT_TRUE(desktop.waitForFinished(testTimeout(20000)));
    EXPECT_EQ(desktop.exitCode(), 0);
    EXPECT_TRUE(waitUntil(serviceEnded, 20000));
}

bool DesktopInstallation::ended(const QString& lockName)
{
    const SingleInstanceLock lock(AppPaths::runtimeFolder() + u'/' + lockName);
    // The lock can be acquired only when no running program holds it, so acquiring it proves the
    // program has ended.
    return lock.state() == SingleInstanceLock::State::Acquired;
}

void DesktopOnScreen::SetUp()
{
    if (qEnvironmentVariable("QT_QPA_PLATFORM") != u"xcb" || qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server (the xvfb.* tests run it)";
    DesktopInstallation::SetUp();
}

void DesktopOnScreen::TearDown()
{
    // The desktop starts its service as it comes up; the service must
    // listen before the desktop is killed, or nothing tells it to end.
    if (desktop.state() != QProcess::NotRunning)
        waitUntil([] { return !runningServices().isEmpty(); }, 10000);
    DesktopInstallation::TearDown();
    // The service the desktop started has gone before the next test.
    waitUntil(serviceEnded, 20000);
}

void DesktopOnScreen::startScreen(bool withTray)
{
    const QString problem = screen.start(withTray);
    // An empty problem means the window manager, and the tray when asked, started.
    ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
}
