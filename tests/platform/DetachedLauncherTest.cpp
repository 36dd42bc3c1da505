/*
 * Checks DetachedLauncher by starting a helper program that writes down how it was launched
 * (arguments, session, standard streams, open descriptors, environment) to the file named by
 * ARGS_RECORDER_OUT, then reading that record back. The fixture makes a temporary folder and
 * points the variable at record.txt in it, and its launch helper calls Start and polls for the
 * record. Parameterised suites check which display variables reach the program for each window
 * style, and which errno and message each kind of failed start gives. processState reads /proc to
 * show that the started program is no child of the test and that it ends.
 */
#include "platform/DetachedLauncher.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/RecordedLaunch.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The state letter and the parent pid of a process, the two fields that follow the parenthesised
// name in /proc/PID/stat.
struct ProcessState {
    char state;
    qint64 parent;
};

// From /proc/PID/stat; nothing once the process is gone.
std::optional<ProcessState> processState(qint64 pid)
{
    // The file stops existing once the process is reaped, so a failed open gives nullopt rather
    // than an error.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = stat.readAll();
    // "pid (comm) S ppid ...": the name may hold blanks, so read after its ')'.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // For "42 (my prog) S 1 ...", the text after ") " splits into "S", "1", ..., so the first
    // character of field 0 is the state and field 1 is the parent pid. A short or empty read
    // leaves fewer fields, and that gives nullopt.
    if (fields.size() < 2 || fields.at(0).isEmpty())
        return std::nullopt;
    return ProcessState{fields.at(0).at(0), fields.at(1).toLongLong()};
}

// Each test gets its own folder, its own record path and its own launcher.
class DetachedLauncherTest : public ::testing::Test {
protected:
    QString recordPath() const { return m_dir.filePath(QStringLiteral("record.txt")); }

    // Starts the recorder and waits for what it wrote.
    std::optional<RecordedLaunch> launch(const QStringList& arguments, WindowStyle style)
    {
        // On failure, the result carries the system's error number and text, and both are printed
        // with the failed expectation.
        const LaunchResult result = m_launcher.Start(argsRecorderPath(), arguments, style);
        EXPECT_TRUE(result.started()) << result.errorNumber << ' ' << result.errorText.toStdString();
        if (!result.started())
            return std::nullopt;
        std::optional<RecordedLaunch> record;
        // The lambda stores each read, so when the 10000 ms run out, record still holds the last
        // empty read and the caller's ASSERT on it fails.
        waitUntil([&] { return (record = readRecordedLaunch(recordPath())).has_value(); }, 10000);
        return record;
    }

    QTemporaryDir m_dir;
    // Fields are built in the order they are declared, so m_dir already exists when recordPath()
    // is called here; moving this line above m_dir would use a folder that is not made yet.
    ScopedEnv m_out{"ARGS_RECORDER_OUT", QFile::encodeName(recordPath())};
    DetachedLauncher m_launcher;
};

TEST_F(DetachedLauncherTest, EveryArgumentArrivesWholeAndUnread)
{
    // Each argument holds something a shell would split, expand, glob or run: blanks, ";", "$()",
    // backticks, an empty string, quotes, a newline and "*". The list must arrive equal, in the
    // same order and with the same count.
    const QStringList arguments{QStringLiteral("plain"), QStringLiteral("two words"),
        QStringLiteral("x; rm -rf ~"), QStringLiteral("$(touch pwned)"), QStringLiteral("`id`"), QString(),
        QStringLiteral("\"quoted\""), QStringLiteral("\xc5\x81ukasz \xc5\xbb\xc3\xb3\xc5\x82\xc4\x87"),
        QStringLiteral("line\nbreak"), QStringLiteral("*"), QStringLiteral("5 5 5 1 2 3 4 ")};
    const std::optional<RecordedLaunch> record = launch(arguments, WindowStyle::Shown);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->arguments, arguments);
    // Had any shell read "$(touch pwned)", a file of that name would now exist in the working
    // directory.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("pwned")));
}

TEST_F(DetachedLauncherTest, RunsOnItsOwnWithNullStreamsAndNoInheritedDescriptors)
{
    // A descriptor the caller left inheritable (a lock, a socket) must not
    // reach the program.
    const int leaked = ::open("/dev/zero", O_RDONLY);
    // Opened without O_CLOEXEC, so it would pass to a child unless the launcher closes it.
    ASSERT_GE(leaked, 0);
    const QString hold = m_dir.filePath(QStringLiteral("go"));
    // The recorder stays running until the file named here exists, which lets the test look at it
    // while it is still alive.
    ScopedEnv holdEnv("ARGS_RECORDER_HOLD", QFile::encodeName(hold));

    const std::optional<RecordedLaunch> record = launch({}, WindowStyle::Shown);
    ::close(leaked);
    ASSERT_TRUE(record);
    // A process whose session id equals its pid leads a new session, apart from the test's
    // terminal session.
    EXPECT_EQ(record->sid, record->pid) << "a session of its own";
    EXPECT_EQ(record->standardInput, QStringLiteral("/dev/null"));
    EXPECT_EQ(record->standardOutput, QStringLiteral("/dev/null"));
    // Only the three standard descriptors are open in the program: leaked, and anything else the
    // test process holds, stayed behind.
    EXPECT_EQ(record->descriptors, (QList<int>{0, 1, 2}));

    // Start came back while the program still runs, and it is not our child,
    // so it never lingers as a zombie of ours.
    const std::optional<ProcessState> running = processState(record->pid);
    ASSERT_TRUE(running);
    EXPECT_NE(running->state, 'Z');
    // The parent must not be the test process, so nothing here ever has to reap it.
    EXPECT_NE(running->parent, qint64(::getpid()));
    QFile go(hold);
    ASSERT_TRUE(go.open(QIODevice::WriteOnly));
    go.close();
    // Creating the hold file lets the program end. Its /proc entry then either vanishes or shows
    // 'Z' while it waits for its own parent to reap it.
    EXPECT_TRUE(waitUntil(
        [&] {
            const std::optional<ProcessState> now = processState(record->pid);
            return !now || now->state == 'Z';
        },
        10000));
}

// One row per window style: displayKept says whether DISPLAY and WAYLAND_DISPLAY must reach the
// program.
struct StyleCase {
    const char* name;
    WindowStyle style;
    bool displayKept;
};

class LauncherWindowStyleTest : public DetachedLauncherTest,
                                public ::testing::WithParamInterface<StyleCase> { };

TEST_P(LauncherWindowStyleTest, DisplayVariablesFollowTheWindowStyle)
{
    ScopedEnv display("DISPLAY", ":99");
    ScopedEnv wayland("WAYLAND_DISPLAY", "wayland-9");
    // A variable that is not about the display, which must pass through with either style.
    ScopedEnv other("RINGVALE_LAUNCH_MARK", "kept");
    const std::optional<RecordedLaunch> record = launch({}, GetParam().style);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->environment.contains(QStringLiteral("DISPLAY")), GetParam().displayKept);
    EXPECT_EQ(record->environment.contains(QStringLiteral("WAYLAND_DISPLAY")), GetParam().displayKept);
    EXPECT_EQ(record->environment.value(QStringLiteral("RINGVALE_LAUNCH_MARK")), QStringLiteral("kept"));
    if (GetParam().displayKept) {
        EXPECT_EQ(record->environment.value(QStringLiteral("DISPLAY")), QStringLiteral(":99"));
    }
}

// The lambda gives each case its own name, such as ".../hidden", in place of an index.
INSTANTIATE_TEST_SUITE_P(Styles, LauncherWindowStyleTest,
    ::testing::Values(
        StyleCase{"shown", WindowStyle::Shown, true}, StyleCase{"hidden", WindowStyle::Hidden, false}),
    [](const ::testing::TestParamInfo<StyleCase>& info) { return std::string(info.param.name); });

TEST_F(DetachedLauncherTest, FindsAProgramByNameInPath)
{
    const QString folder = QFileInfo(argsRecorderPath()).absolutePath();
    // The test's folder comes first in PATH and has no args-recorder, so the lookup has to go on
    // to the second entry to find it.
    ScopedEnv path("PATH", QFile::encodeName(m_dir.path() + u':' + folder));
    const LaunchResult result
        = m_launcher.Start(QStringLiteral("args-recorder"), {QStringLiteral("x")}, WindowStyle::Hidden);
    ASSERT_TRUE(result.started()) << result.errorText.toStdString();
    std::optional<RecordedLaunch> record;
    ASSERT_TRUE(waitUntil([&] { return (record = readRecordedLaunch(recordPath())).has_value(); }, 10000));
    EXPECT_EQ(record->arguments, QStringList{QStringLiteral("x")});
}

struct FailureCase {
    const char* name;
    QString program; // "%1" is the test's folder
    int errorNumber;
    const char* errorText;
};

class LauncherFailureTest : public DetachedLauncherTest,
                            public ::testing::WithParamInterface<FailureCase> { };

TEST_P(LauncherFailureTest, GivesTheSystemsErrorNumberAndText)
{
    // A script written with no execute bit: starting it, by path or found on PATH, must fail with
    // EACCES rather than run it.
    QFile plain(m_dir.filePath(QStringLiteral("not-executable")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("#!/bin/sh\n");
    plain.close();
    // A folder, which also cannot be run and gives EACCES.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("folder")));
    // Only the test's folder on PATH: a name is looked up there alone.
    ScopedEnv path("PATH", QFile::encodeName(m_dir.path()));

    // Only rows with "%1" get the folder put in; bare names are left to the PATH search.
    const QString program
        = GetParam().program.contains(u"%1") ? GetParam().program.arg(m_dir.path()) : GetParam().program;
    const LaunchResult result = m_launcher.Start(program, {QStringLiteral("a")}, WindowStyle::Hidden);
    EXPECT_FALSE(result.started());
    EXPECT_EQ(result.errorNumber, GetParam().errorNumber);
    EXPECT_EQ(result.errorText, QString::fromUtf8(GetParam().errorText));
}

// A name missing from PATH gives ENOENT, the same as a missing path, while a name found on PATH
// that cannot run gives EACCES. A path through a plain file gives ENOTDIR.
INSTANTIATE_TEST_SUITE_P(Failures, LauncherFailureTest,
    ::testing::Values(FailureCase{"empty_program", QString(), ENOENT, "No such file or directory"},
        FailureCase{"missing_path", QStringLiteral("%1/missing"), ENOENT, "No such file or directory"},
        FailureCase{
            "name_not_in_path", QStringLiteral("no-such-program"), ENOENT, "No such file or directory"},
        FailureCase{"not_executable", QStringLiteral("%1/not-executable"), EACCES, "Permission denied"},
        FailureCase{
            "not_executable_found_in_path", QStringLiteral("not-executable"), EACCES, "Permission denied"},
        FailureCase{"a_folder", QStringLiteral("%1/folder"), EACCES, "Permission denied"},
        FailureCase{"below_a_file", QStringLiteral("%1/not-executable/x"), ENOTDIR, "Not a directory"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

} // namespace
