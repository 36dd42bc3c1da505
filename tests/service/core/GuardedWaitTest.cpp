#include "service/core/GuardedWait.h"
#include "tests/support/TestClock.h"
#include "tests/support/WaitUntil.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// An owner whose handlers note what ran; one of them waits.
class WaitingOwner : public QObject {
public:
    explicit WaitingOwner(GuardedWait& wait)
        : m_wait(wait)
    {
    }
    void handle(const QString& name) { ran << name; }
    // Notes its start, waits ms, notes its end.
    void waiting(qint64 ms)
    {
        ran << QStringLiteral("wait %1").arg(ms);
        m_wait.waitThen(ms, [this, ms] { ran << QStringLiteral("after %1").arg(ms); });
    }

    QStringList ran;

private:
    GuardedWait& m_wait;
};

class GuardedWaitTest : public ::testing::Test {
protected:
    void SetUp() override { clock.setAutoAdvance(false); }

    TestClock clock;
    GuardedWait wait;
    WaitingOwner owner{wait};
    std::function<void(const QString&)> handle = wait.guarded(&owner, &WaitingOwner::handle);
    std::function<void(qint64)> waiting = wait.guarded(&owner, &WaitingOwner::waiting);
};

TEST_F(GuardedWaitTest, StepRunsWhenItsTimeHasPassedOnTheClockAndNotBefore)
{
    waiting(1000);
    // The thread is free meanwhile: events run, nothing else of the owner.
    QTest::qWait(20);
    clock.advance(999);
    QTest::qWait(5);
    EXPECT_EQ(owner.ran, QStringList{QStringLiteral("wait 1000")});
    EXPECT_TRUE(wait.isWaiting());
    clock.advance(1);
    ASSERT_TRUE(waitUntil([&] { return !wait.isHolding(); }));
    EXPECT_EQ(owner.ran, (QStringList{QStringLiteral("wait 1000"), QStringLiteral("after 1000")}));
}

TEST_F(GuardedWaitTest, HandlersThatCameDuringTheWaitRunAfterItInTheirOrder)
{
    handle(QStringLiteral("before"));
    waiting(1000);
    handle(QStringLiteral("a"));
    handle(QStringLiteral("b"));
    EXPECT_EQ(owner.ran, (QStringList{QStringLiteral("before"), QStringLiteral("wait 1000")}));
    clock.advance(1000);
    ASSERT_TRUE(waitUntil([&] { return !wait.isHolding(); }));
    EXPECT_EQ(owner.ran,
        (QStringList{QStringLiteral("before"), QStringLiteral("wait 1000"), QStringLiteral("after 1000"),
            QStringLiteral("a"), QStringLiteral("b")}));
    // Nothing holds any more: a handler runs at once.
    handle(QStringLiteral("c"));
    EXPECT_EQ(owner.ran.last(), QStringLiteral("c"));
}

TEST_F(GuardedWaitTest, AKeptHandlerThatWaitsKeepsTheRestBackUntilItsOwnWaitEnds)
{
    waiting(1000);
    waiting(500); // kept: waits once it runs
    handle(QStringLiteral("last"));
    clock.advance(1000);
    ASSERT_TRUE(waitUntil([&] { return owner.ran.size() == 3; }));
    QTest::qWait(5);
    EXPECT_EQ(owner.ran,
        (QStringList{QStringLiteral("wait 1000"), QStringLiteral("after 1000"), QStringLiteral("wait 500")}));
    EXPECT_TRUE(wait.isWaiting());
    clock.advance(500);
    ASSERT_TRUE(waitUntil([&] { return !wait.isHolding(); }));
    EXPECT_EQ(owner.ran,
        (QStringList{QStringLiteral("wait 1000"), QStringLiteral("after 1000"), QStringLiteral("wait 500"),
            QStringLiteral("after 500"), QStringLiteral("last")}));
}

TEST_F(GuardedWaitTest, CancelDropsTheWaitAndWhatItKept)
{
    waiting(1000);
    handle(QStringLiteral("kept"));
    wait.cancel();
    EXPECT_FALSE(wait.isHolding());
    clock.advance(1000);
    QTest::qWait(5);
    EXPECT_EQ(owner.ran, QStringList{QStringLiteral("wait 1000")});
    handle(QStringLiteral("now"));
    EXPECT_EQ(owner.ran.last(), QStringLiteral("now"));
}

} // namespace

// A hang-up kept behind a wait drops the call, whose idle event the line
// posts; a dial kept behind the hang-up must find the line idle, as it did
// when the handlers ran in turns of the loop after a blocking wait.
TEST_F(GuardedWaitTest, WhatAKeptHandlerPostedRunsBeforeTheNextKeptOne)
{
    waiting(500);
    wait.hold([this] {
        owner.ran << QStringLiteral("hang-up");
        QMetaObject::invokeMethod(
            &owner, [this] { handle(QStringLiteral("idle")); }, Qt::QueuedConnection);
    });
    handle(QStringLiteral("dial"));
    clock.advance(500);
    ASSERT_TRUE(waitUntil([&] { return !wait.isHolding() && owner.ran.size() == 5; }));
    EXPECT_EQ(owner.ran,
        (QStringList{QStringLiteral("wait 500"), QStringLiteral("after 500"), QStringLiteral("hang-up"),
            QStringLiteral("idle"), QStringLiteral("dial")}));
}
