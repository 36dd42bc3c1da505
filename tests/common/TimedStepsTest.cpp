/*
 * Tests TimedSteps, a queue of callbacks where each step may carry a pause in tenths of a second
 * that must pass before the next step runs. A TestClock stands in for time, and some tests turn
 * off its auto-advance so they can move it by hand. start() runs steps one after another until it
 * reaches a pause or a hold, and the rest run from the event loop. prepend() lets a running step
 * put new steps ahead of those already queued. hold() and resume() stop the queue until an outside
 * report arrives.
 */
#include "common/TimedSteps.h"
#include "tests/support/TestClock.h"
#include "tests/support/WaitUntil.h"

#include <QCoreApplication>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

TEST(TimedSteps, EachStepWaitsForThePauseBeforeItOnTheClock)
{
    // With auto-advance off, time moves only through advance(), so the test can stop one
    // millisecond short of a pause.
    TestClock clock;
    clock.setAutoAdvance(false);
    TimedSteps steps;
    QStringList done;
    int finished = 0;
    QObject::connect(&steps, &TimedSteps::finished, [&] { ++finished; });
    // Each marked step records its name and the clock time when it ran, for example "b@500".
    const auto mark = [&](const char* what) {
        return [&done, what, &clock] {
            done << QString::fromLatin1(what) + u'@' + QString::number(clock.elapsedMs());
        };
    };
    // The pauses are 5 and 10 tenths, so b is due at 500 ms and d at 500 + 1000 = 1500 ms. Steps
    // without a pause run back to back.
    steps.append({{mark("a"), 5}, {mark("b")}, {mark("c"), 10}, {mark("d")}});
    steps.start();
    // start() returns at the first pause: the caller's handler is over.
    EXPECT_EQ(done, QStringList{QStringLiteral("a@0")});
    EXPECT_TRUE(steps.isRunning());
    // At 499 ms the 500 ms pause has not ended, so processing events must not run b.
    clock.advance(499);
    QCoreApplication::processEvents();
    EXPECT_EQ(done.size(), 1);
    clock.advance(1);
    // One more millisecond releases b, and c runs right after it because b has no pause.
    ASSERT_TRUE(waitUntil([&] { return done.size() == 3; }));
    EXPECT_EQ(done, (QStringList{QStringLiteral("a@0"), QStringLiteral("b@500"), QStringLiteral("c@500")}));
    clock.advance(1000);
    ASSERT_TRUE(waitUntil([&] { return !steps.isRunning(); }));
    EXPECT_EQ(done.last(), QStringLiteral("d@1500"));
    // finished is emitted once, after the last step.
    EXPECT_EQ(finished, 1);
}

// A step that decides what follows puts it before the steps already queued.
TEST(TimedSteps, StepsPutInFrontRunBeforeTheRestAndNestedOnesFirst)
{
    TestClock clock;
    TimedSteps steps;
    QStringList done;
    // The decide step prepends two steps ahead of "last". Then inner prepends innermost ahead of
    // "after inner", so the most recently prepended steps run first.
    steps.append({{[&] {
                      done << QStringLiteral("decide");
                      steps.prepend({{[&] {
                                          done << QStringLiteral("inner");
                                          steps.prepend({{[&] { done << QStringLiteral("innermost"); }, 3}});
                                      },
                                         2},
                          {[&] { done << QStringLiteral("after inner"); }}});
                  }},
        {[&] { done << QStringLiteral("last"); }}});
    steps.start();
    ASSERT_TRUE(waitUntil([&] { return !steps.isRunning(); }));
    EXPECT_EQ(done,
        (QStringList{QStringLiteral("decide"), QStringLiteral("inner"), QStringLiteral("innermost"),
            QStringLiteral("after inner"), QStringLiteral("last")}));
    // No advance() calls are made here. The elapsed 500 ms is inner's pause of 2 plus innermost's
    // pause of 3, in tenths.
    EXPECT_EQ(clock.elapsedMs(), 500);
}

TEST(TimedSteps, AStartWhileRunningIsIgnoredAndALaterRunStartsAfresh)
{
    TestClock clock;
    TimedSteps steps;
    int runs = 0;
    steps.append({{[&] { ++runs; }, 1}});
    // The first start() stops at the one-tenth pause, so the queue is still running when the
    // second start() is called and ignored.
    steps.start();
    steps.start();
    ASSERT_TRUE(waitUntil([&] { return !steps.isRunning(); }));
    EXPECT_EQ(runs, 1);
    // A new step with no pause, appended after the run finished, runs within the next start().
    steps.append({{[&] { ++runs; }}});
    steps.start();
    EXPECT_FALSE(steps.isRunning()) << "no pause: done within start()";
    EXPECT_EQ(runs, 2);
}

// A step that waits for a report holds the rest until resume(), whether the
// report comes later or before the step returns; its pause counts from then.
TEST(TimedSteps, AHeldStepKeepsTheRestUntilResumedThenItsPause)
{
    // Each row chooses whether resume() comes from inside the held step or later from the test,
    // and whether that step has a pause.
    const struct {
        const char* what;
        bool resumeInStep;
        qint32 pauseTenths;
    } rows[] = {{"resumed later", false, 0}, {"resumed later, then a pause", false, 4},
        {"resumed within the step", true, 0}, {"resumed within the step, then a pause", true, 4}};
    for (const auto& row : rows) {
        TestClock clock;
        clock.setAutoAdvance(false);
        TimedSteps steps;
        QStringList done;
        steps.append({{[&] {
                           done << QStringLiteral("ask");
                           // hold() keeps the queue stopped after this step returns, until
                           // resume() is called.
                           steps.hold();
                           if (row.resumeInStep)
                               steps.resume();
                       },
                          row.pauseTenths},
            {[&] { done << QStringLiteral("answered@") + QString::number(clock.elapsedMs()); }}});
        steps.start();
        EXPECT_EQ(done.first(), QStringLiteral("ask")) << row.what;
        if (!row.resumeInStep) {
            // A whole second passes while held. Even so, the next step must not run, because only
            // resume() releases it.
            clock.advance(1000);
            QCoreApplication::processEvents();
            EXPECT_EQ(done.size(), 1) << row.what;
            EXPECT_TRUE(steps.isRunning()) << row.what;
            // resume() only schedules the next step. That step runs from the event loop, not
            // inside this call.
            steps.resume();
            // Not inside the reporter's call.
            EXPECT_EQ(done.size(), 1) << row.what;
        }
        // The step's pause is counted from the moment of resume, so "answered" is expected at
        // resumedAt plus pauseTenths × 100 ms.
        const qint64 resumedAt = clock.elapsedMs();
        if (row.pauseTenths > 0) {
            QCoreApplication::processEvents();
            EXPECT_EQ(done.size(), 1) << row.what;
            clock.advance(row.pauseTenths * 100);
        }
        ASSERT_TRUE(waitUntil([&] { return !steps.isRunning(); })) << row.what;
        EXPECT_EQ(
            done.last(), QStringLiteral("answered@") + QString::number(resumedAt + row.pauseTenths * 100))
            << row.what;
        // A late second report changes nothing.
        steps.resume();
        QCoreApplication::processEvents();
        EXPECT_EQ(done.size(), 2) << row.what;
    }
}

} // namespace
