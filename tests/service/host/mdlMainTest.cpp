/*
 * Tests Main, the program's entry, run in this process with a scripted main form and a factory
 * that hands it over. Each test writes ChkRunAsProc ("1" runs as a service, "0" with the command
 * line decides whether to load at all) or leaves it unset for a plain process. Service status
 * reports go to the test's socket through NOTIFY_SOCKET, and FormLog counts what the form went
 * through. runMain arms a watchdog so that a Main that never returns ends with a failure.
 */
#include "service/host/mdlMain.h"
#include "common/RegistryRoutines.h"
#include "service/host/ServiceMainForm.h"
#include "tests/support/NotifySocket.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitUntil.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string_view>

namespace {

// Shared by the test and each ScriptedForm by reference, and reset by assignment at the start of
// each loop pass so counts never carry over between passes.
struct FormLog {
    int loads = 0;
    int unloads = 0;
    bool unloadedWhileLoading = false;
};

// A main form whose loading runs what the test gives it.
class ScriptedForm final : public ServiceMainForm {
public:
    ScriptedForm(FormLog& log, std::function<void(ScriptedForm&)> onLoad)
        : m_log(log)
        , m_onLoad(std::move(onLoad))
    {
    }

    void load() override
    {
        ++m_log.loads;
        m_loaded = true;
        // Loaded is set before the callback so an unload from inside it does count; loading
        // brackets the callback so such an unload is also noted.
        m_loading = true;
        if (m_onLoad)
            m_onLoad(*this);
        m_loading = false;
    }
    void unload() override
    {
        // Noted before the loaded check, so even an unload that does nothing still shows it came
        // too early.
        if (m_loading)
            m_log.unloadedWhileLoading = true;
        // A second unload returns here, so unloads rises by one per load at most and unloaded is
        // emitted once.
        if (!m_loaded)
            return;
        m_loaded = false;
        ++m_log.unloads;
        Q_EMIT unloaded();
    }
    bool isLoaded() const override { return m_loaded; }

private:
    FormLog& m_log;
    std::function<void(ScriptedForm&)> m_onLoad;
    bool m_loaded = false;
    bool m_loading = false;
};

// Main runs in this process, against a store and a notify socket of the test.
class MainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(socket.isValid());
        // Creates the TabGeneral settings key before any test writes ChkRunAsProc into it.
        RegistryRoutines(RegistryRoutines::HKEY_LOCAL_MACHINE, QString(), QString())
            .CreateKey(QStringLiteral("SOFTWARE\\Brask\\Ringvale 1.1\\Properties\\TabGeneral"));
        // Points the service's status reports at the test socket; TearDown clears it again.
        qputenv("NOTIFY_SOCKET", socket.path().toUtf8());
    }
    void TearDown() override { qunsetenv("NOTIFY_SOCKET"); }

    void setRunAsProc(const QString& value)
    {
        ASSERT_TRUE(RegistryRoutines::forProduct(QStringLiteral("Properties\\TabGeneral"))
                        .setString(QStringLiteral("ChkRunAsProc"), value));
    }

    // A test that goes wrong must fail, not hang: after 10 s (longer in a
    // sanitizer build) the watchdog ends the program the way the mode allows
    // and says so.
    int runMain(std::function<void(ScriptedForm&)> onLoad, const QStringList& args = {})
    {
        // form is filled in by the factory, so the watchdog can unload it before raising SIGTERM
        // and Main ends by its usual path rather than being killed mid-load.
        bool watchdogFired = false;
        ScriptedForm* form = nullptr;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            watchdogFired = true;
            if (form)
                form->unload();
            ::raise(SIGTERM);
        });
        // testTimeout stretches the 10000 ms in slower builds.
        watchdog.start(testTimeout(10000));
        // Main owns the form through the unique_ptr; the raw pointer kept here is only for the
        // watchdog.
        const int rc = Main(args, [&] {
            auto made = std::make_unique<ScriptedForm>(log, onLoad);
            form = made.get();
            return made;
        });
        // Non-fatal, so the return code still reaches the caller.
        EXPECT_FALSE(watchdogFired) << "the program did not end by itself";
        return rc;
    }

    TestEnvironment env;
    NotifySocket socket;
    FormLog log;
};

TEST_F(MainTest, ServiceStopDuringMainFormLoadIsNotLost)
{
    // A load that lets events run sees the stop control inside it: stop-pending
    // goes out at once, the unload waits until loading is done. A load that
    // runs nothing meets the stop on the loop right after.
    for (const bool loadRunsEvents : {true, false}) {
        SCOPED_TRACE(loadRunsEvents ? "load runs events" : "load runs none");
        log = FormLog();
        setRunAsProc(QStringLiteral("1"));
        // The service takes it out of its environment as it starts.
        qputenv("NOTIFY_SOCKET", socket.path().toUtf8());
        const int rc = runMain([&](ScriptedForm&) {
            EXPECT_EQ(socket.receive(), kStarting);
            EXPECT_EQ(socket.receive(), kRunning);
            // Raised inside the load, the stop control arrives while the form is still loading.
            ASSERT_EQ(::raise(SIGTERM), 0);
            if (!loadRunsEvents)
                return;
            // The wait runs events, so the stop is handled inside the load and stop-pending is
            // read here; the unload must still wait.
            EXPECT_TRUE(waitUntil([&] { return socket.receive(0) == kStopping; }));
        });
        EXPECT_EQ(rc, 0);
        if (!loadRunsEvents) {
            // With no events run during the load, stop-pending only goes out once Main's loop
            // takes the signal.
            EXPECT_EQ(socket.receive(), kStopping);
        }
        EXPECT_EQ(socket.receive(), kStopped);
        // receive(0) does not wait: nothing beyond stopped may have been sent.
        EXPECT_FALSE(socket.receive(0).has_value());
        EXPECT_EQ(log.loads, 1);
        EXPECT_EQ(log.unloads, 1);
        EXPECT_FALSE(log.unloadedWhileLoading);
    }
}

TEST_F(MainTest, ServiceInterrogateReReportsRunningAndChangesNothing)
{
    setRunAsProc(QStringLiteral("1"));
    const int rc = runMain(
        [&](ScriptedForm& form) {
            // Deferred to the loop, so the load has returned and Main is running before the
            // controls are sent.
            QTimer::singleShot(0, [&] {
                EXPECT_EQ(socket.receive(), kStarting);
                EXPECT_EQ(socket.receive(), kRunning);
                // SIGHUP acts as the interrogate control: running is reported again and the form
                // stays loaded.
                ASSERT_EQ(::raise(SIGHUP), 0);
                // The control is read by the event loop, which runs meanwhile.
                EXPECT_TRUE(waitUntil([&] { return socket.receive(0) == kRunning; }));
                // For 20 ms no second report may follow the re-reported running.
                EXPECT_TRUE(staysFalse([&] { return socket.receive(0).has_value(); }, 20));
                EXPECT_TRUE(form.isLoaded());
                ASSERT_EQ(::raise(SIGTERM), 0);
            });
        },
        {QStringLiteral("-gc")}); // "-gc" makes no difference to a service
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(socket.receive(), kStopping);
    EXPECT_EQ(socket.receive(), kStopped);
    EXPECT_EQ(log.unloads, 1);
}

TEST_F(MainTest, ServiceUnloadRequestIsANormalStop)
{
    // A service that reported running with its forms gone would have no line.
    setRunAsProc(QStringLiteral("1"));
    bool stopPendingBeforeUnload = false;
    const int rc = runMain([&](ScriptedForm& form) {
        QObject::connect(&form, &ServiceMainForm::unloaded, [&] {
            EXPECT_EQ(socket.receive(), kStarting);
            EXPECT_EQ(socket.receive(), kRunning);
            // Read inside the unloaded handler, so this proves stop-pending went out before the
            // form was unloaded.
            stopPendingBeforeUnload = socket.receive() == kStopping;
        });
        QTimer::singleShot(0, [&] { Q_EMIT form.unloadRequested(); }); // "UNLOAD"
    });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(stopPendingBeforeUnload);
    EXPECT_EQ(socket.receive(), kStopped);
    EXPECT_FALSE(socket.receive(0).has_value());
    EXPECT_EQ(log.unloads, 1);
}

TEST_F(MainTest, ServiceWhoseMainFormUnloadsItselfStopsNormally)
{
    setRunAsProc(QStringLiteral("1"));
    const int rc = runMain([&](ScriptedForm& form) { QTimer::singleShot(0, [&] { form.unload(); }); });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(socket.receive(), kStarting);
    EXPECT_EQ(socket.receive(), kRunning);
    EXPECT_EQ(socket.receive(), kStopping);
    EXPECT_EQ(socket.receive(), kStopped);
    EXPECT_FALSE(socket.receive(0).has_value());
    EXPECT_EQ(log.unloads, 1);
}

TEST_F(MainTest, PlainProcessUnloadRequestUnloadsAndEnds)
{
    // ChkRunAsProc is left unset here, so Main runs as a plain process.
    const int rc
        = runMain([](ScriptedForm& form) { QTimer::singleShot(10, [&] { Q_EMIT form.unloadRequested(); }); });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(log.unloads, 1);
    EXPECT_FALSE(socket.receive(0).has_value());
}

TEST_F(MainTest, UnloadRequestDuringLoadIsKeptUntilLoaded)
{
    for (const char* mode : {"plain", "service"}) {
        SCOPED_TRACE(mode);
        log = FormLog();
        const bool service = std::string_view(mode) == "service";
        if (service)
            setRunAsProc(QStringLiteral("1"));
        // Emitted while load is still running; the request must be held until load returns, as
        // unloadedWhileLoading being false shows.
        const int rc = runMain([](ScriptedForm& form) { Q_EMIT form.unloadRequested(); });
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(log.unloads, 1);
        EXPECT_FALSE(log.unloadedWhileLoading);
        // Drains whatever the service pass reported, so the next pass reads only its own messages.
        while (socket.receive(0)) { }
    }
}

TEST_F(MainTest, PlainProcessEndsWhenItsMainFormUnloadsAndReportsNothing)
{
    const int rc = runMain([](ScriptedForm& form) { QTimer::singleShot(10, [&] { form.unload(); }); });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(log.loads, 1);
    EXPECT_EQ(log.unloads, 1);
    // NOTIFY_SOCKET is set, but a plain process has no service status.
    EXPECT_FALSE(socket.receive(0).has_value());
}

TEST_F(MainTest, PlainProcessEndSignalDuringLoadUnloadsOnceLoaded)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        log = FormLog();
        // The signal is captured by value, since each pass raises a different one.
        const int rc = runMain([signal](ScriptedForm&) {
            ASSERT_EQ(::raise(signal), 0);
            // Let the signal's notifier run inside the load.
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
        });
        // The signal number is streamed so that a failure names the pass it came from.
        EXPECT_EQ(rc, 0) << signal;
        EXPECT_EQ(log.unloads, 1) << signal;
        EXPECT_FALSE(log.unloadedWhileLoading) << signal;
    }
}

TEST_F(MainTest, SettingZeroEndsAtOnceWithoutLoadingUnlessTheCommandLineIsExactlyGc)
{
    setRunAsProc(QStringLiteral("0"));
    // Called without the watchdog: two arguments are not exactly "-gc", so Main must return 0
    // without ever loading the form.
    EXPECT_EQ(Main({QStringLiteral("-gc"), QStringLiteral("x")},
                  [&] { return std::make_unique<ScriptedForm>(log, nullptr); }),
        0);
    EXPECT_EQ(log.loads, 0);
    // A command line of exactly "-gc" does load the form, which then unloads itself so that Main
    // returns.
    const int rc = runMain(
        [](ScriptedForm& form) { QTimer::singleShot(0, [&] { form.unload(); }); }, {QStringLiteral("-gc")});
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(log.loads, 1);
}

} // namespace
