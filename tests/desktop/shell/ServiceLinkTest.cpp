/*
 * Tests ServiceLink: how it starts the service and links to it, its greetings, how it unloads the
 * service, and what it does in service mode. The fixture loads a RecordedFrames main window shown
 * in SetUp, and makeLink builds a link over that window and the fixture's client whose launcher
 * only records. HookedServiceManager wraps a ScriptedServiceManager and runs a hook after one
 * verb, so a listener can come up when systemctl start runs. The plain-mode tests check the
 * launch, the order of linking and the owed "UNLOAD". The parameterised cases check which stop and
 * start requests service mode sends for each unit state and reachability.
 */
#include "desktop/shell/ServiceLink.h"
#include "common/RegistryRoutines.h"
#include "desktop/foundation/DesktopState.h"
#include "desktop/foundation/ServiceClient.h"
#include "desktop/shell/MainWindowFrame.h"
#include "platform/DetachedLauncher.h"
#include "tests/desktop/foundation/TestServices.h"
#include "tests/desktop/shell/RecordedFrame.h"
#include "tests/desktop/shell/RecordingTray.h"
#include "tests/doubles/ScriptedServiceManager.h"
#include "tests/support/ChannelListener.h"
#include "tests/support/RecordedLaunch.h"
#include "tests/support/TestClock.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitUntil.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

class CountingLauncher : public ProgramLauncher {
public:
    // Records each start as the program and its arguments joined by spaces, then runs onStart and
    // returns result, which is default-constructed unless a test sets it.
    LaunchResult Start(const QString& program, const QStringList& arguments, WindowStyle) override
    {
        starts << program + u' ' + arguments.join(u' ');
        if (onStart)
            onStart();
        return result;
    }
    QStringList starts;
    LaunchResult result;
    std::function<void()> onStart;
};

// The scripted service manager, with something to do after a verb (a
// service coming up where the desktop can reach it).
class HookedServiceManager final : public ServiceManagerControl {
public:
    ServiceManagerReply run(const QString& verb, const QStringList& arguments) override
    {
        // The hook runs after the scripted reply is made but before it is returned, so a listener
        // started by the hook is already up when the controller sees the verb finish.
        ServiceManagerReply reply = script.run(verb, arguments);
        if (verb == afterVerb && after)
            after();
        return reply;
    }
    ScriptedServiceManager script;
    QString afterVerb;
    std::function<void()> after;
};

class ServiceLinkTest : public ::testing::Test {
protected:
    // First: the windows and links below hold it until they go.
    DesktopState state;
    // Declared after state, so it is constructed from a state that already exists.
    TestBackends backends{state};
    void SetUp() override
    {
        env.installDefaults();
        // Plain mode, so loading the link starts the service program through the launcher instead
        // of systemd.
        state.bServiceMode = false;
        // Loading makes a frame through frames.factory(), which sets frames.window.
        windows.load(true);
        ASSERT_NE(frames.window, nullptr);
    }
    void TearDown() override
    {
        state.bServiceMode = false;
        state.sAppFolder.clear();
    }

    // A link that starts nothing for real.
    std::unique_ptr<ServiceLink> makeLink()
    {
        auto link = std::make_unique<ServiceLink>(state, client, windows.loaded());
        auto counting = std::make_unique<CountingLauncher>();
        // The raw pointer stays valid only while the returned link, which owns the launcher,
        // lives.
        launcher = counting.get();
        link->launcher = std::move(counting);
        return link;
    }

    // Form_Load reads the service's state first: linked() follows.
    static void load(ServiceLink& link)
    {
        link.Form_Load();
        // It asserts inside a void helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
        // the test on failure.
        ASSERT_TRUE(waitUntil([&] { return link.bLinked; }));
    }

    TestEnvironment env;
    RecordingTrays trays;
    RecordedFrames frames;
    // Declared after frames, so the factory's owner exists when the host is built.
    MainWindowHost windows{state, frames.factory()};
    ServiceClient client;
    CountingLauncher* launcher = nullptr;
};

} // namespace

TEST_F(ServiceLinkTest, PlainModeStartsTheServiceBesideItOnceWithTheDesktopsEnvironment)
{
    QTemporaryDir out;
    const QString record = out.filePath(u"launch"_s);
    // Set only around the load, so the started args recorder inherits it and writes its arguments
    // and environment to the record file.
    qputenv("ARGS_RECORDER_OUT", record.toLocal8Bit());
    ServiceClient client;
    ServiceLink link(state, client, windows.loaded());
    link.launcher = std::make_unique<DetachedLauncher>();
    link.sServiceProgram = argsRecorderPath();
    ASSERT_NO_FATAL_FAILURE(load(link));
    qunsetenv("ARGS_RECORDER_OUT");
    std::optional<RecordedLaunch> launch;
    ASSERT_TRUE(waitUntil([&] { return (launch = readRecordedLaunch(record)).has_value(); }));
    // The service is started with just "-gc", and below with the test environment's home, registry
    // and runtime folders.
    EXPECT_EQ(launch->arguments, QStringList{u"-gc"_s});
    EXPECT_EQ(launch->environment.value(u"RINGVALE_HOME"_s), env.programFolder());
    EXPECT_EQ(launch->environment.value(u"RINGVALE_REGISTRY"_s), env.registryFolder());
    EXPECT_EQ(launch->environment.value(u"XDG_RUNTIME_DIR"_s), env.runtimeBase());
    // Starting up is over once linked.
    EXPECT_FALSE(state.bStartingUp);
    // The tray says it is the product once linked.
    EXPECT_EQ(trays.last->requests.last(), u"tip Ringvale 1.1"_s);
}

TEST_F(ServiceLinkTest, ThePlainStartIsTheServiceProgramBesideTheDesktop)
{
    auto link = makeLink();
    ASSERT_NO_FATAL_FAILURE(load(*link));
    // The plain start is RingvaleSvc in the desktop's own folder, with "-gc".
    EXPECT_EQ(launcher->starts, QStringList{state.sAppFolder + u"RingvaleSvc -gc"_s});
}

// Linking in its order: the mail form, the seven channels, the service
// program, then the first greeting; a plain desktop asks systemd nothing
// more once linked.
TEST_F(ServiceLinkTest, LinkingLoadsTheMailFormBindsTheChannelsStartsTheServiceThenGreets)
{
    ChannelListener service(env, {u"308"_s});
    ASSERT_TRUE(service.waitUntilListening());
    auto link = makeLink();
    QStringList steps;
    // At the moment of the start, the mail form is loaded, all seven endpoints are bound, start-up
    // is still under way and 308 has heard nothing.
    launcher->onStart = [&] {
        steps << u"start"_s;
        EXPECT_NE(link->mail.MailForm(), nullptr);
        for (const MessageControl* endpoint : {&client.udiProc, &client.uDiTTS, &client.udiIn, &client.udiOut,
                 &client.uDiCallerID, &client.udiIdle, &client.udiMail})
            EXPECT_TRUE(endpoint->number().has_value());
        EXPECT_TRUE(state.bStartingUp);
        // A zero timeout only checks what has already arrived.
        EXPECT_TRUE(service.waitForLines(0, 0).isEmpty()) << "greeted before the start";
    };
    QObject::connect(link.get(), &ServiceLink::linked, [&] {
        steps << u"linked"_s;
        EXPECT_FALSE(state.bStartingUp);
    });
    ASSERT_NO_FATAL_FAILURE(load(*link));
    EXPECT_EQ(steps, (QStringList{u"start"_s, u"linked"_s}));
    EXPECT_EQ(service.waitForLines(1), QList<QByteArray>{"308 HELLO"});
    // In plain mode the link leaves the service's state unpolled.
    EXPECT_FALSE(link->service.isPolling());
}

TEST_F(ServiceLinkTest, TheServiceIsGreetedThreeTimesASecondApart)
{
    ChannelListener service(env, {u"308"_s});
    ASSERT_TRUE(service.waitUntilListening());
    auto link = makeLink();
    ASSERT_NO_FATAL_FAILURE(load(*link));
    EXPECT_EQ(service.waitForLines(3, testTimeout(5000)), QList<QByteArray>(3, "308 HELLO"));
    // After its three greetings the timer stops itself and resets the count to 0, and no fourth
    // greeting comes in the next 1.3 s.
    ASSERT_TRUE(waitUntil([&] { return !link->tmrHello.isActive(); }));
    EXPECT_EQ(link->lHelloCount, 0);
    EXPECT_TRUE(staysFalse([&] { return service.waitForLines(4, 0).size() > 3; }, 1300));
}

TEST_F(ServiceLinkTest, RefusedGreetingsStillCountAndTheTimerStopsOnItsThirdTick)
{
    auto link = makeLink(); // nobody on 308
    ASSERT_NO_FATAL_FAILURE(load(*link));
    // The timer is restarted with an hour's interval, so only the hand-called ticks below count.
    link->tmrHello.stop();
    link->tmrHello.start(); // the ticks below are the test's
    link->tmrHello.setInterval(3600 * 1000);
    link->tmrHello_Timer();
    link->tmrHello_Timer();
    // The greetings fail with nobody on 308, yet each tick still counts.
    EXPECT_EQ(link->lHelloCount, 2);
    EXPECT_TRUE(link->tmrHello.isActive());
    link->tmrHello_Timer();
    EXPECT_EQ(link->lHelloCount, 0);
    EXPECT_FALSE(link->tmrHello.isActive());
}

TEST_F(ServiceLinkTest, UnloadMeFromASecondInstanceEndsTheProgram)
{
    auto link = makeLink();
    ASSERT_NO_FATAL_FAILURE(load(*link));
    ServiceClient secondClient;
    // A link with no main window, as the "-uia" instance loads it.
    ServiceLink second(state, secondClient, nullptr); // as "-uia" loads it: no main window behind it
    second.Form_Load();
    // A line-status message does not end the program; only "UnLoad_Me" does, through the frame's
    // ExitApp, exactly once.
    emit link->client.udiIn.MessageArrived(u"LineStatus\r\n0\r\n0\r\n0"_s);
    EXPECT_FALSE(frames.log.contains(u"exit"_s));
    emit link->client.udiIn.MessageArrived(u"UnLoad_Me"_s);
    EXPECT_EQ(frames.log.count(u"exit"_s), 1);
}

// The exit's "UNLOAD" in plain mode, to a service started a moment ago.
TEST_F(ServiceLinkTest, AnExitBeforeTheStartedServiceListensEndsItOnceItListens)
{
    auto link = makeLink();
    ASSERT_NO_FATAL_FAILURE(load(*link));
    link->UnloadService(); // nobody on 305 yet
    // With nobody on 305, the unload cannot be sent and stays owed.
    EXPECT_TRUE(link->unloadOwed());
    ChannelListener service(env, {u"305"_s}); // comes up while the exit waits
    ::testing::internal::CaptureStderr();
    // Sends the owed unload once the listener is up, prints nothing to stderr and clears the debt.
    link->SendOwedUnload();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(service.waitForLines(1), QList<QByteArray>{"305 UNLOAD"});
    EXPECT_EQ(said, "");
    EXPECT_FALSE(link->unloadOwed());
}

TEST_F(ServiceLinkTest, OnlyAServiceThisDesktopStartedIsOwedItsUnload)
{
    struct Case {
        const char* name;
        bool started;
        bool serviceMode;
        bool owed;
    };
    // An unload is owed only when the launch succeeded and the desktop was not in systemd service
    // mode when unloading.
    const Case cases[] = {
        {"started", true, false, true},
        {"the start failed", false, false, false},
        {"a systemd service", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state.bServiceMode = false;
        auto link = makeLink();
        if (!c.started)
            launcher->result = LaunchResult{ENOENT, u"No such file or directory"_s};
        ::testing::internal::CaptureStderr();
        ASSERT_NO_FATAL_FAILURE(load(*link));
        // Service mode is set only after loading, so the link started the service in plain mode
        // but unloads as a systemd service.
        state.bServiceMode = c.serviceMode;
        link->UnloadService();
        EXPECT_EQ(link->unloadOwed(), c.owed);
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.find("RingvaleSvc: No such file") != std::string::npos, !c.started) << said;
    }
}

TEST_F(ServiceLinkTest, AStartedServiceThatNeverListensIsWaitedForUntilItsTimeIsUpAndSaidOnce)
{
    TestClock clock;
    auto link = makeLink();
    ASSERT_NO_FATAL_FAILURE(load(*link));
    const qint64 startedAt = clock.elapsedMs();
    link->UnloadService();
    ASSERT_TRUE(link->unloadOwed());
    ::testing::internal::CaptureStderr();
    // The first call waits about 20 s of test clock for 305 and then reports once; the second
    // finds nothing owed and adds no message.
    link->SendOwedUnload();
    link->SendOwedUnload(); // owed once
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_GE(clock.elapsedMs() - startedAt, 20000);
    EXPECT_LT(clock.elapsedMs() - startedAt, 21000);
    EXPECT_EQ(QString::fromStdString(said).count(u"does not listen on 305"_s), 1) << said;
}

TEST(ServiceLinkWithoutMainWindow, BindsNothingStartsNothingAndSaysNoHello)
{
    TestEnvironment env;
    DesktopState state;
    TestBackends backends{state};
    ChannelListener service(env, {u"308"_s, u"307"_s});
    ASSERT_TRUE(service.waitUntilListening());
    auto counting = std::make_unique<CountingLauncher>();
    CountingLauncher* launcher = counting.get();
    ServiceClient client;
    ServiceLink link(state, client, nullptr);
    link.launcher = std::move(counting);
    link.Form_Load();
    // Without a main window no endpoints are bound, nothing is launched, systemctl is never asked
    // and no greeting timer runs.
    EXPECT_FALSE(link.client.udiIn.number().has_value());
    EXPECT_FALSE(link.client.udiProc.number().has_value());
    EXPECT_TRUE(launcher->starts.isEmpty());
    EXPECT_FALSE(link.service.isPolling());
    EXPECT_TRUE(link.service.isIdle()) << "no systemctl without a main window";
    EXPECT_FALSE(link.tmrHello.isActive());
    // The "-uia" request goes out on 307.
    link.UnLoadApp();
    // UnLoadApp sends "UnLoad_Me" on 307, the channel the main instance's udiIn listens on.
    EXPECT_EQ(service.waitForLines(1), QList<QByteArray>{"307 UnLoad_Me"});
}

// Service mode: what the link does about a service it cannot reach.
struct ServiceModeCase {
    const char* name;
    bool reachable; // something answers on 308 from the start
    const char* activeState; // of the installed unit
    bool comesBack; // reachable again after its start
    QStringList verbs; // stop and start requests, in order
    bool stopRefused = false; // systemctl stop fails
};

class ServiceLinkServiceMode : public ServiceLinkTest,
                               public ::testing::WithParamInterface<ServiceModeCase> { };

TEST_P(ServiceLinkServiceMode, RestartsOnlyARunningServiceItCannotReach)
{
    const ServiceModeCase& c = GetParam();
    TestClock clock;
    HookedServiceManager manager;
    const ServiceManagerOverride installed(manager);
    // The installed unit reports the case's ActiveState.
    manager.script.setState(u"loaded"_s, QString::fromLatin1(c.activeState));
    // A refused stop answers status 1 and leaves the unit active; otherwise the stop leaves it
    // inactive.
    if (c.stopRefused)
        manager.script.setResult(u"stop"_s, 1, u"Failed to stop RingvaleSvc.service: Access denied"_s);
    else
        manager.script.setStateAfter(u"stop"_s, u"loaded"_s, u"inactive"_s);
    manager.script.setStateAfter(u"start"_s, u"loaded"_s, u"active"_s);
    std::unique_ptr<ChannelListener> service;
    if (c.reachable) {
        service = std::make_unique<ChannelListener>(env, QStringList{u"308"_s});
        ASSERT_TRUE(service->waitUntilListening());
    }
    // When the case sets comesBack, a listener appears on 308 right after systemctl start, as if
    // the restarted service became reachable.
    manager.afterVerb = u"start"_s;
    manager.after = [&] {
        if (!c.comesBack)
            return;
        service = std::make_unique<ChannelListener>(env, QStringList{u"308"_s});
        ASSERT_TRUE(service->waitUntilListening());
    };
    state.bServiceMode = true; // as the main window read it
    const RegistryRoutines general = RegistryRoutines::forProduct(u"Properties\\TabGeneral"_s);
    // The previous value, to check below that only a running service changes it.
    const QString before = general.getString(u"ChkRunAsProc"_s);
    auto link = makeLink();
    const qint64 start = clock.elapsedMs();
    ASSERT_NO_FATAL_FAILURE(load(*link));
    link->service.SetPolling(false);

    QStringList verbs;
    qint64 stopAt = -1, startAt = -1;
    // Keeps the clock time of the last stop and start, and the order of both verbs.
    for (const ScriptedServiceManager::Request& request : manager.script.requests()) {
        if (request.verb == u"stop")
            stopAt = request.atMs;
        if (request.verb == u"start")
            startAt = request.atMs;
        if (request.verb == u"stop" || request.verb == u"start")
            verbs << request.verb;
    }
    EXPECT_EQ(verbs, c.verbs);
    // Service mode never uses the launcher.
    EXPECT_TRUE(launcher->starts.isEmpty());
    // Bound whatever happened, so the service's events reach the desktop.
    EXPECT_EQ(link->client.udiIn.number(), 307);
    EXPECT_EQ(link->client.udiMail.number(), 311);
    if (startAt >= 0) {
        // The pause after the stop, and no 30 s wait for a stop refused.
        EXPECT_GE(startAt - stopAt, 4000);
        EXPECT_LT(startAt - stopAt, 5000);
    }
    if (!c.verbs.isEmpty() && !c.comesBack) {
        // A service that never comes back is waited for at least 30 s after its start.
        EXPECT_GE(clock.elapsedMs() - startAt, 30000);
    }
    if (c.comesBack) {
        // A service that comes back links within 30 s of the load.
        EXPECT_LT(clock.elapsedMs() - start, 30000);
    }
    EXPECT_FALSE(state.bStartingUp);
    // A running service puts the desktop in service mode for good.
    EXPECT_EQ(general.getString(u"ChkRunAsProc"_s), qstrcmp(c.activeState, "active") == 0 ? u"1"_s : before);
}

// A reachable or stopped service gets no requests. An active service that cannot be reached is
// stopped and started again, whether it then comes back, never does, or refused the stop.
INSTANTIATE_TEST_SUITE_P(Cases, ServiceLinkServiceMode,
    ::testing::Values(ServiceModeCase{"reachable", true, "active", false, {}},
        ServiceModeCase{"unreachable_running", false, "active", true, {u"stop"_s, u"start"_s}},
        ServiceModeCase{"stopped", false, "inactive", false, {}},
        ServiceModeCase{"never_back", false, "active", false, {u"stop"_s, u"start"_s}},
        ServiceModeCase{"stop_refused", false, "active", true, {u"stop"_s, u"start"_s}, true}),
    [](const auto& info) { return std::string(info.param.name); });
