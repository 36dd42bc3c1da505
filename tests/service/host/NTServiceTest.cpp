/*
 * Checks that NTService reports each state change as a message on a notify socket and turns routed
 * Unix signals into service controls: SIGTERM becomes a stop, SIGHUP a request to re-report the
 * current state. The fixture routes both signals, starts the service and takes its first
 * start-pending message, so each test begins from a known state. Controls that arrive during
 * start-pending are held until the state changes.
 */
#include "service/host/NTService.h"
#include "platform/UnixSignalRoute.h"
#include "tests/support/NotifySocket.h"
#include "tests/support/WaitUntil.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <csignal>

namespace {

TEST(NTService, WithoutNotifySocketTheServiceNeverStartsAndReportsNothing)
{
    NotifySocket socket;
    UnixSignalRoute controls;
    // An empty path gives the service no socket, so ServiceMain fails before any state is set and
    // the test socket receives nothing.
    NTService service(QByteArray(), controls);
    EXPECT_FALSE(service.ServiceMain());
    EXPECT_EQ(service.CurrentState(), 0u);
    EXPECT_FALSE(socket.receive(0).has_value());
}

// A service brought up to start-pending against a notify socket of the test.
class NTServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(socket.isValid());
        // The signals are routed before ServiceMain so the tests' raise calls reach the service
        // instead of SIGTERM ending the test process.
        ASSERT_TRUE(controls.route(SIGTERM));
        ASSERT_TRUE(controls.route(SIGHUP));
        QObject::connect(&service, &NTService::stopControl, [this] { ++stopControls; });
        ASSERT_TRUE(service.ServiceMain());
        EXPECT_EQ(socket.receive(), kStarting);
        EXPECT_EQ(service.CurrentState(), ServiceState::StartPending);
    }

    NotifySocket socket;
    UnixSignalRoute controls;
    // Members are initialized in declaration order, so the socket exists before its path is passed
    // here.
    NTService service{socket.path().toUtf8(), controls};
    int stopControls = 0;
};

TEST_F(NTServiceTest, EachStateGoesOutAsItsNotifyAssignments)
{
    const struct {
        quint32 state;
        QByteArray sent;
    } rows[] = {
        {ServiceState::Running, kRunning},
        {0, kRunning}, // 0 re-reports
        {ServiceState::StopPending, kStopping},
        {0, kStopping},
        {ServiceState::Stopped, kStopped},
    };
    // Each SetServiceState sends one message, which is read before the next row; a state of 0
    // sends the last state reported again.
    for (const auto& row : rows) {
        service.SetServiceState(row.state);
        EXPECT_EQ(socket.receive(), row.sent) << "state " << row.state;
    }
}

TEST_F(NTServiceTest, StopWaitsWhileStartingThenReportsStopPendingAndSignals)
{
    ASSERT_EQ(::raise(SIGTERM), 0);
    // Start-pending accepts no controls: stop-pending must not overtake running.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    // While start-pending, the raised stop has sent nothing and emitted nothing.
    EXPECT_FALSE(socket.receive(0).has_value());
    EXPECT_EQ(stopControls, 0);
    // Moving to Running releases the held stop, so Running goes out first, then StopPending
    // together with one stopControl.
    service.SetServiceState(ServiceState::Running);
    EXPECT_EQ(socket.receive(), kRunning);
    ASSERT_TRUE(waitUntil([&] { return stopControls == 1; }));
    EXPECT_EQ(socket.receive(), kStopping);
    EXPECT_EQ(service.CurrentState(), ServiceState::StopPending);
    EXPECT_TRUE(service.isStopping());
}

TEST_F(NTServiceTest, InterrogateReReportsTheCurrentStateAndChangesNothing)
{
    service.SetServiceState(ServiceState::Running);
    ASSERT_EQ(socket.receive(), kRunning);
    ASSERT_EQ(::raise(SIGHUP), 0);
    ASSERT_TRUE(waitUntil([&] { return socket.receive(0) == kRunning; }));
    EXPECT_EQ(service.CurrentState(), ServiceState::Running);
    // SIGHUP caused only the repeated Running: no stop and no further message.
    EXPECT_TRUE(staysFalse([&] { return stopControls > 0 || socket.receive(0).has_value(); }, 20));
}

TEST_F(NTServiceTest, OwnStopIsReportedOnceAndControlsEndWithStopped)
{
    service.SetServiceState(ServiceState::Running);
    ASSERT_EQ(socket.receive(), kRunning);
    service.RequestStop();
    // Only the first call emits stopControl and sends StopPending.
    service.RequestStop(); // a stop under way is not started again
    EXPECT_EQ(stopControls, 1);
    EXPECT_EQ(socket.receive(), kStopping);
    service.SetServiceState(ServiceState::Stopped);
    EXPECT_EQ(socket.receive(), kStopped);
    // A stopped service answers no control: nothing may follow stopped.
    ASSERT_EQ(::raise(SIGHUP), 0);
    EXPECT_TRUE(staysFalse([&] { return socket.receive(0).has_value(); }, 20));
}

} // namespace
