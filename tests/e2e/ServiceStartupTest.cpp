/*
 * Runs the RingvaleSvc binary end to end and checks how it starts, refuses and stops. Each test
 * gets a ServiceStartup fixture whose SetUp installs the default settings, and setRunAsProc writes
 * or deletes ChkRunAsProc before a Svc object starts the service. A parameter table crosses five
 * setting states with four command lines. The remaining tests pass a NotifySocket to watch systemd
 * messages, start instances side by side or after a SIGKILL, spoil the runtime folder, the lock or
 * the settings store, and then read standard error, Svc's progress text and the *_Sys.txt journal
 * files.
 */
#include "common/AppPaths.h"
#include "common/ChannelMessages.h"
#include "common/RegistryRoutines.h"
#include "platform/MessageControl.h"
#include "tests/support/NotifySocket.h"
#include "tests/support/ServiceProcess.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <ostream>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The exact text a service-only setting prints when no service manager started it, newline
// included; the tests compare it whole, so any change to the wording has to change here too.
const QByteArray kMustBeService = "This program must be started as a service.\n";

class ServiceStartup : public ::testing::Test {
protected:
    void SetUp() override { env.installDefaults(); }

    // An engaged value writes ChkRunAsProc as a string, and an empty QString writes an empty
    // value, which the table treats apart from a missing one; nullopt deletes it. A fatal ASSERT
    // inside this void helper returns only from the helper, not from the calling test.
    void setRunAsProc(const std::optional<QString>& value)
    {
        const RegistryRoutines reg = RegistryRoutines::forProduct(QStringLiteral("Properties\\TabGeneral"));
        if (value)
            ASSERT_TRUE(reg.setString(QStringLiteral("ChkRunAsProc"), *value));
        else
            static_cast<void>(reg.DeleteValue(QStringLiteral("ChkRunAsProc"))); // missing already is fine
    }

    // Gives the program folder, the settings folder and the process environment that every Svc and
    // QProcess here is started with.
    TestEnvironment env;
};

// Runs: loads and stops with 0 on SIGTERM; EndsSayingWhy: status 0 with kOnlyWithGc;
// MustBeService: status 1 with kMustBeService.
enum class Outcome { Runs, EndsSayingWhy, MustBeService };

// Printed for setting "0" with no arguments, with "-GC" and with "-gc x", so the check is
// case-sensitive and needs "-gc" and nothing else.
const QByteArray kOnlyWithGc
    = "RingvaleSvc: ChkRunAsProc is \"0\": it runs only when started with -gc alone, as the desktop program "
      "starts it.\n";

struct StartModeRow {
    std::optional<QString> setting; // ChkRunAsProc; nullopt: missing
    QStringList args;
    Outcome outcome;
};

// googletest finds this through argument-dependent lookup and uses it to show a failing row; for
// example {"0", {"-gc", "x"}} prints as: ChkRunAsProc "0", arguments "-gc x".
void PrintTo(const StartModeRow& row, std::ostream* os)
{
    *os << "ChkRunAsProc " << (row.setting ? '"' + row.setting->toStdString() + '"' : std::string("missing"))
        << ", arguments \"" << row.args.join(u' ').toStdString() << '"';
}

// Combining the fixture with the parameter interface gives each row a fresh fixture, and with it a
// freshly installed set of defaults, before GetParam is read.
class StartModeTable : public ServiceStartup, public ::testing::WithParamInterface<StartModeRow> { };

TEST_P(StartModeTable, RunsOrEndsAsTheSettingAndCommandLineSay)
{
    const StartModeRow& row = GetParam();
    // Written before Svc is constructed, because what the started service does depends on this
    // value.
    setRunAsProc(row.setting);
    // Never started by systemd here: no NOTIFY_SOCKET.
    Svc svc(env, row.args, std::nullopt, row.outcome == Outcome::Runs);
    switch (row.outcome) {
    case Outcome::Runs:
        // The extra text shows the service's own standard error when it ended before loading.
        ASSERT_TRUE(svc.waitForLoaded()) << "ended instead of running: " << svc.userStderr().constData();
        svc.signal(SIGTERM);
        EXPECT_EQ(svc.waitForExit(), 0);
        // A plain start and a SIGTERM stop write nothing to standard error.
        EXPECT_EQ(svc.userStderr(), QByteArray());
        // This wording tells a plain start apart from "started as a systemd service" in the notify
        // test below.
        EXPECT_TRUE(svc.progress().startsWith("RingvaleSvc: started as a process; "))
            << svc.progress().constData();
        break;
    case Outcome::EndsSayingWhy:
        // Status 0: ending because of the setting is a deliberate choice, not a failure.
        EXPECT_EQ(svc.waitForExit(), 0);
        EXPECT_EQ(svc.userStderr(), kOnlyWithGc);
        break;
    case Outcome::MustBeService:
        // Status 1: setting "1" cannot run without a service manager, whatever the arguments.
        EXPECT_EQ(svc.waitForExit(), 1);
        EXPECT_EQ(svc.userStderr(), kMustBeService);
        break;
    }
}

const QString gc = QStringLiteral("-gc");
const QStringList kNoArgs;
const QStringList kGc{gc};
// Upper case checks that the flag is matched case-sensitively.
const QStringList kUpperGc{QStringLiteral("-GC")};
// One argument more than "-gc" checks that the flag has to stand alone.
const QStringList kGcAndMore{gc, QStringLiteral("x")};

// Five setting states times four command lines gives twenty rows. Missing, empty and "2" run with
// any arguments, "0" runs only with exactly "-gc", and "1" always ends with status 1.
INSTANTIATE_TEST_SUITE_P(Service, StartModeTable,
    ::testing::Values(StartModeRow{std::nullopt, kNoArgs, Outcome::Runs},
        StartModeRow{std::nullopt, kGc, Outcome::Runs}, StartModeRow{std::nullopt, kUpperGc, Outcome::Runs},
        StartModeRow{std::nullopt, kGcAndMore, Outcome::Runs},
        StartModeRow{QString(), kNoArgs, Outcome::Runs}, StartModeRow{QString(), kGc, Outcome::Runs},
        StartModeRow{QString(), kUpperGc, Outcome::Runs}, StartModeRow{QString(), kGcAndMore, Outcome::Runs},
        StartModeRow{QStringLiteral("0"), kNoArgs, Outcome::EndsSayingWhy},
        StartModeRow{QStringLiteral("0"), kGc, Outcome::Runs},
        StartModeRow{QStringLiteral("0"), kUpperGc, Outcome::EndsSayingWhy},
        StartModeRow{QStringLiteral("0"), kGcAndMore, Outcome::EndsSayingWhy},
        StartModeRow{QStringLiteral("1"), kNoArgs, Outcome::MustBeService},
        StartModeRow{QStringLiteral("1"), kGc, Outcome::MustBeService},
        StartModeRow{QStringLiteral("1"), kUpperGc, Outcome::MustBeService},
        StartModeRow{QStringLiteral("1"), kGcAndMore, Outcome::MustBeService},
        StartModeRow{QStringLiteral("2"), kNoArgs, Outcome::Runs},
        StartModeRow{QStringLiteral("2"), kGc, Outcome::Runs},
        StartModeRow{QStringLiteral("2"), kUpperGc, Outcome::Runs},
        StartModeRow{QStringLiteral("2"), kGcAndMore, Outcome::Runs}),
    [](const ::testing::TestParamInfo<StartModeRow>& info) {
        const StartModeRow& row = info.param;
        // Test names may hold only letters, digits and underscores, so the setting's value is
        // spelled out; for example, setting "0" with no arguments becomes "Set0_NoArgs".
        QString name = !row.setting  ? QStringLiteral("Missing")
            : row.setting->isEmpty() ? QStringLiteral("Empty")
                                     : QStringLiteral("Set") + *row.setting;
        name += QStringLiteral("_");
        // Any list that is not empty, kGc or kUpperGc is named gcAndMore, so a second list of that
        // kind would repeat a name and needs a branch of its own.
        name += row.args.isEmpty() ? QStringLiteral("NoArgs")
            : row.args == kGc      ? QStringLiteral("gc")
            : row.args == kUpperGc ? QStringLiteral("GC")
                                   : QStringLiteral("gcAndMore");
        return name.toStdString();
    });

TEST_F(ServiceStartup, EmptyNotifySocketIsNotAServiceManager)
{
    setRunAsProc(QStringLiteral("1"));
    // QString() is an engaged but empty socket path, unlike the nullopt of the table, so the
    // service meets an empty NOTIFY_SOCKET and must still count itself as started without a
    // manager.
    Svc svc(env, kGc, QString(), false);
    EXPECT_EQ(svc.waitForExit(), 1);
    EXPECT_EQ(svc.userStderr(), kMustBeService);
}

TEST_F(ServiceStartup, UnderSystemdReportsStartRunningStopAndAnswersInterrogate)
{
    setRunAsProc(QStringLiteral("1"));
    NotifySocket notify;
    ASSERT_TRUE(notify.isValid());
    Svc svc(env, kNoArgs, notify.path(), false);
    // The order is part of the contract: Starting before loading, then READY together with
    // Running.
    EXPECT_EQ(notify.receive(), QByteArray("STATUS=Starting"));
    EXPECT_EQ(notify.receive(), QByteArray("READY=1\nSTATUS=Running"));
    // SIGHUP brings back a fresh READY with Running, and the service keeps running.
    svc.signal(SIGHUP);
    EXPECT_EQ(notify.receive(), QByteArray("READY=1\nSTATUS=Running"));
    EXPECT_TRUE(svc.isRunning());
    svc.signal(SIGTERM);
    // Anything the interrogate had set off would come before this.
    EXPECT_EQ(notify.receive(), QByteArray("STOPPING=1\nSTATUS=Stopping"));
    EXPECT_EQ(notify.receive(), QByteArray("STATUS=Stopped"));
    EXPECT_EQ(svc.waitForExit(), 0);
    // A zero wait: after Stopped nothing more may reach the socket.
    EXPECT_FALSE(notify.receive(0).has_value());
    EXPECT_EQ(svc.userStderr(), QByteArray());
    // What the system journal shows of it.
    EXPECT_TRUE(svc.progress().startsWith(
        QByteArray("RingvaleSvc: started as a systemd service; program folder " + env.programFolder().toUtf8()
            + ", settings store " + env.registryFolder().toUtf8() + "/HKEY_LOCAL_MACHINE.ini\n")))
        << svc.progress().constData();
    // Begins with the folders it uses and ends with the stop line, as the test name says the
    // system journal shows.
    EXPECT_TRUE(svc.progress().endsWith("RingvaleSvc: stopped.\n")) << svc.progress().constData();
}

TEST_F(ServiceStartup, SecondInstanceEndsAtOnceSayingSoInEitherMode)
{
    // Both sockets live across all rows; the first one is drained at the end of each row, so the
    // next row reads again from Starting.
    NotifySocket firstNotify;
    NotifySocket secondNotify;
    const struct {
        const char* name;
        bool firstIsService;
        bool secondIsService;
    } rows[] = {
        {"plain, then plain", false, false},
        {"plain, then service", false, true},
        {"service, then plain", true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The mode comes from ChkRunAsProc plus whether a socket path is passed, so each instance
        // gets both before it starts.
        setRunAsProc(row.firstIsService ? std::optional<QString>(QStringLiteral("1")) : std::nullopt);
        Svc first(
            env, kGc, row.firstIsService ? std::optional<QString>(firstNotify.path()) : std::nullopt, true);
        ASSERT_TRUE(first.waitForLoaded());
        if (row.firstIsService) {
            ASSERT_EQ(firstNotify.receive(), QByteArray("STATUS=Starting"));
            ASSERT_EQ(firstNotify.receive(), QByteArray("READY=1\nSTATUS=Running"));
        }

        setRunAsProc(row.secondIsService ? std::optional<QString>(QStringLiteral("1")) : std::nullopt);
        Svc second(env, kGc, row.secondIsService ? std::optional<QString>(secondNotify.path()) : std::nullopt,
            false);
        // Finding another instance running ends the second one with status 0, not as an error.
        EXPECT_EQ(second.waitForExit(), 0);
        EXPECT_EQ(second.userStderr(),
            "RingvaleSvc: already running for the program folder " + env.programFolder().toUtf8()
                + "; this one ends.\n");
        // With a zero wait, the second instance must not have sent even Starting, so a service
        // manager would hear nothing from it.
        EXPECT_FALSE(secondNotify.receive(0).has_value()) << "the second instance talked to systemd";
        EXPECT_TRUE(first.isRunning());

        first.signal(SIGTERM);
        EXPECT_EQ(first.waitForExit(), 0);
        // Throws away the first service's stopping messages so they don't reach the next row's
        // reads.
        while (firstNotify.receive(0)) { }
    }
}

TEST_F(ServiceStartup, InstanceThatWasKilledLeavesNothingThatKeepsTheNextOut)
{
    {
        // The inner scope destroys this Svc before the next one starts.
        Svc first(env, kGc, std::nullopt, true);
        ASSERT_TRUE(first.waitForLoaded());
        first.signal(SIGKILL);
        // No value: SIGKILL leaves no exit code and runs none of the service's own cleanup, yet
        // the next start below must still find no running instance.
        EXPECT_FALSE(first.waitForExit().has_value());
    }
    Svc next(env, kGc, std::nullopt, true);
    ASSERT_TRUE(next.waitForLoaded());
    next.signal(SIGTERM);
    EXPECT_EQ(next.waitForExit(), 0);
}

// The speech engine's folder in the runtime folder is the running service's:
// one killed leaves it and the next start removes it; neither a second
// instance nor another installation started beside a running one takes its.
TEST_F(ServiceStartup, AKilledServicesSpeechFolderGoesAtTheNextStartARunningOnesStays)
{
    // Resolved in the test process with the environment of the tests, to the folder the service
    // uses.
    const QDir runtime(AppPaths::runtimeFolder());
    const auto speechFolders = [&] { return runtime.entryList({u"tts-*"_s}, QDir::Dirs | QDir::Hidden); };
    QStringList killedOnes;
    {
        Svc killed(env, kGc, std::nullopt, true);
        ASSERT_TRUE(killed.waitForLoaded());
        killedOnes = speechFolders();
        // A running service holds exactly one tts- folder.
        ASSERT_EQ(killedOnes.size(), 1);
        killed.signal(SIGKILL);
        EXPECT_FALSE(killed.waitForExit().has_value());
    }
    // SIGKILL leaves the folder behind.
    ASSERT_EQ(speechFolders(), killedOnes);

    Svc next(env, kGc, std::nullopt, true);
    ASSERT_TRUE(next.waitForLoaded());
    const QStringList nextOnes = speechFolders();
    ASSERT_EQ(nextOnes.size(), 1);
    // The new start removed the killed one's folder and made one with a different name.
    EXPECT_NE(nextOnes, killedOnes);

    // A second instance for the same program folder ends with status 0 and must leave the running
    // one's folder alone.
    Svc second(env, kGc, std::nullopt, false);
    EXPECT_EQ(second.waitForExit(), 0);
    QTemporaryDir otherHome;
    QProcessEnvironment other;
    // An empty program folder of its own makes this another installation, not a second instance,
    // so it loads.
    other.insert(u"RINGVALE_HOME"_s, otherHome.path());
    Svc beside(env, kGc, std::nullopt, true, QString(), other);
    ASSERT_TRUE(beside.waitForLoaded());
    beside.signal(SIGTERM);
    EXPECT_EQ(beside.waitForExit(), 0);
    // Neither the second instance nor the other installation changed the running one's folder.
    EXPECT_EQ(speechFolders(), nextOnes);

    next.signal(SIGTERM);
    EXPECT_EQ(next.waitForExit(), 0);
    // A SIGTERM stop removes the service's own speech folder.
    EXPECT_EQ(speechFolders(), QStringList());
}

TEST_F(ServiceStartup, AStandardErrorNobodyReadsAnyMoreEndsNothing)
{
    // Standard error is a pipe whose reader has gone, as when the program
    // reading the desktop's output ended: every line the service says fails.
    int ends[2];
    // Closing the read end at once makes every later write to the pipe fail with a broken pipe.
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    QProcess svc;
    svc.setProcessEnvironment(env.processEnvironment());
    // Runs in the child between fork and exec, so only the service's standard error is moved onto
    // the write end.
    svc.setChildProcessModifier([end = ends[1]] { ::dup2(end, STDERR_FILENO); });
    svc.start(TestEnvironment::binary(QStringLiteral("RingvaleSvc")), kGc);
    ::close(ends[1]);
    ASSERT_TRUE(svc.waitForStarted(testTimeout(5000)));
    // Polls until the service has ended or a fresh MessageControl's Channel call on ProcChannel
    // returns true.
    ASSERT_TRUE(waitUntil(
        [&] {
            return svc.state() == QProcess::NotRunning
                || MessageControl().Channel(ChannelNumber::ProcChannel);
        },
        10000));
    // It must still be running after its writes to standard error have failed.
    EXPECT_EQ(svc.state(), QProcess::Running) << "it ended, status " << svc.exitCode();
    ::kill(static_cast<pid_t>(svc.processId()), SIGTERM);
    ASSERT_TRUE(svc.waitForFinished(testTimeout(5000)));
    // NormalExit with 0 shows that neither a broken-pipe signal nor an error status ended it.
    EXPECT_EQ(svc.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(svc.exitCode(), 0);
}

TEST_F(ServiceStartup, UnusableInstanceLockIsAnErrorNotAFreeStart)
{
    // Without a lock that works, two services could drive one line. The
    // message names the folder, what is wrong with it and the way out.
    enum class Plant { File, OtherUsersFolder, LinkAsLock };
    // Only root can hand a folder to another user, so elsewhere this stays null and the row is
    // skipped.
    const passwd* nobody = getuid() == 0 ? getpwnam("nobody") : nullptr;
    const struct {
        const char* name;
        Plant plant;
        QByteArray says; // after the folder's name
    } rows[] = {
        {"runtime folder is a file", Plant::File, " is a file (owner "},
        {"runtime folder is another user's", Plant::OtherUsersFolder, " belongs to nobody (uid "},
        {"lock file is a link", Plant::LinkAsLock, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.plant == Plant::OtherUsersFolder && !nobody)
            continue; // only root can plant another user's folder
        QTemporaryDir runtimeBase;
        // XDG_RUNTIME_DIR is set only long enough to resolve the folder the service will use under
        // runtimeBase; the steps below need that folder to exist afterwards.
        const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtimeBase.path().toUtf8());
        const QString folder = AppPaths::runtimeFolder();
        qputenv("XDG_RUNTIME_DIR", oldRuntime);
        ASSERT_FALSE(folder.isEmpty());
        if (row.plant == Plant::File) {
            ASSERT_TRUE(QDir(folder).removeRecursively());
            // An empty file takes the folder's place.
            QFile file(folder);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        } else if (row.plant == Plant::OtherUsersFolder) {
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
            // gid_t(-1) leaves the group unchanged; only the owner moves to nobody.
            ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), nobody->pw_uid, gid_t(-1)), 0);
        } else {
            // A link whose target is never created stands where the lock file goes.
            ASSERT_TRUE(QFile::link(runtimeBase.path() + QStringLiteral("/elsewhere"),
                folder + QStringLiteral("/RingvaleSvc.lock")));
        }
        // runtimeBase is passed, so the service resolves the same folder the test has just
        // spoiled.
        Svc svc(env, kGc, std::nullopt, false, runtimeBase.path());
        // Status 1: refusing is chosen over running without knowing whether another instance runs.
        EXPECT_EQ(svc.waitForExit(), 1);
        const QByteArray err = svc.userStderr();
        if (row.plant == Plant::LinkAsLock) {
            EXPECT_EQ(err,
                "RingvaleSvc: cannot lock the instance lock file; cannot tell whether another instance "
                "runs.\n");
            continue;
        }
        EXPECT_TRUE(err.startsWith(
            QByteArray("RingvaleSvc: no private runtime folder, so it cannot tell whether another "
                       "instance runs: the runtime folder "
                + QFile::encodeName(folder) + row.says)))
            << err.constData();
        EXPECT_TRUE(err.contains("set XDG_RUNTIME_DIR to a folder of your own")) << err.constData();
        // The whole reason goes on one line.
        EXPECT_EQ(err.count('\n'), 1);
    }
}

// A store the service cannot read at all is said with its path and what to
// run, and the service does not start half-blind.
TEST_F(ServiceStartup, UnreadableSettingsStoreIsReportedAndNothingRuns)
{
    const QString path = env.registryFolder() + QStringLiteral("/HKEY_LOCAL_MACHINE.ini");
    QFile::remove(path);
    // A folder where the store file goes can't be read as a file at all.
    ASSERT_TRUE(QDir().mkdir(path)); // a folder in its place
    Svc svc(env, kGc, std::nullopt, false);
    EXPECT_EQ(svc.waitForExit(), 1);
    const QByteArray err = svc.userStderr();
    EXPECT_TRUE(err.startsWith("RingvaleSvc: ")) << err.constData();
    EXPECT_TRUE(err.contains(QFile::encodeName(path))) << err.constData();
    EXPECT_TRUE(err.contains("cannot read the settings store ")) << err.constData();
    EXPECT_TRUE(err.contains("run `make run`, or `ringvale-reg import data/Defaults.reg`"))
        << err.constData();
    EXPECT_EQ(err.count('\n'), 1) << err.constData();
    // Empty progress shows the service never got as far as starting.
    EXPECT_EQ(svc.progress(), QByteArray()) << "it started anyway";
    // A folder is left in place, not renamed aside like a damaged store.
    EXPECT_TRUE(QFileInfo(path).isDir()) << "a folder is not a damaged store";
}

// A store whose bytes are no settings is kept beside itself and the shipped
// defaults take its place: said on standard error and in the system journal,
// and the service runs.
TEST_F(ServiceStartup, DamagedSettingsStoreIsKeptAsideAndTheDefaultsRun)
{
    const QString path = env.registryFolder() + QStringLiteral("/HKEY_LOCAL_MACHINE.ini");
    const struct {
        const char* name;
        QByteArray content;
    } rows[] = {
        {"empty", QByteArray()},
        {"garbage",
            QByteArray("\x7f"
                       "ELF\x02\x01\x01\0\0\0 binary",
                17)},
        {"cut short before the product's key", "; Ringvale settings: HKEY_LOC"},
        {"no product key", "[SOFTWARE\\Other\\Program]\nName=sz:x\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Copies from earlier rows are removed so each row finds exactly one.
        for (const QString& old : QDir(env.registryFolder()).entryList({QStringLiteral("*.damaged-*")}))
            QFile::remove(env.registryFolder() + u'/' + old);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(row.content);
        file.close();

        Svc svc(env, kGc, std::nullopt, true);
        ASSERT_TRUE(svc.waitForLoaded()) << "ended instead of running: " << svc.userStderr().constData();
        svc.signal(SIGTERM);
        EXPECT_EQ(svc.waitForExit(), 0);
        const QStringList copies = QDir(env.registryFolder()).entryList({QStringLiteral("*.damaged-*")});
        ASSERT_EQ(copies.size(), 1);
        // The copy is named after the store plus ".damaged-", eight digits, a dash and six digits.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^HKEY_LOCAL_MACHINE\\.ini\\.damaged-\\d{8}-\\d{6}$"))
                        .match(copies.first())
                        .hasMatch())
            << copies.first().toStdString();
        const QString copy = env.registryFolder() + u'/' + copies.first();
        QFile kept(copy);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        // The copy holds the damaged bytes unchanged.
        EXPECT_EQ(kept.readAll(), row.content);
        struct stat info { };
        ASSERT_EQ(::stat(QFile::encodeName(copy).constData(), &info), 0);
        // Only the owner may read or write the copy, since the store holds passwords.
        EXPECT_EQ(info.st_mode & 07777, 0600u);

        const QByteArray err = svc.userStderr();
        const QByteArray said = QByteArray("RingvaleSvc: The settings could not be read, so the default "
                                           "settings are in use now; the damaged settings are kept in ")
            + QFile::encodeName(copy) + ".\n";
        EXPECT_TRUE(err.contains(said)) << err.constData();
        EXPECT_TRUE(svc.progress().startsWith("RingvaleSvc: started as a process; "))
            << svc.progress().constData();
        // The shipped defaults are now in effect: the language setting reads back as English.txt.
        EXPECT_EQ(
            RegistryRoutines::forProduct(QStringLiteral("Language")).getString(QStringLiteral("Select")),
            u"English.txt");
        QString journal;
        // Gathers every *_Sys.txt journal file in the program folder, so the day's file name
        // doesn't matter.
        for (const QFileInfo& day : QDir(env.programFolder() + QStringLiteral("/Journal"))
                                        .entryInfoList({QStringLiteral("*_Sys.txt")})) {
            QFile text(day.filePath());
            if (text.open(QIODevice::ReadOnly))
                journal += QString::fromUtf8(text.readAll());
        }
        EXPECT_TRUE(journal.contains(QStringLiteral("the damaged settings are kept in ") + copy))
            << journal.toStdString();
    }
}

// A store a person edited by hand, with a comment and one value typed
// wrong: the service reads every other value and runs with them, keeps the
// file as it was beside the store, and says the line's number.
TEST_F(ServiceStartup, AHandEditedStoreLosesOnlyItsBadLine)
{
    const struct {
        QString subkey;
        QString name;
        QString value;
    } settings[] = {
        {u"Properties\\TabLineStat"_s, u"txtTimeOn"_s, u"17:15:00"_s},
        {u"Properties\\TabLineStat"_s, u"txtTimeOff"_s, u"06:45:00"_s},
        {u"MailForward\\SMTP"_s, u"txtSMTP"_s, u"mail.example.org"_s},
        {u"RemoteAccess\\TabInternetAccess"_s, u"txtWWWPass"_s, u"kept-password-7"_s},
    };
    // Written through RegistryRoutines so the store holds the values that must survive the bad
    // line.
    for (const auto& setting : settings)
        ASSERT_TRUE(RegistryRoutines::forProduct(setting.subkey).setString(setting.name, setting.value));
    const QString path = env.registryFolder() + u"/HKEY_LOCAL_MACHINE.ini"_s;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Split on newlines so that joining the lines again rebuilds the file byte for byte.
    QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    const qsizetype header = lines.indexOf("[SOFTWARE\\Brask\\Ringvale 1.1\\Properties\\TabLineStat]");
    ASSERT_GE(header, 0);
    lines.insert(header + 1, "# the line opens in the evening");
    // "1x" is not a number, so this value can't be read as dword.
    lines.insert(header + 2, "cmbLineStat=dword:1x");
    const QByteArray edited = lines.join('\n');
    const QByteArray badLine = "line " + QByteArray::number(header + 3);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(edited);
    file.close();

    Svc svc(env, kGc, std::nullopt, true);
    ASSERT_TRUE(svc.waitForLoaded()) << "ended instead of running: " << svc.userStderr().constData();
    svc.signal(SIGTERM);
    EXPECT_EQ(svc.waitForExit(), 0);
    const QByteArray err = svc.userStderr();
    EXPECT_EQ(err.count("lines that are no settings"), 1) << err.constData();
    EXPECT_TRUE(err.contains(QByteArray("(" + badLine + ")"))) << err.constData();
    // One bad line must not send the whole store back to the defaults.
    EXPECT_FALSE(err.contains("default settings")) << err.constData();

    for (const auto& setting : settings) {
        SCOPED_TRACE(setting.name.toStdString());
        EXPECT_EQ(RegistryRoutines::forProduct(setting.subkey).getString(setting.name).toStdString(),
            setting.value.toStdString());
    }
    const QStringList copies = QDir(env.registryFolder()).entryList({u"*.damaged-*"_s});
    ASSERT_EQ(copies.size(), 1);
    const QString copy = env.registryFolder() + u'/' + copies.first();
    QFile kept(copy);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The copy keeps the file exactly as edited, bad line included.
    EXPECT_EQ(kept.readAll(), edited);
    struct stat info { };
    ASSERT_EQ(::stat(QFile::encodeName(copy).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    QString journal;
    for (const QFileInfo& day : QDir(env.programFolder() + u"/Journal"_s).entryInfoList({u"*_Sys.txt"_s})) {
        QFile text(day.filePath());
        if (text.open(QIODevice::ReadOnly))
            journal += QString::fromUtf8(text.readAll());
    }
    EXPECT_TRUE(journal.contains(u"(%1)"_s.arg(QString::fromLatin1(badLine)))) << journal.toStdString();
    EXPECT_TRUE(journal.contains(copy)) << journal.toStdString();
}

TEST_F(ServiceStartup, HelpAndVersionPrintAndStartNothing)
{
    const struct {
        QStringList args;
        QByteArray starts;
    } rows[] = {
        {{QStringLiteral("--help")}, "usage: RingvaleSvc [-gc]\n"},
        {{QStringLiteral("-h")}, "usage: RingvaleSvc [-gc]\n"},
        {{QStringLiteral("-gc"), QStringLiteral("--help")}, "usage: RingvaleSvc [-gc]\n"},
        {{QStringLiteral("--version")}, "RingvaleSvc 1.1.0.2"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.args.join(u' ').toStdString());
        QProcess svc;
        svc.setProcessEnvironment(env.processEnvironment());
        svc.start(TestEnvironment::binary(QStringLiteral("RingvaleSvc")), row.args);
        ASSERT_TRUE(svc.waitForFinished(testTimeout(5000)));
        EXPECT_EQ(svc.exitCode(), 0);
        const QByteArray out = svc.readAllStandardOutput();
        EXPECT_TRUE(out.startsWith(row.starts)) << out.constData();
        // Help and version go to standard output only.
        EXPECT_EQ(svc.readAllStandardError(), QByteArray());
        // Nothing started: no journal written, no instance lock taken.
        EXPECT_TRUE(QDir(env.programFolder() + QStringLiteral("/Journal")).entryList(QDir::Files).isEmpty());
    }
    QProcess help;
    // Started without the test's environment, so printing help needs no settings or program
    // folder.
    help.start(TestEnvironment::binary(QStringLiteral("RingvaleSvc")), {QStringLiteral("--help")});
    ASSERT_TRUE(help.waitForFinished(testTimeout(5000)));
    const QByteArray text = help.readAllStandardOutput();
    // The help names the flag, the version option, the setting, both environment variables, the
    // stop command and the exit statuses.
    for (const char* part : {"-gc", "--version", "ChkRunAsProc", "RINGVALE_HOME", "RINGVALE_REGISTRY",
             "ringvale-chan send 305 UNLOAD", "Exit status: 0", "; 1 it could not run"})
        EXPECT_TRUE(text.contains(part)) << part;
}

} // namespace
