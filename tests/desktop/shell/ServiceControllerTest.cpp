/*
 * Tests ServiceController's one-at-a-time queue of service-manager jobs, its polling, its timed
 * waits for a state and its install step. HeldServiceManager records each verb and holds each
 * asynchronous reply handler until the test calls answer(), so a test can step the controller one
 * reply at a time. shown() builds the reply a "show" gives, with LoadState and ActiveState lines.
 * The timing tests use ScriptedServiceManager with a TestClock, and the install test uses a
 * scripted failure of daemon-reload.
 */
#include "desktop/shell/ServiceController.h"

#include "desktop/foundation/DesktopState.h"
#include "tests/doubles/ScriptedServiceManager.h"
#include "tests/support/TestClock.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// A service manager the test answers by hand: each asynchronous run waits
// until the test answers it.
class HeldServiceManager final : public ServiceManagerControl {
public:
    // A synchronous run is recorded but answered at once with an empty reply; it is never held.
    ServiceManagerReply run(const QString& verb, const QStringList&) override
    {
        asked << verb;
        return {};
    }
    void runAsync(const QString& verb, const QStringList&, QObject*, ReplyHandler done) override
    {
        asked << verb;
        // Held until answer(), so the controller stays busy with this job meanwhile.
        held << done;
    }
    // Answers the oldest run still held.
    void answer(const ServiceManagerReply& reply = {})
    {
        // Call only while a run is held, since the oldest handler is taken from the list.
        ReplyHandler done = held.takeFirst();
        done(reply);
    }
    QStringList asked;
    QList<ReplyHandler> held;
};

ServiceManagerReply shown(const char* load, const char* active)
{
    // For example, shown("loaded", "active") gives status 0, the output
    // "LoadState=loaded\nActiveState=active\n" and an empty third field.
    return {0, QByteArray("LoadState=") + load + "\nActiveState=" + active + '\n', {}};
}

} // namespace

TEST(ServiceController, AsksOneThingAtATimeInTheOrderAsked)
{
    HeldServiceManager manager;
    ServiceController service(manager);
    QStringList done;
    service.ReadState([&] { done << u"read"_s; });
    service.Start([&](const ServiceController::Result& r) { done << u"start %1"_s.arg(r.status); });
    service.Stop([&](const ServiceController::Result& r) { done << u"stop %1"_s.arg(r.status); });
    // Three jobs are queued, but only the first, a "show", has been asked; start and stop wait
    // behind it.
    EXPECT_EQ(manager.asked, QStringList{u"show"_s});
    EXPECT_FALSE(service.isIdle());

    manager.answer(shown("loaded", "active"));
    // Loaded and active reads as state 4 and installed 0, and start is asked only once this reply
    // has arrived.
    EXPECT_EQ(service.state(), 4);
    EXPECT_EQ(service.installed(), 0);
    EXPECT_EQ(manager.asked, (QStringList{u"show"_s, u"start"_s}));
    // Status 5 reaches start's callback as "start 5", and the failure does not stop the queue:
    // stop is still asked and later gets 0.
    manager.answer({5, {}, u"Unit not found."_s});
    manager.answer();
    EXPECT_EQ(done, (QStringList{u"read"_s, u"start 5"_s, u"stop 0"_s}));
    EXPECT_TRUE(service.isIdle());
}

TEST(ServiceController, PollsOnlyWhileAskedToAndNeverTwiceAtOnce)
{
    HeldServiceManager manager;
    ServiceController service(manager);
    // With polling never turned on, nothing is asked for 1.5 s.
    EXPECT_TRUE(staysFalse([&] { return !manager.asked.isEmpty(); }, 1500)) << "off by default";

    service.SetPolling(true);
    ASSERT_TRUE(waitUntil([&] { return manager.asked.size() == 1; }));
    // Unanswered: the ticks meanwhile ask nothing more.
    EXPECT_TRUE(staysFalse([&] { return manager.asked.size() > 1; }, 2500));
    manager.answer(shown("not-found", "inactive"));
    // LoadState not-found reads as not installed.
    EXPECT_NE(service.installed(), 0);
    ASSERT_TRUE(waitUntil([&] { return manager.asked.size() == 2; }));

    // Turning polling off still lets the poll already asked be answered: loaded and inactive then
    // read as state 1, and nothing more is asked after it.
    service.SetPolling(false);
    manager.answer(shown("loaded", "inactive"));
    EXPECT_EQ(service.state(), 1);
    EXPECT_TRUE(staysFalse([&] { return manager.asked.size() > 2; }, 1500));
}

TEST(ServiceController, AStateWaitEndsWhenTheStateComesOrAfterThirtySecondsOfTheClock)
{
    const struct {
        const char* name;
        const char* activeAfterStop; // what "show" reports once stopped
        bool reached;
    } rows[] = {{"stops", "inactive", true}, {"never stops", "deactivating", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TestClock clock;
        ScriptedServiceManager manager;
        manager.setState(u"loaded"_s, u"active"_s);
        manager.setStateAfter(u"stop"_s, u"loaded"_s, QString::fromLatin1(row.activeAfterStop));
        ServiceController service(manager);
        std::optional<bool> reached;
        service.Stop([&](const ServiceController::Result&) {
            // The wait starts from inside stop's callback, so it follows the stop in the queue.
            service.WaitForState(ServiceController::kStopped, [&](bool came) { reached = came; });
        });
        ASSERT_TRUE(waitUntil([&] { return reached.has_value(); }));
        EXPECT_EQ(*reached, row.reached);
        if (row.reached) {
            // When the first "show" after the stop already reports inactive, the wait ends without
            // any clock time passing.
            EXPECT_EQ(clock.elapsedMs(), 0);
            EXPECT_EQ(manager.verbs(), (QStringList{u"stop"_s, u"show"_s}));
        } else {
            // Never stopping ends the wait after kStateWaitMs, within one poll interval. With a 30
            // s wait and a read every half second, that is 60 intervals plus the read at zero,
            // which gives the 61 shows.
            EXPECT_GE(clock.elapsedMs(), ServiceController::kStateWaitMs);
            EXPECT_LE(clock.elapsedMs(), ServiceController::kStateWaitMs + ServiceController::kStatePollMs);
            // Read every half second of the clock meanwhile.
            EXPECT_EQ(manager.verbs().count(u"show"_s), 61);
        }
        EXPECT_TRUE(service.isIdle());
    }
}

TEST(ServiceController, InstallWritesTheUnitThenReloadsAndEnables)
{
    TestEnvironment env;
    ScriptedServiceManager manager;
    // daemon-reload answers status 1 with this message.
    manager.setResult(u"daemon-reload"_s, 1, u"Failed to reload daemon: Access denied"_s);
    ServiceController service(manager);
    QString composed;
    std::optional<ServiceController::Result> result;
    service.Install(ExecutableFolderWithSlash(), u"LocalSystem"_s, composed,
        [&](const ServiceController::Result& r) { result = r; });
    // The composed account is written before the job finishes, so it is checked before the wait.
    EXPECT_EQ(composed, u"LocalSystem"_s);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->status, 1);
    EXPECT_EQ(result->why, u"Failed to reload daemon: Access denied"_s);
    // daemon-reload is the only verb asked: writing the unit asks the manager nothing, and enable
    // is skipped after the failure.
    EXPECT_EQ(manager.verbs(), QStringList{u"daemon-reload"_s}) << "no enable after a failed reload";

    // A refused account: nothing asked, and the answer still comes from the loop.
    manager.clearRequests();
    result.reset();
    service.Install(ExecutableFolderWithSlash(), u"DOM\\bob"_s, composed,
        [&](const ServiceController::Result& r) { result = r; });
    // Even a refused account is answered later from the event loop and never inside the Install
    // call.
    EXPECT_FALSE(result.has_value());
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_NE(result->status, 0);
    EXPECT_TRUE(manager.verbs().isEmpty());
}
