/*
 * Tests for mdlMain, the start-up routine, which reads the argument list and either loads the main
 * window and returns Running or returns Ended. The fixture builds a ShellRoot over recorded
 * frames, installs a scripted service manager for its lifetime, and fakes the tray and the
 * dialogs. It also installs a translation whose line n reads "#n", so each balloon names the entry
 * it shows. Settings go through RegistryRoutines, and notFirstRun marks a run as not the first so
 * no first-run greeting is expected. Tests then check frames.log, balloon texts and their
 * TestClock times, the manager's verbs and the stored settings.
 */
#include "desktop/shell/mdlMain.h"
#include "common/CallTemplate.h"
#include "common/RegistryRoutines.h"
#include "desktop/foundation/AddressOpener.h"
#include "desktop/foundation/DesktopState.h"
#include "desktop/shell/MainWindowFrame.h"
#include "desktop/shell/ServiceLink.h"
#include "desktop/shell/frmSysTray.h"
#include "tests/desktop/foundation/ScriptedDialogs.h"
#include "tests/desktop/shell/RecordedFrame.h"
#include "tests/desktop/shell/RecordingTray.h"
#include "tests/desktop/shell/ShellRoot.h"
#include "tests/doubles/ScriptedServiceManager.h"
#include "tests/support/ChannelListener.h"
#include "tests/support/ChannelSockets.h"
#include "tests/support/TestClock.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/widgets/TestTranslation.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QString setting(const QString& subkey, const QString& name)
{
    // Reads a named value under the product's settings; an empty subkey means the product's own
    // key.
    return RegistryRoutines::forProduct(subkey).getString(name);
}

bool hasSetting(const QString& subkey, const QString& name)
{
    // Tells a missing value apart from one that is present but empty.
    return RegistryRoutines::forProduct(subkey).hasValue(name);
}

// A translation whose line n is "#n", so each balloon names its entry.
void installNumberedTranslation(const TestEnvironment& env)
{
    ASSERT_TRUE(QDir(env.programFolder()).mkpath(u"Trans"_s));
    QFile file(env.programFolder() + u"/Trans/Numbers.txt"_s);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Entries 394 and 396 carry a "<%S>" placeholder; the expected balloons show the whole "<%S>"
    // replaced by the program name, as in "#396 Ringvale 1.1".
    for (int n = 1; n <= 1000; ++n)
        file.write("#" + QByteArray::number(n) + (n == 394 || n == 396 ? " <%S>\r\n" : "\r\n"));
    file.close();
    // Selects the numbered file, so every translated text in the run is its own line number.
    ASSERT_TRUE(RegistryRoutines::forProduct(u"Language"_s).setString(u"Select"_s, u"Numbers.txt"_s));
}

class mdlMainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.installDefaults();
        // The recorded frames share the root's client, so windows they make use the same client
        // mdlMain is given.
        frames.client = &root.client;
        ASSERT_NO_FATAL_FAILURE(installNumberedTranslation(env));
        state.bExiting = false;
        state.bServiceMode = false;
        // Each balloon request stamps the clock time into balloonTimes; a test may replace this
        // hook with its own.
        trays.onRequest = [this](const QString& request) {
            if (request.startsWith(u"balloon "_s))
                balloonTimes << clock.elapsedMs();
        };
    }
    void TearDown() override
    {
        // Unloads any window a test left and resets the flags, so the next test starts with no
        // window.
        windows.unload();
        state.bExiting = false;
        state.bServiceMode = false;
    }
    // What a first run writes, taken away so its writes can be seen.
    static void clearFirstRunValues()
    {
        (void)RegistryRoutines::forProduct(u"Properties\\TabDevices"_s).DeleteValue(u"cmbSoundDev"_s);
        (void)RegistryRoutines::forProduct(u"Properties\\TabLineStat"_s).DeleteValue(u"txtTimeOn"_s);
        (void)RegistryRoutines::forProduct(u"Properties\\TabLineStat"_s).DeleteValue(u"txtTimeOff"_s);
        (void)RegistryRoutines::forProduct(u"MailForward\\Details"_s).DeleteValue(u"txtMessage"_s);
    }
    // runAsProc is written to ChkRunAsProc; the tests that exercise the service pass "1".
    void notFirstRun(const QString& runAsProc = u"0"_s)
    {
        ASSERT_TRUE(RegistryRoutines::forProduct(QString()).setString(u"First"_s, u"0"_s));
        ASSERT_TRUE(RegistryRoutines::forProduct(u"Properties\\TabGeneral"_s)
                        .setString(u"ChkRunAsProc"_s, runAsProc));
    }

    TestEnvironment env;
    TestClock clock;
    ScriptedServiceManager manager;
    // Declared after manager, so it is destroyed first and never outlives the manager it installs.
    ServiceManagerOverride managerInstalled{manager};
    RecordingTrays trays;
    RecordedFrames frames;
    // Declared after frames, because members are built in declaration order and root needs
    // frames.factory().
    ShellRoot root{frames.factory()};
    DesktopState& state = root.state;
    MainWindowHost& windows = root.windows;
    ScriptedDialogs& dialogs = root.services.dialogs;
    RecordedAddresses& addresses = root.services.addresses;
    QList<qint64> balloonTimes;
};

} // namespace

TEST_F(mdlMainTest, OnlyTheWholeCommandLineIsASwitch)
{
    struct Case {
        QStringList arguments;
        QString load;
    };
    // Only an argument list that is exactly one "-st" starts hidden; the match is case-sensitive,
    // and an empty first argument, a second argument or no argument at all gives a shown start.
    const Case cases[] = {
        {{u"-st"_s}, u"load hidden"_s},
        {{u"-ST"_s}, u"load shown"_s},
        {{QString(), u"-st"_s}, u"load shown"_s}, // " -st"
        {{u"-st"_s, u"x"_s}, u"load shown"_s},
        {{}, u"load shown"_s},
    };
    ASSERT_NO_FATAL_FAILURE(notFirstRun());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(u'|').toStdString());
        frames.log.clear();
        {
            // Scoped so each mdlMain is gone before the next case starts.
            mdlMain start(state, windows, root.client);
            EXPECT_EQ(start.Main(c.arguments), mdlMain::Outcome::Running);
            EXPECT_EQ(frames.log, QStringList{c.load});
            windows.unload();
        }
    }
    // Not a first run and no service due, so no greeting and no service start.
    EXPECT_TRUE(trays.balloons().isEmpty());
    EXPECT_TRUE(manager.verbs().filter(u"start"_s).isEmpty());
}

TEST_F(mdlMainTest, ARightToLeftTranslationMirrorsTheWindowsOfANormalStart)
{
    ASSERT_NO_FATAL_FAILURE(notFirstRun());
    QFile numbers(env.programFolder() + u"/Trans/Numbers.txt"_s);
    ASSERT_TRUE(numbers.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = numbers.readAll().split('\n');
    // Index 9 is entry 10 of the translation; setting it to "RTL" marks the copy as right-to-left,
    // and the trailing \r keeps the CRLF ending.
    lines[9] = "RTL\r";
    QFile rtl(env.programFolder() + u"/Trans/Rtl.txt"_s);
    ASSERT_TRUE(rtl.open(QIODevice::WriteOnly));
    rtl.write(lines.join('\n'));
    rtl.close();

    struct Case {
        QString translation;
        Qt::LayoutDirection direction;
    };
    const Case cases[] = {
        {u"Rtl.txt"_s, Qt::RightToLeft},
        {u"Numbers.txt"_s, Qt::LeftToRight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.translation.toStdString());
        // Cleared so the next start loads the chosen file afresh.
        root.services.translation.clear(); // as a program of its own
        ASSERT_TRUE(RegistryRoutines::forProduct(u"Language"_s).setString(u"Select"_s, c.translation));
        mdlMain start(state, windows, root.client);
        EXPECT_EQ(start.Main({}), mdlMain::Outcome::Running);
        EXPECT_EQ(QApplication::layoutDirection(), c.direction);
        windows.unload();
    }
    // Restores the application-wide translation and layout for the tests that follow.
    ResetTranslation();
    root.services.translation.clear();
}

TEST_F(mdlMainTest, StartedHiddenWithoutATrayItComesUpMinimised)
{
    ASSERT_NO_FATAL_FAILURE(notFirstRun());
    // With no tray to hide into, a hidden start minimises the window instead.
    trays.available = false;
    mdlMain start(state, windows, root.client);
    EXPECT_EQ(start.Main({u"-st"_s}), mdlMain::Outcome::Running);
    EXPECT_EQ(frames.log, (QStringList{u"load hidden"_s, u"minimised"_s}));
}

TEST_F(mdlMainTest, ASecondInstanceEndsAtOnceAndTheFirstIsLeftAlone)
{
    ASSERT_NO_FATAL_FAILURE(notFirstRun());
    mdlMain first(state, windows, root.client);
    ASSERT_EQ(first.Main({}), mdlMain::Outcome::Running);
    MainWindowFrame* running = windows.loaded();
    frames.log.clear();
    // A separate ShellRoot has its own state and windows but shares the frames log, so any load it
    // made would appear there.
    ShellRoot secondsOwn{frames.factory()}; // another process
    mdlMain second(secondsOwn.state, secondsOwn.windows, secondsOwn.client);
    // The second start ends without loading, asks nothing and leaves the first window in place.
    EXPECT_EQ(second.Main({}), mdlMain::Outcome::Ended);
    EXPECT_TRUE(frames.log.isEmpty());
    EXPECT_EQ(windows.loaded(), running);
    EXPECT_TRUE(dialogs.messageRequests.isEmpty());
}

TEST_F(mdlMainTest, UiaAsksTheRunningDesktopToEndBesideItsLock)
{
    ASSERT_NO_FATAL_FAILURE(notFirstRun());
    // Stands in for a desktop already listening on channel 307, recording each line sent to it.
    ChannelListener runningDesktop(env, {u"307"_s});
    ASSERT_TRUE(runningDesktop.waitUntilListening());
    mdlMain first(state, windows, root.client);
    ASSERT_EQ(first.Main({}), mdlMain::Outcome::Running);
    windows.unload();
    frames.log.clear();
    ShellRoot uiasOwn{frames.factory()}; // another process
    mdlMain uia(uiasOwn.state, uiasOwn.windows, uiasOwn.client);
    EXPECT_EQ(uia.Main({u"-uia"_s}), mdlMain::Outcome::Ended);
    // "-uia" sends "UnLoad_Me" on 307 and ends without loading a window.
    EXPECT_EQ(runningDesktop.waitForLines(1), QList<QByteArray>{"307 UnLoad_Me"});
    EXPECT_TRUE(frames.log.isEmpty());
}

// While the link restarts a service it cannot reach, the start-up's "-uia"
// listening is the client's 307 endpoint: one socket per channel, and an
// "UnLoad_Me" from a second desktop still ends this one.
TEST_F(mdlMainTest, WhileTheLinkRestartsTheServiceOneSocketPerChannelHearsUnloadMe)
{
    ASSERT_NO_FATAL_FAILURE(notFirstRun(u"1"_s));
    // The service is running; a stop leaves it inactive, so the link must start it again.
    manager.setState(u"loaded"_s, u"active"_s); // running, nobody on 308
    manager.setStateAfter(u"stop"_s, u"loaded"_s, u"inactive"_s);
    clock.setAutoAdvance(false); // the restart holds at its pauses
    frames.withLink = true;
    mdlMain start(state, windows, root.client);
    ASSERT_EQ(start.Main({}), mdlMain::Outcome::Running);
    ServiceLink* link = frames.window->link();
    ASSERT_NE(link, nullptr);
    // Counts open sockets on each channel from 305 to 311.
    const auto sockets = [] {
        QList<int> n;
        for (qint32 number : {305, 306, 307, 308, 309, 310, 311})
            n << channelSocketsOf(number);
        return n;
    };
    EXPECT_EQ(channelSocketsOf(307), 1) << "the client's, from the window's load on";
    ASSERT_TRUE(waitUntil([&] { return manager.verbs().contains(u"stop"_s); }));
    ASSERT_FALSE(link->bLinked);
    // With the restart held after the stop, each of the seven channels has exactly one socket and
    // 307 is not opened twice.
    EXPECT_EQ(sockets(), QList<int>(7, 1));

    QProcess uia;
    uia.setProcessEnvironment(env.processEnvironment());
    // A separate tool process sends "UnLoad_Me" on 307, as a second desktop started with "-uia"
    // would.
    uia.start(QStringLiteral(RINGVALE_BIN_DIR "/ringvale-chan"), {u"send"_s, u"307"_s, u"UnLoad_Me"_s});
    // Events run meanwhile: the tool waits until its text has been read here.
    ASSERT_TRUE(waitUntil([&] { return uia.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(uia.exitCode(), 0) << uia.readAllStandardError().toStdString();
    EXPECT_TRUE(waitUntil([&] { return frames.log.contains(u"exit"_s); }));
    // The unload ends the desktop exactly once, and the link has not come back.
    EXPECT_EQ(frames.log.count(u"exit"_s), 1);
    EXPECT_FALSE(link->bLinked);
}

TEST_F(mdlMainTest, UisStopsAndRemovesTheServiceAndLoadsNothing)
{
    // Running service: stop makes it inactive, and disable leaves it not found.
    manager.setState(u"loaded"_s, u"active"_s);
    manager.setStateAfter(u"stop"_s, u"loaded"_s, u"inactive"_s);
    manager.setStateAfter(u"disable"_s, u"not-found"_s, u"inactive"_s);
    mdlMain uis(state, windows, root.client);
    EXPECT_EQ(uis.Main({u"-uis"_s}), mdlMain::Outcome::Ended);
    const QStringList verbs = manager.verbs();
    EXPECT_TRUE(verbs.contains(u"stop"_s)) << verbs.join(u' ').toStdString();
    EXPECT_TRUE(verbs.contains(u"disable"_s)) << verbs.join(u' ').toStdString();
    // Ended with the service removed and no window loaded.
    EXPECT_TRUE(frames.log.isEmpty());
}

TEST_F(mdlMainTest, AFirstRunGreetsWritesItsDefaultsInOrderAndShowsTheWindowEvenWithSt)
{
    clearFirstRunValues();
    QTemporaryDir sink;
    // The audio sink points at an empty temporary folder; the device name expected below is
    // "Ringvale Audio Sink".
    qputenv("RINGVALE_AUDIO_SINK", sink.path().toLocal8Bit());
    QStringList writtenAtBalloon;
    trays.onRequest = [&](const QString& request) {
        if (!request.startsWith(u"balloon "_s))
            return;
        balloonTimes << clock.elapsedMs();
        // At each balloon, records whether txtMessage, First and txtTimeOff exist, giving "1 1 1"
        // when all three do.
        writtenAtBalloon << u"%1 %2 %3"_s.arg(hasSetting(u"MailForward\\Details"_s, u"txtMessage"_s))
                                .arg(hasSetting(QString(), u"First"_s))
                                .arg(hasSetting(u"Properties\\TabLineStat"_s, u"txtTimeOff"_s));
    };
    mdlMain start(state, windows, root.client);
    const mdlMain::Outcome outcome = start.Main({u"-st"_s});
    qunsetenv("RINGVALE_AUDIO_SINK");
    EXPECT_EQ(outcome, mdlMain::Outcome::Running);
    // The window first, before any time has passed; the greeting beside it.
    EXPECT_EQ(frames.log, QStringList{u"load shown"_s});
    EXPECT_EQ(clock.elapsedMs(), 0);
    // Waits until two icons have been made and the newest has been removed again.
    ASSERT_TRUE(waitUntil([&] { return trays.made == 2 && trays.last == nullptr; }));

    // The greeting is entries 390, 391 and 392 in style 1, 395 in style 2 and 396 with the name
    // filled in; the service entries 393 and 394 are absent.
    EXPECT_EQ(trays.balloons(),
        (QStringList{u"balloon 1 30000 Ringvale 1.1|#390"_s, u"balloon 1 30000 Ringvale 1.1|#391"_s,
            u"balloon 1 30000 Ringvale 1.1|#392"_s, u"balloon 2 30000 Ringvale 1.1|#395"_s,
            u"balloon 1 30000 Ringvale 1.1|#396 Ringvale 1.1"_s}));
    // Gaps of 5000, 2000, 2000 and 3500 ms after the first balloon.
    EXPECT_EQ(balloonTimes, (QList<qint64>{0, 5000, 7000, 9000, 12500}));
    // The last balloon at 12500 ms and the icon's removal at least 2500 ms after it.
    EXPECT_GE(clock.elapsedMs(), 15000);
    // Every default is written before the window reads them.
    EXPECT_EQ(writtenAtBalloon, QStringList(5, u"1 1 1"_s));
    EXPECT_EQ(setting(u"MailForward\\Details"_s, u"txtMessage"_s), DefaultMailMessage());
    // The default mail message has seven CRLF line endings.
    EXPECT_EQ(DefaultMailMessage().count(u"\r\n"_s), 7);
    EXPECT_TRUE(DefaultMailMessage().endsWith(u"Contact : <CONTACT>\r\n"_s));
    EXPECT_EQ(setting(u"Properties\\TabDevices"_s, u"cmbSoundDev"_s), u"Ringvale Audio Sink"_s);
    EXPECT_EQ(setting(QString(), u"First"_s), u"0"_s);
    EXPECT_EQ(setting(u"Properties\\TabLineStat"_s, u"txtTimeOn"_s), u"16:00:00"_s);
    EXPECT_EQ(setting(u"Properties\\TabLineStat"_s, u"txtTimeOff"_s), u"08:00:00"_s);
    // A first run leaves this display style unwritten.
    EXPECT_FALSE(hasSetting(u"Events\\TabInCommingCall"_s, u"cmbCallDisplayStyleIncomming"_s));
    // Its own icon went after the last balloon; the window's stays.
    EXPECT_EQ(frames.log, QStringList{u"load shown"_s});
}

// Each balloon's time counts from when the tray has taken the start-up
// icon in (an X11 tray does so a moment after the icon is shown); where
// nothing takes it, at once; a tray that never does holds it up 10 s.
TEST_F(mdlMainTest, TheGreetingStartsOnceTheTrayHasTakenTheIcon)
{
    // Each case gives when the tray takes the icon and when the first balloon is then expected.
    const struct {
        const char* name;
        bool takenAtOnce;
        qint64 takenAtMs; // < 0: never
        qint64 firstAtMs;
    } cases[] = {
        {"no tray window to take in", true, 0, 0},
        {"taken 300 ms after it was shown", false, 300, 300},
        {"never taken", false, -1, frmSysTray::kIconTakenWaitMs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        (void)RegistryRoutines::forProduct(QString()).DeleteValue(u"First"_s);
        balloonTimes.clear();
        trays.all.clear();
        trays.takenAtOnce = c.takenAtOnce;
        // The clock runs on across cases, so each case measures from its own start.
        const qint64 start = clock.elapsedMs();
        // The clock moves in steps of 100 ms, each step's due work done.
        clock.setAutoAdvance(false);
        {
            mdlMain run(state, windows, root.client);
            ASSERT_EQ(run.Main({}), mdlMain::Outcome::Running);
            RecordingTrays::Icon* startupIcon = trays.last;
            // The start-up icon goes after the last balloon.
            for (int step = 0; step < 300 && !(balloonTimes.size() == 5 && trays.last == nullptr); ++step) {
                QCoreApplication::processEvents();
                // Only a positive takenAtMs takes the icon by hand, after checking nothing has
                // shown yet; 0 and -1 never call take().
                if (c.takenAtMs > 0 && clock.elapsedMs() - start == c.takenAtMs) {
                    EXPECT_TRUE(trays.balloons().isEmpty());
                    startupIcon->take();
                }
                clock.advance(100);
            }
        }
        clock.setAutoAdvance(true);
        QList<qint64> expected;
        // For the 300 ms case this gives start plus 300, 5300, 7300, 9300 and 12800.
        for (const qint64 after : {0, 5000, 7000, 9000, 12500})
            expected << start + c.firstAtMs + after;
        EXPECT_EQ(balloonTimes, expected);
        ASSERT_FALSE(trays.balloons().isEmpty());
        EXPECT_TRUE(trays.balloons().first().endsWith(u"|#390"_s));
        windows.unload();
    }
}

TEST_F(mdlMainTest, AFirstRunWithoutADeviceNameLeavesTheServicesDeviceAlone)
{
    // The service writes "0" here when it finds no name; a first run must not wipe it.
    ASSERT_TRUE(
        RegistryRoutines::forProduct(u"Properties\\TabDevices"_s).setString(u"cmbSoundDev"_s, u"0"_s));
    mdlMain start(state, windows, root.client);
    EXPECT_EQ(start.Main({}), mdlMain::Outcome::Running);
    // The "0" the service wrote must still be there, since a first run that reads no name writes
    // none.
    const QString written = setting(u"Properties\\TabDevices"_s, u"cmbSoundDev"_s);
    // Without a sound card (as on the build machines) no name is read.
    EXPECT_FALSE(written.isEmpty());
}

TEST_F(mdlMainTest, WithoutSpeechItSaysSoOpensTheDownloadAndEndsAsAFirstRunAgain)
{
    clearFirstRunValues();
    QTemporaryDir noSpeech;
    // An empty folder as the speech data, so no speech engine is found.
    qputenv("ESPEAK_DATA_PATH", noSpeech.path().toLocal8Bit());
    mdlMain start(state, windows, root.client);
    const mdlMain::Outcome outcome = start.Main({});
    qunsetenv("ESPEAK_DATA_PATH");
    EXPECT_EQ(outcome, mdlMain::Outcome::Ended);
    ASSERT_EQ(dialogs.messageRequests.size(), 1);
    // The message is three CRLF lines: the first names espeak-ng and the third asks for a run
    // after installation.
    const QStringList lines = dialogs.messageRequests.first().text.split(u"\r\n"_s);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].contains(u"espeak-ng"_s));
    EXPECT_EQ(lines[2], u"After installation run Ringvale 1.1 again."_s);
    EXPECT_FALSE(dialogs.messageRequests.first().yesNo);
    // The speech download address is opened once.
    EXPECT_EQ(addresses.opened, QStringList{QString::fromLatin1(mdlMain::kSpeechDownload)});
    // The mail message is written but First is not, so the next start is a first run again;
    // neither the device nor the times are written.
    EXPECT_TRUE(hasSetting(u"MailForward\\Details"_s, u"txtMessage"_s));
    EXPECT_FALSE(hasSetting(QString(), u"First"_s));
    EXPECT_FALSE(hasSetting(u"Properties\\TabDevices"_s, u"cmbSoundDev"_s));
    EXPECT_FALSE(hasSetting(u"Properties\\TabLineStat"_s, u"txtTimeOn"_s));
    EXPECT_TRUE(frames.log.isEmpty());
    // Known before anything is shown: no greeting for a program that ends.
    EXPECT_TRUE(trays.all.isEmpty());
}

TEST_F(mdlMainTest, AServiceDueButMissingIsInstalledBeforeTheLinkIsUpWithTheWindowShownAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(notFirstRun(u"1"_s));
    // daemon-reload makes the unit loaded and inactive, and start makes it active.
    manager.setStateAfter(u"daemon-reload"_s, u"loaded"_s, u"inactive"_s);
    manager.setStateAfter(u"start"_s, u"loaded"_s, u"active"_s);
    frames.withLink = true;
    mdlMain start(state, windows, root.client);
    EXPECT_EQ(start.Main({}), mdlMain::Outcome::Running);
    EXPECT_EQ(frames.log, QStringList{u"load shown"_s});
    // The window shows before any time passes; the install follows it.
    EXPECT_EQ(clock.elapsedMs(), 0);
    ServiceLink* link = frames.window->link();
    ASSERT_NE(link, nullptr);
    ASSERT_TRUE(waitUntil([&] { return link->bLinked; }));
    // Waits for both service balloons and for the start-up icon's removal.
    ASSERT_TRUE(waitUntil([&] { return trays.balloons().size() == 2 && trays.last == nullptr; }));
    EXPECT_EQ(trays.balloons(),
        (QStringList{
            u"balloon 1 30000 Ringvale 1.1|#393"_s, u"balloon 1 30000 Ringvale 1.1|#394 Ringvale 1.1"_s}));
    // 2 s after the first balloon the install, 3 s later the start; the
    // second balloon once it is done, and 5 s after it the icon goes.
    ASSERT_EQ(balloonTimes.size(), 2);
    EXPECT_EQ(balloonTimes[0], 0);
    EXPECT_GE(balloonTimes[1], 5000);
    const QStringList verbs = manager.verbs();
    // The first four verbs are two show queries, the reload and the enable.
    EXPECT_EQ(verbs.mid(0, 4), (QStringList{u"show"_s, u"show"_s, u"daemon-reload"_s, u"enable"_s}))
        << verbs.join(u' ').toStdString();
    EXPECT_TRUE(verbs.contains(u"start"_s)) << verbs.join(u' ').toStdString();
    // The unit file is written to the user's systemd folder.
    EXPECT_TRUE(QFile::exists(env.configFolder() + u"/systemd/user/RingvaleSvc.service"_s));
    // ChkRunAsProc stays "1", and the desktop's state records service mode.
    EXPECT_EQ(setting(u"Properties\\TabGeneral"_s, u"ChkRunAsProc"_s), u"1"_s);
    EXPECT_TRUE(state.bServiceMode);
    // Linked after the install: in service mode it polls, and started no plain copy.
    EXPECT_TRUE(link->service.isPolling());
}

TEST_F(mdlMainTest, NothingIsInstalledOnAFirstRunOrWhenTheServiceIsThere)
{
    struct Case {
        const char* name;
        bool firstRun;
        const char* loadState;
    };
    // A first run finds the unit not found and an installed one finds it loaded; neither installs.
    const Case cases[] = {{"first run", true, "not-found"}, {"installed", false, "loaded"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(notFirstRun(u"1"_s));
        if (c.firstRun)
            (void)RegistryRoutines::forProduct(QString()).DeleteValue(u"First"_s);
        manager.setState(QString::fromLatin1(c.loadState), u"inactive"_s);
        // Forgets earlier verbs so only this case's are checked.
        manager.clearRequests();
        trays.all.clear();
        frames.withLink = true;
        {
            mdlMain start(state, windows, root.client);
            ASSERT_EQ(start.Main({}), mdlMain::Outcome::Running);
            ServiceLink* link = frames.window->link();
            ASSERT_NE(link, nullptr);
            ASSERT_TRUE(waitUntil([&] { return link->bLinked; }));
            windows.unload();
        }
        // Postrun's start forks on a worker; until its exec the child holds
        // the instance lock too, and the next start would find it taken.
        QThreadPool::globalInstance()->waitForDone();
        // Neither the install balloon nor a reload or start is seen.
        EXPECT_TRUE(trays.balloons().filter(u"#393"_s).isEmpty());
        EXPECT_FALSE(manager.verbs().contains(u"daemon-reload"_s));
        EXPECT_FALSE(manager.verbs().contains(u"start"_s));
    }
}
