/*
 * Runs ProcessEndWatch against a real `sleep` child started by QProcess. Watching a live pid
 * succeeds and names the process, and after a kill `ended` carries that pid once and the watch is
 * off. A watch stopped before the kill stays silent, and a pid already reaped, or 0, is refused
 * and has an empty name.
 */
#include "platform/ProcessEndWatch.h"

#include "tests/support/WaitUntil.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// A process that runs until it is killed.
bool startSleeper(QProcess& process)
{
    // Sixty seconds outlasts each test, so the child ends only when a test kills it.
    process.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    return process.waitForStarted();
}

TEST(ProcessEndWatch, AKilledProcessIsReportedOnceFromTheEventLoop)
{
    QProcess sleeper;
    ASSERT_TRUE(startSleeper(sleeper));
    const qint64 pid = sleeper.processId();
    ProcessEndWatch watch;
    QSignalSpy ended(&watch, &ProcessEndWatch::ended);
    ASSERT_TRUE(watch.watch(pid));
    EXPECT_EQ(watch.pid(), pid);
    EXPECT_EQ(ProcessEndWatch::processName(pid), QStringLiteral("sleep"));
    // The spy must stay empty for 200 ms while the child is alive.
    EXPECT_TRUE(staysFalse([&] { return ended.count() > 0; }, 200)) << "reported while it runs";

    sleeper.kill();
    // The report arrives as a signal, so the test waits for it instead of checking once.
    ASSERT_TRUE(waitUntil([&] { return ended.count() > 0; }));
    EXPECT_EQ(ended.first().value(0).toLongLong(), pid);
    EXPECT_FALSE(watch.isWatching());
    // A second signal here would be a repeated report of the same end.
    EXPECT_TRUE(staysFalse([&] { return ended.count() > 1; }, 200));
    sleeper.waitForFinished();
}

TEST(ProcessEndWatch, AStoppedWatchReportsNothing)
{
    QProcess sleeper;
    ASSERT_TRUE(startSleeper(sleeper));
    ProcessEndWatch watch;
    QSignalSpy ended(&watch, &ProcessEndWatch::ended);
    ASSERT_TRUE(watch.watch(sleeper.processId()));
    // Stopped before the kill, so any signal afterwards would come from a watch that is off.
    watch.stop();
    sleeper.kill();
    sleeper.waitForFinished();
    EXPECT_TRUE(staysFalse([&] { return ended.count() > 0; }, 300));
}

TEST(ProcessEndWatch, AProcessAlreadyGoneCannotBeWatched)
{
    QProcess sleeper;
    ASSERT_TRUE(startSleeper(sleeper));
    const qint64 pid = sleeper.processId();
    sleeper.kill();
    ASSERT_TRUE(sleeper.waitForFinished());
    ProcessEndWatch watch;
    EXPECT_FALSE(watch.watch(pid));
    EXPECT_FALSE(watch.isWatching());
    EXPECT_FALSE(watch.watch(0));
    EXPECT_EQ(ProcessEndWatch::processName(pid), QString());
}

} // namespace
