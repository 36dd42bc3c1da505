/*
 * Drives SystemctlServiceManager against FakeSystemctl, which records each call and answers with
 * scripted states, exit statuses, stderr text or hangs. The tests check the exact command lines
 * passed, how output, status and stderr become one ServiceManagerReply, and the error values used
 * when the program is absent from PATH or never ends. They also check that asynchronous runs
 * answer through the event loop, once each, and only to a caller that still exists. The last test
 * checks the in-memory ScriptedServiceManager, whose requests are stamped from a TestClock.
 */
#include "platform/SystemctlServiceManager.h"
#include "tests/doubles/ScriptedServiceManager.h"
#include "tests/support/FakeSystemctl.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestClock.h"
#include "tests/support/WaitUntil.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

// The unit every test names; the scripted stderr text repeats it, so the expected error strings do
// too.
const char* const kUnit = "RingvaleSvc.service";

// One row of the argument table: the verb and arguments handed to run, and the whole argument list
// the fake is expected to record for it.
struct ArgumentRow {
    const char* verb;
    std::vector<const char*> arguments;
    std::vector<const char*> expected; // what systemctl is given
};

class SystemctlArguments : public ::testing::TestWithParam<ArgumentRow> { };

// Exactly one call must reach the fake, and its argument list must begin with --user; in the table
// only start and stop also gain --no-block after the verb.
TEST_P(SystemctlArguments, RunsTheUsersManagerWithoutWaitingForStartOrStop)
{
    FakeSystemctl fake;
    ASSERT_TRUE(fake.isValid());
    const ArgumentRow& row = GetParam();
    SystemctlServiceManager manager;
    // No exit status is scripted here, so every verb is expected to succeed with status 0.
    EXPECT_EQ(manager.run(QString::fromLatin1(row.verb), ArgumentList(row.arguments)).status, 0);
    EXPECT_EQ(fake.calls(), QList<QStringList>{ArgumentList(row.expected)});
}

INSTANTIATE_TEST_SUITE_P(Verbs, SystemctlArguments,
    ::testing::Values(ArgumentRow{"start", {kUnit}, {"--user", "start", "--no-block", kUnit}},
        ArgumentRow{"stop", {kUnit}, {"--user", "stop", "--no-block", kUnit}},
        ArgumentRow{"enable", {kUnit}, {"--user", "enable", kUnit}},
        ArgumentRow{"disable", {kUnit}, {"--user", "disable", kUnit}},
        ArgumentRow{"daemon-reload", {}, {"--user", "daemon-reload"}},
        // Arguments travel as they are: no shell splits or expands them.
        ArgumentRow{"show", {"-p", "LoadState", "a b;$(touch x)"},
            {"--user", "show", "-p", "LoadState", "a b;$(touch x)"}}),
    [](const ::testing::TestParamInfo<ArgumentRow>& info) {
        // The suffix of each test name is the verb without hyphens (daemon-reload becomes
        // daemonreload), because gtest names allow only letters, digits and underscores; each verb
        // appears once, so the names stay unique.
        return QString::fromLatin1(info.param.verb).remove(u'-').toStdString();
    });

// Two scripted replies through one manager: show returns the fake's state as its output, and start
// fails with status 5 and a two-line message on stderr.
TEST(SystemctlServiceManager, GivesOutputStatusAndErrorAsOneLine)
{
    FakeSystemctl fake;
    ASSERT_TRUE(fake.isValid());
    fake.setState(QStringLiteral("loaded"), QStringLiteral("active"));
    fake.setExitStatus(QStringLiteral("start"), 5);
    fake.setStderr(QStringLiteral("start"), "Failed to start RingvaleSvc.service:\n  Unit not found.\n");
    SystemctlServiceManager manager;

    const ServiceManagerReply shown = manager.run(QStringLiteral("show"), ArgumentList({kUnit}));
    EXPECT_EQ(shown.status, 0);
    // Output is kept byte for byte as the fake prints it, LoadState line first, with its trailing
    // newline.
    EXPECT_EQ(shown.output, QByteArray("LoadState=loaded\nActiveState=active\n"));
    // A successful run carries a null error string, not merely an empty one.
    EXPECT_EQ(shown.error, QString());

    const ServiceManagerReply started = manager.run(QStringLiteral("start"), ArgumentList({kUnit}));
    EXPECT_EQ(started.status, 5);
    // The stderr line break and the indentation after it collapse into one space, and the trailing
    // newline is dropped: "...service:\n  Unit not found.\n" becomes "...service: Unit not
    // found.".
    EXPECT_EQ(started.error, QStringLiteral("Failed to start RingvaleSvc.service: Unit not found."));
}

// With exit status 1 and nothing on stderr, the reply must still carry some error text.
TEST(SystemctlServiceManager, FailureWithoutMessageStillSaysWhat)
{
    FakeSystemctl fake;
    ASSERT_TRUE(fake.isValid());
    fake.setExitStatus(QStringLiteral("enable"), 1);
    const ServiceManagerReply reply
        = SystemctlServiceManager().run(QStringLiteral("enable"), ArgumentList({kUnit}));
    EXPECT_EQ(reply.status, 1);
    EXPECT_FALSE(reply.error.isEmpty());
}

// PATH is pointed at an empty temporary folder so systemctl cannot be found; the status is then
// ServiceManagerError::ProgramMissing rather than an exit code, and the error text names the
// program.
TEST(SystemctlServiceManager, MissingProgramIsANamedFailure)
{
    const QByteArray oldPath = qgetenv("PATH");
    QTemporaryDir empty;
    qputenv("PATH", QFile::encodeName(empty.path()));
    const ServiceManagerReply reply
        = SystemctlServiceManager().run(QStringLiteral("start"), ArgumentList({kUnit}));
    // PATH is restored before any expectation, so the tests that follow in this process see the
    // real one.
    qputenv("PATH", oldPath);
    EXPECT_EQ(reply.status, ServiceManagerError::ProgramMissing);
    EXPECT_TRUE(reply.error.contains(u"systemctl")) << reply.error.toStdString();
}

// The manager is built with a 3000 ms bound. The stop that hangs must come back as TimedOut well
// under 20000 ms, and the same manager must then run start normally.
TEST(SystemctlServiceManager, RunThatNeverEndsIsKilledAtTheBound)
{
    FakeSystemctl fake;
    ASSERT_TRUE(fake.isValid());
    fake.setHangs(QStringLiteral("stop"));
    // Room for the fake (a shell script) to start on a loaded machine, well
    // short of its 60-second hang.
    SystemctlServiceManager manager(3000);
    QElapsedTimer timer;
    timer.start();
    const ServiceManagerReply reply = manager.run(QStringLiteral("stop"), ArgumentList({kUnit}));
    EXPECT_EQ(reply.status, ServiceManagerError::TimedOut);
    EXPECT_LT(timer.elapsed(), 20000);
    // The next run is not held up by the killed one.
    EXPECT_EQ(manager.run(QStringLiteral("start"), ArgumentList({kUnit})).status, 0);
}

// Three runs are started at once. show succeeds, start fails with 5 and the collapsed message, and
// stop hangs until the 3000 ms bound ends it as TimedOut. Each callback stores its reply at the
// run's index and counts how often it was called.
TEST(SystemctlServiceManager, AsynchronousRunsAnswerOnceEachFromTheEventLoop)
{
    FakeSystemctl fake;
    ASSERT_TRUE(fake.isValid());
    fake.setState(QStringLiteral("loaded"), QStringLiteral("active"));
    fake.setExitStatus(QStringLiteral("start"), 5);
    fake.setStderr(QStringLiteral("start"), "Failed to start RingvaleSvc.service:\n  Unit not found.\n");
    fake.setHangs(QStringLiteral("stop"));
    SystemctlServiceManager manager(3000);
    QObject caller;
    const QStringList verbs{QStringLiteral("show"), QStringLiteral("start"), QStringLiteral("stop")};
    QList<ServiceManagerReply> replies(verbs.size());
    QList<int> answers(verbs.size(), 0);
    for (qsizetype i = 0; i < verbs.size(); ++i) {
        // The index is captured by value because it changes with each pass of the loop; the reply
        // and count lists are captured by reference.
        manager.runAsync(verbs[i], ArgumentList({kUnit}), &caller, [&, i](const ServiceManagerReply& reply) {
            replies[i] = reply;
            ++answers[i];
        });
    }
    // All counts are still zero once the loop ends, so runAsync must never call back before it
    // returns.
    EXPECT_EQ(answers, QList<int>(verbs.size(), 0)) << "nothing answers before the call returns";

    // Waits until every run has answered, for at most 20000 ms.
    ASSERT_TRUE(waitUntil([&] { return !answers.contains(0); }, 20000));
    EXPECT_EQ(replies[0].status, 0);
    EXPECT_EQ(replies[0].output, QByteArray("LoadState=loaded\nActiveState=active\n"));
    EXPECT_EQ(replies[1].status, 5);
    EXPECT_EQ(replies[1].error, QStringLiteral("Failed to start RingvaleSvc.service: Unit not found."));
    EXPECT_EQ(replies[2].status, ServiceManagerError::TimedOut);
    // The killed run's end comes later and answers nobody again.
    EXPECT_TRUE(staysFalse([&] { return answers != QList<int>(verbs.size(), 1); }, 500));
}

// The manager here is a temporary that is destroyed as soon as runAsync returns, yet a
// ProgramMissing reply is still expected.
TEST(SystemctlServiceManager, AsynchronousRunWithoutTheProgramSaysSo)
{
    const QByteArray oldPath = qgetenv("PATH");
    QTemporaryDir empty;
    qputenv("PATH", QFile::encodeName(empty.path()));
    QObject caller;
    std::optional<ServiceManagerReply> reply;
    SystemctlServiceManager().runAsync(
        QStringLiteral("show"), {}, &caller, [&](const ServiceManagerReply& answer) { reply = answer; });
    // PATH is restored before the wait, so the test expects the missing program to be noticed from
    // the PATH that was in force at the call.
    qputenv("PATH", oldPath);
    ASSERT_TRUE(waitUntil([&] { return reply.has_value(); }));
    EXPECT_EQ(reply->status, ServiceManagerError::ProgramMissing);
}

// The caller is destroyed only after the fake has recorded the stop call, that is, while the run
// hangs; no answer may arrive during the next 300 ms.
TEST(SystemctlServiceManager, ACallerThatGoesIsNotAnsweredAndItsRunEnds)
{
    FakeSystemctl fake;
    ASSERT_TRUE(fake.isValid());
    fake.setHangs(QStringLiteral("stop"));
    SystemctlServiceManager manager;
    bool answered = false;
    auto caller = std::make_unique<QObject>();
    manager.runAsync(QStringLiteral("stop"), ArgumentList({kUnit}), caller.get(),
        [&](const ServiceManagerReply&) { answered = true; });
    ASSERT_TRUE(waitUntil([&] { return !fake.calls().isEmpty(); }));
    caller.reset();
    EXPECT_TRUE(staysFalse([&] { return answered; }, 300));
}

// setState scripts the show output, setStateAfter switches the state once start runs, and
// setResult makes enable fail with 1 and "nope". Requests are recorded in order, failed ones
// included, each stamped with the clock's time: show at 0, and enable and start both at 1500 after
// the advance.
TEST(ScriptedServiceManager, AnswersFromItsScriptAndStampsEachRequest)
{
    TestClock clock;
    ScriptedServiceManager manager;
    manager.setState(QStringLiteral("loaded"), QStringLiteral("inactive"));
    manager.setStateAfter(QStringLiteral("start"), QStringLiteral("loaded"), QStringLiteral("active"));
    manager.setResult(QStringLiteral("enable"), 1, QStringLiteral("nope"));

    EXPECT_EQ(manager.run(QStringLiteral("show"), ArgumentList({kUnit})).output,
        QByteArray("LoadState=loaded\nActiveState=inactive\n"));
    clock.advance(1500);
    const ServiceManagerReply enabled = manager.run(QStringLiteral("enable"), ArgumentList({kUnit}));
    EXPECT_EQ(enabled.status, 1);
    EXPECT_EQ(enabled.error, QStringLiteral("nope"));
    EXPECT_EQ(manager.run(QStringLiteral("start"), ArgumentList({kUnit})).status, 0);
    EXPECT_EQ(manager.activeState(), QStringLiteral("active"));
    EXPECT_EQ(manager.verbs(), ArgumentList({"show", "enable", "start"}));
    EXPECT_EQ(manager.requests().at(0).atMs, 0);
    EXPECT_EQ(manager.requests().at(2).atMs, 1500);
    EXPECT_EQ(manager.requests().at(2).arguments, ArgumentList({kUnit}));
}

} // namespace
