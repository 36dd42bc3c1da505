/*
 * Runs the built desktop program as a child process inside a TestEnvironment and judges each run
 * by its exit code, its standard error, the PNG it writes for --screenshot, and what it leaves
 * behind: stored settings, kept store copies, the service's lock and channel sockets. runRingvale
 * is the common path for short runs. Tests that must act while the desktop is still running start
 * their own QProcess instead. The MainWindowScreenshot fixture sets a fake systemctl, installs the
 * shipped settings with English and stores "First" as "0" before each test. Its TearDown unloads
 * any service still answering, so none outlives the test.
 */
#include "common/AppPaths.h"
#include "common/ChannelMessages.h"
#include "common/RegistryRoutines.h"
#include "platform/MessageControl.h"
#include "platform/SingleInstanceLock.h"
#include "tests/support/CallDays.h"
#include "tests/support/ChannelListener.h"
#include "tests/support/ChannelSockets.h"
#include "tests/support/DataFiles.h"
#include "tests/support/FakeSystemctl.h"
#include "tests/support/ServiceProcess.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/widgets/WidgetShots.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// exitCode stays -1 when the run timed out or did not end normally, so a test expecting 0, 1 or 2
// fails on it; errors then stays empty.
struct ProgramRun {
    int exitCode = -1;
    QString errors;
};

// Waits for the whole run before reading standard error; standard output is never read here.
ProgramRun runRingvale(const TestEnvironment& env, const QStringList& arguments)
{
    QProcess process;
    process.setProcessEnvironment(env.processEnvironment());
    process.start(TestEnvironment::binary(u"Ringvale"_s), arguments);
    ProgramRun run;
    // On a timeout the process is killed and reaped before returning, so no child is left running
    // into the next test.
    if (!process.waitForFinished(testTimeout(15000))) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    // A crash gives -1 rather than whatever exitCode() reports, keeping it apart from the
    // program's own codes.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.errors = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

// The shipped settings and the English translation they choose.
void installWithEnglish(const TestEnvironment& env)
{
    // Copies English.txt from the source tree (RINGVALE_SOURCE_DIR) into the program folder's
    // Trans folder, beside the shipped settings.
    env.installShippedDefaults();
    // mkpath also succeeds when the folder already exists.
    ASSERT_TRUE(QDir(env.programFolder()).mkpath(u"Trans"_s));
    ASSERT_TRUE(QFile::copy(QStringLiteral(RINGVALE_SOURCE_DIR "/data/Trans/English.txt"),
        env.programFolder() + u"/Trans/English.txt"_s));
}

// The main window after a normal start of an installation that has had its
// first run, with the service it starts; nothing of it outlives the test.
class MainWindowScreenshot : public ::testing::Test {
protected:
    // The fake systemctl state is set before any program starts, so every run in the test sees it.
    void SetUp() override
    {
        ASSERT_TRUE(systemctl.isValid());
        systemctl.setState(u"not-found"_s, u"inactive"_s);
        // installWithEnglish asserts inside a void helper, where a failed ASSERT only leaves the
        // helper; ASSERT_NO_FATAL_FAILURE stops SetUp as well.
        ASSERT_NO_FATAL_FAILURE(installWithEnglish(env));
        // The product's root key with "First" set to "0", the state the fixture's comment calls an
        // installation that has had its first run.
        ASSERT_TRUE(RegistryRoutines::forProduct(QString()).setString(u"First"_s, u"0"_s));
    }
    // Does nothing when no service answers on the process channel; otherwise sends Unload and
    // gives Flush 2000 to deliver it.
    void TearDown() override
    {
        MessageControl proc;
        if (proc.Channel(ChannelNumber::ProcChannel)) {
            proc.Send(MessageName::Unload.toString());
            proc.Flush(2000);
        }
    }

    // The service's one-instance lock is free once it has ended.
    static bool serviceEnded()
    {
        // Takes the service's own lock file; Acquired means no running service holds it.
        const SingleInstanceLock lock(AppPaths::runtimeFolder() + u"/RingvaleSvc.lock"_s);
        return lock.state() == SingleInstanceLock::State::Acquired;
    }

    // What the service journalled, for a service that did not end: whether
    // "UNLOAD" reached it, and what it was doing.
    std::string serviceJournal() const
    {
        // Only the *_Sys.txt files of the Journal folder are read, each cut to its last 4000
        // bytes, so a failure message stays short.
        const QDir folder(env.programFolder() + u"/Journal"_s);
        QString story;
        for (const QString& name : folder.entryList({u"*_Sys.txt"_s}, QDir::Files)) {
            QFile file(folder.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                story += name + u":\n"_s + QString::fromUtf8(file.readAll().right(4000));
        }
        // An empty story means no such file was found or none could be opened.
        return story.isEmpty() ? std::string("no system journal") : story.toStdString();
    }

    // Members are built in this order and destroyed in reverse, so env goes before systemctl.
    FakeSystemctl systemctl;
    TestEnvironment env;
};

// Three recent calls, the newest first, as the service lists them.
void writeRecentCalls()
{
    // The day is given in the backslash form the program stores; the same string goes into the day
    // file and into every entry of the last-calls list.
    const QString day = u"\\Data\\Log\\2026\\12\\10\\"_s;
    CallRecord unread = storedCall(u"Ann Lee"_s, u"5551234"_s, u"09:12:00"_s);
    // Only the middle call gets a ReadMark of a single space; its variable names it unread.
    unread.ReadMark = u" "_s;
    writeDay(day,
        {storedCall(u"Zoë Öberg"_s, u"5550101"_s, u"08:01:00"_s), unread,
            storedCall(u"Bob Hart"_s, u"5557788"_s, u"09:30:00"_s)});
    // Each entry is a count and the day; the test later expects lastLines() to still hold all
    // three after the program's Exit.
    writeLast({u"3:"_s + day, u"2:"_s + day, u"1:"_s + day});
}

TEST_F(MainWindowScreenshot, AfterANormalStartTheMainWindowIsWrittenAndTheServiceEnded)
{
    writeRecentCalls();
    QTemporaryDir out;
    const QString png = out.filePath(u"main.png"_s);
    // With --screenshot the program writes its window to the given PNG and ends by itself, so
    // runRingvale's wait returns.
    const ProgramRun run = runRingvale(env, {u"--screenshot"_s, png});
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    // This text on standard error is taken as a failure even when the exit code is 0.
    EXPECT_FALSE(run.errors.contains(u"does not listen"_s)) << run.errors.toStdString();
    const QImage image(png);
    ASSERT_FALSE(image.isNull());
    // The main window at its designed size, not another window.
    EXPECT_EQ(image.size(), QSize(633, 492));
    // A copy is kept through WidgetShots for looking at; the temporary PNG goes with the temporary
    // folder.
    image.save(WidgetShots::pathFor(u"ringvale-screenshot.png"_s));
    // It left through Exit: the list kept, the run ended, the service gone.
    EXPECT_EQ(lastLines().size(), 3);
    // bRun "0" is what the program's exit stores.
    EXPECT_EQ(RegistryRoutines::forProduct(QString()).getString(u"bRun"_s), u"0");
    // The journal is only put together and printed when the wait fails.
    EXPECT_TRUE(waitUntil(serviceEnded, 20000)) << serviceJournal();
}

// A store of random bytes: kept beside itself, the shipped defaults written,
// the person told, and the window as after a healthy start, in English.
TEST_F(MainWindowScreenshot, AStoreOfRandomBytesIsKeptAndTheWindowIsTheHealthyOne)
{
    // Both runs are first runs of the shipped settings.
    ASSERT_EQ(RegistryRoutines::forProduct(QString()).DeleteValue(u"First"_s), 0);
    // Two runs on one installation: a healthy one, then one over a store overwritten with random
    // bytes, compared pixel for pixel.
    QTemporaryDir out;
    const QString healthyPng = out.filePath(u"healthy.png"_s);
    const ProgramRun healthy = runRingvale(env, {u"--screenshot"_s, healthyPng});
    ASSERT_EQ(healthy.exitCode, 0) << healthy.errors.toStdString();
    // The first run's service must be gone first, so the later serviceEnded check speaks of the
    // second run's service.
    ASSERT_TRUE(waitUntil(serviceEnded, 20000)) << serviceJournal();

    const QString store = env.registryFolder() + u"/HKEY_LOCAL_MACHINE.ini"_s;
    QByteArray garbage(4096, '\0');
    // A fixed seed of 58 gives the same 4096 bytes on every run, so a failure repeats;
    // bounded(256) gives 0 to 255, each cast to a char.
    QRandomGenerator random(58);
    for (char& byte : garbage)
        byte = char(random.bounded(256));
    QFile file(store);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // write returns the number of bytes written, so a short write fails here rather than leaving a
    // partly random store.
    ASSERT_EQ(file.write(garbage), garbage.size());
    file.close();

    const QString damagedPng = out.filePath(u"damaged.png"_s);
    const ProgramRun damaged = runRingvale(env, {u"--screenshot"_s, damagedPng});
    EXPECT_EQ(damaged.exitCode, 0) << damaged.errors.toStdString();
    // Exactly one kept copy, named after the store with a ".damaged-" suffix.
    const QStringList copies = QDir(env.registryFolder()).entryList({u"HKEY_LOCAL_MACHINE.ini.damaged-*"_s});
    ASSERT_EQ(copies.size(), 1);
    QFile kept(env.registryFolder() + u'/' + copies.first());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The kept copy must be the damaged store byte for byte.
    EXPECT_EQ(kept.readAll(), garbage);
    // No read bit for group or others may be set on the kept copy.
    EXPECT_EQ(
        kept.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions())
        << "it may hold passwords";
    // The message naming the kept copy must appear on standard error exactly once.
    EXPECT_EQ(damaged.errors.count(u"the damaged settings are kept in "_s + kept.fileName()), 1)
        << damaged.errors.toStdString();
    // Language\Select reading English.txt shows the shipped defaults were written over the damaged
    // store.
    EXPECT_EQ(RegistryRoutines::forProduct(u"Language"_s).getString(u"Select"_s), u"English.txt");

    const QImage before(healthyPng);
    const QImage after(damagedPng);
    ASSERT_FALSE(after.isNull());
    // Saved before the comparisons, so the picture is kept even when they fail.
    after.save(WidgetShots::pathFor(u"damaged-store-main-window.png"_s));
    // All but the status bar, whose clock may have turned a minute.
    ASSERT_EQ(after.size(), before.size());
    // The bottom 30 rows are left out: for a 633 by 492 shot the compared rectangle is 633 by 462
    // from the top-left.
    const QRect window(0, 0, after.width(), after.height() - 30);
    // QImage's == is used on the cropped copies.
    EXPECT_TRUE(after.copy(window) == before.copy(window)) << "the window differs from a healthy start's";
    EXPECT_TRUE(waitUntil(serviceEnded, 20000)) << serviceJournal();
}

// The line button's picture in the window's top-left corner: the green
// handset of an open line, or the red one of a closed line.
struct LineLook {
    // Counts of pixels matching the green test in lineLook.
    int green = 0;
    // Counts of pixels matching the red test in lineLook.
    int red = 0;
};
// Scans at most the 90 by 110 pixels at the top-left. A pixel of (30, 200, 40) counts as green,
// (220, 40, 30) as red, and (200, 200, 200) as neither; no pixel can meet both tests.
LineLook lineLook(const QImage& image)
{
    LineLook look;
    for (int y = 0; y < qMin(image.height(), 110); ++y) {
        for (int x = 0; x < qMin(image.width(), 90); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.green() > 150 && c.red() < 140 && c.blue() < 120)
                ++look.green;
            else if (c.red() > 170 && c.green() < 100 && c.blue() < 100)
                ++look.red;
        }
    }
    return look;
}

TEST_F(MainWindowScreenshot, TheScreenshotShowsTheLineAsTheServiceOpenedIt)
{
    // The shipped settings open the line.
    QTemporaryDir out;
    const QString png = out.filePath(u"main.png"_s);
    const ProgramRun run = runRingvale(env, {u"--screenshot"_s, png});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    // This text on standard error would mean the desktop did not learn the line's state in time,
    // even with exit code 0.
    EXPECT_FALSE(run.errors.contains(u"line state in time"_s)) << run.errors.toStdString();
    const QImage image(png);
    ASSERT_FALSE(image.isNull());
    const LineLook look = lineLook(image);
    EXPECT_GT(look.green, 20) << "the open line's picture";
    // Red must be rarer than green as well as green being present, so a picture mixing both does
    // not pass.
    EXPECT_LT(look.red, look.green);
    EXPECT_TRUE(waitUntil(serviceEnded, 20000)) << serviceJournal();
}

// A running desktop has each of its channels bound once: the link, the
// windows that send and the mail queue share the one client's endpoints.
TEST_F(MainWindowScreenshot, TheRunningDesktopHoldsOneSocketPerChannel)
{
    // The channel numbers this desktop is expected to bind; counts() gives, per channel, how many
    // sockets the desktop's process holds on it.
    const QList<qint32> channels{305, 306, 307, 308, 309, 310, 311, 112};
    QProcess desktop;
    desktop.setProcessEnvironment(env.processEnvironment());
    // Started directly rather than through runRingvale, because the sockets must be counted while
    // the desktop runs.
    desktop.start(TestEnvironment::binary(u"Ringvale"_s), {});
    ASSERT_TRUE(desktop.waitForStarted(testTimeout(10000)));
    const qint64 pid = desktop.processId();
    const auto counts = [&] {
        QList<int> n;
        for (qint32 number : channels)
            n << channelSocketsOf(number, pid);
        return n;
    };
    // Linked, and the service it started greeted; never two sockets on one
    // channel meanwhile, the start-up's listener on 307 included.
    int most = 0;
    // most keeps the highest count seen on any channel across all polls, so a second socket seen
    // by any poll during start-up fails the later check. The wait ends once every channel has a
    // socket and the process channel answers.
    EXPECT_TRUE(waitUntil(
        [&] {
            const QList<int> now = counts();
            most = std::max(most, *std::max_element(now.begin(), now.end()));
            return !now.contains(0) && MessageControl().Channel(ChannelNumber::ProcChannel);
        },
        20000))
        << QDir(AppPaths::runtimeFolder()).entryList(QDir::System).join(u' ').toStdString();
    // At most one socket per channel at every poll taken during start-up.
    EXPECT_LE(most, 1);
    // Then each channel must reach exactly one socket.
    EXPECT_TRUE(waitUntil([&] { return counts() == QList<int>(channels.size(), 1); }, 5000));
    // The counts must also hold at one each for the next 500 with no change.
    EXPECT_TRUE(staysFalse([&] { return counts() != QList<int>(channels.size(), 1); }, 500))
        << QDir(AppPaths::runtimeFolder()).entryList(QDir::System).join(u' ').toStdString();

    // A second start with -uia must end with 0; the test then expects the first desktop to finish
    // on its own.
    const ProgramRun second = runRingvale(env, {u"-uia"_s});
    EXPECT_EQ(second.exitCode, 0) << second.errors.toStdString();
    // If the desktop does not end in time it is killed, and its exit code check below then fails.
    if (!desktop.waitForFinished(testTimeout(20000)))
        desktop.kill();
    const std::string desktopErrors = desktop.readAllStandardError().toStdString();
    EXPECT_EQ(desktop.exitCode(), 0) << desktopErrors;
    // Both the journal and the desktop's standard error are printed only when the service does not
    // end.
    EXPECT_TRUE(waitUntil(serviceEnded, 20000)) << serviceJournal() << "\nthe desktop said:\n"
                                                << desktopErrors;
}

// Quit a moment after the start, before the service it started listens:
// the desktop waits for the service and ends it all the same. The service
// program here is held back until the desktop's exit has run.
TEST_F(MainWindowScreenshot, AnExitBeforeTheServiceListensStillEndsTheService)
{
    // The desktop binary is copied into a temporary folder beside a shell script named
    // RingvaleSvc; waiting on the "launched" file shows it was the script that started.
    QTemporaryDir programs;
    const QString desktopProgram = programs.filePath(u"Ringvale"_s);
    ASSERT_TRUE(QFile::copy(TestEnvironment::binary(u"Ringvale"_s), desktopProgram));
    const QString launched = programs.filePath(u"launched"_s);
    const QString go = programs.filePath(u"go"_s);
    const QString ended = programs.filePath(u"ended"_s);
    QFile held(programs.filePath(u"RingvaleSvc"_s));
    // The script creates "launched", polls every 0.05 s for "go", exits 1 if the temporary folder
    // has gone, then runs the real service with the same arguments and writes its status to
    // "ended".
    ASSERT_TRUE(held.open(QIODevice::WriteOnly));
    // It gives up once the test's folder is gone.
    held.write(QStringLiteral("#!/bin/sh\n: > '%1'\nwhile [ ! -e '%2' ]; do\n"
                              "  [ -d '%5' ] || exit 1\n  sleep 0.05\ndone\n'%3' \"$@\"\necho $? > '%4'\n")
                   .arg(launched, go, TestEnvironment::binary(u"RingvaleSvc"_s), ended, programs.path())
                   .toUtf8());
    held.close();
    // Owner read, write and execute only; without the execute bit the script could not be started.
    ASSERT_TRUE(held.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    QProcess desktop;
    desktop.setProcessEnvironment(env.processEnvironment());
    desktop.start(desktopProgram, {});
    ASSERT_TRUE(desktop.waitForStarted(testTimeout(10000)));
    const RegistryRoutines product = RegistryRoutines::forProduct(QString());
    // Both the script having started and bRun "1" are awaited, so the -uia below reaches a desktop
    // that is up.
    ASSERT_TRUE(
        waitUntil([&] { return QFile::exists(launched) && product.getString(u"bRun"_s) == u"1"; }, 20000))
        << desktop.readAllStandardError().toStdString();
    // Sent while the script still holds the real service back.
    EXPECT_EQ(runRingvale(env, {u"-uia"_s}).exitCode, 0);
    // The exit has run (it stores bRun "0"); only then may the service start.
    ASSERT_TRUE(waitUntil([&] { return product.getString(u"bRun"_s) == u"0"; }, 20000));
    // Opening the temporary QFile for writing creates "go", which releases the script's loop; it
    // is closed at the end of the statement.
    QFile(go).open(QIODevice::WriteOnly);
    EXPECT_TRUE(desktop.waitForFinished(testTimeout(20000)));
    const std::string desktopErrors = desktop.readAllStandardError().toStdString();
    EXPECT_EQ(desktop.exitCode(), 0) << desktopErrors;
    // No message mentioning "listen" may appear, although the service listened only after the
    // exit.
    EXPECT_EQ(desktopErrors.find("listen"), std::string::npos) << desktopErrors;
    // It ran, and ended of its own accord with status 0.
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(ended); }, 20000))
        << serviceJournal() << "\nthe desktop said:\n"
        << desktopErrors;
    QFile status(ended);
    EXPECT_TRUE(status.open(QIODevice::ReadOnly));
    // The script wrote the service's status; "0" means it ended of its own accord.
    EXPECT_EQ(status.readAll().trimmed(), "0");
}

TEST_F(MainWindowScreenshot, AServiceRunningBeforeIsLeftRunning)
{
    // The service is started by the test itself, before any desktop, and must be answering before
    // the desktop runs.
    Svc service(env, {u"-gc"_s}, std::nullopt, true);
    ASSERT_TRUE(service.waitForLoaded());
    ASSERT_TRUE(waitUntil([] { return MessageControl().Channel(ChannelNumber::ProcChannel); }, 10000));
    QTemporaryDir out;
    const ProgramRun run = runRingvale(env, {u"--screenshot"_s, out.filePath(u"main.png"_s)});
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_FALSE(QImage(out.filePath(u"main.png"_s)).isNull());
    // After the desktop has ended, the service must still be running for a further 1000.
    EXPECT_TRUE(staysFalse([&] { return !service.isRunning(); }, 1000));
}

TEST_F(MainWindowScreenshot, OptionsAreTakenOffBeforeTheSwitchesAreCompared)
{
    // "-st" still counts with the screenshot around it.
    QTemporaryDir out;
    const QString png = out.filePath(u"hidden.png"_s);
    // -st comes after the screenshot option and its file and must still take effect, which its
    // "-st:" line on standard error shows.
    const ProgramRun run = runRingvale(env, {u"--screenshot"_s, png, u"-st"_s});
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains(u"-st:"_s)) << run.errors.toStdString();
    EXPECT_FALSE(QImage(png).isNull());
    // The window was written and the run's service ended, as after any screenshot run.
    EXPECT_TRUE(waitUntil(serviceEnded, 20000)) << serviceJournal();

    // "-uia" loads no window, so there is nothing to write.
    const ProgramRun uia = runRingvale(env, {u"-uia"_s, u"--screenshot"_s, png});
    // -uia with --screenshot ends with 1 and says that no screenshot was written.
    EXPECT_EQ(uia.exitCode, 1);
    EXPECT_TRUE(uia.errors.contains(u"no screenshot"_s)) << uia.errors.toStdString();
}

TEST(DesktopProgramTest, ScreenshotWritesTheControlGalleryAndEnds)
{
    TestEnvironment env;
    ASSERT_NO_FATAL_FAILURE(installWithEnglish(env));
    QTemporaryDir out;
    const QString png = out.filePath(u"gallery.png"_s);
    // No fixture: only settings and English are installed; --window picks the window to write.
    const ProgramRun run = runRingvale(env, {u"--window"_s, u"ControlGallery"_s, u"--screenshot"_s, png});
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    // With English installed nothing about a translation may appear on standard error.
    EXPECT_FALSE(run.errors.contains(u"translation"_s)) << run.errors.toStdString();
    const QImage image(png);
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(image.width(), 400);
    EXPECT_GT(image.height(), 300);
    image.save(WidgetShots::pathFor(u"ringvale-window-ControlGallery.png"_s));
}

TEST(DesktopProgramTest, OneWindowAloneOnItsPage)
{
    TestEnvironment env;
    ASSERT_NO_FATAL_FAILURE(installWithEnglish(env));
    QTemporaryDir out;
    const QString png = out.filePath(u"contact.png"_s);
    const ProgramRun run = runRingvale(
        env, {u"--window"_s, u"frmContact"_s, u"--page"_s, u"Events"_s, u"--screenshot"_s, png});
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    const QImage image(png);
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(image.width(), 300);
    image.save(WidgetShots::pathFor(u"ringvale-window-frmContact.png"_s));

    // An unknown window name ends with exit code 2 and names the window on standard error.
    const ProgramRun unknown = runRingvale(env, {u"--window"_s, u"frmNothing"_s, u"--screenshot"_s, png});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(unknown.errors.contains(u"frmNothing"_s)) << unknown.errors.toStdString();
}

// The caller-ID set-up alone takes the line from the service while it is
// open; a screenshot run ends it without its closing steps, and the stored
// line state must still go back.
TEST(DesktopProgramTest, TheCallerIdSetUpAloneGivesTheLineBackAfterItsScreenshot)
{
    // Each row pairs a stored cmbLineStat with the line-308 message expected back. The "\\r\\n" in
    // the literals is a backslash followed by r and n as text, not a line break; row "2" also
    // carries txtTimeOn and txtTimeOff.
    const struct {
        const char* stored;
        QByteArray givenBack;
    } rows[] = {{"0", "308 ON"}, {"1", "308 OFF"}, {"2", "308 AUTO\\r\\n16:00:00\\r\\n08:00:00"}};
    for (const auto& row : rows) {
        // Failures are tagged with the row's stored value.
        SCOPED_TRACE(row.stored);
        // A fresh environment per row, so no row sees another's settings.
        TestEnvironment env;
        ASSERT_NO_FATAL_FAILURE(installWithEnglish(env));
        const RegistryRoutines lineStat = RegistryRoutines::forProduct(u"Properties\\TabLineStat"_s);
        ASSERT_TRUE(lineStat.setString(u"cmbLineStat"_s, QString::fromLatin1(row.stored)));
        ASSERT_TRUE(lineStat.setString(u"txtTimeOn"_s, u"16:00:00"_s));
        ASSERT_TRUE(lineStat.setString(u"txtTimeOff"_s, u"08:00:00"_s));
        // The listener binds channel 308 in the service's place and records the lines the desktop
        // sends there.
        ChannelListener listener(env, {u"308"_s});
        ASSERT_TRUE(listener.waitUntilListening());
        QTemporaryDir out;
        const ProgramRun run = runRingvale(
            env, {u"--window"_s, u"frmCallerID"_s, u"--screenshot"_s, out.filePath(u"callerid.png"_s)});
        EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
        EXPECT_FALSE(QImage(out.filePath(u"callerid.png"_s)).isNull());
        // Exactly two lines, in order: "308 OFF" when the set-up takes the line, then the row's
        // given-back message.
        EXPECT_EQ(listener.waitForLines(2), (QList<QByteArray>{"308 OFF", row.givenBack}));
    }
}

TEST(DesktopProgramTest, ForwardingWindowsAlone)
{
    TestEnvironment env;
    ASSERT_NO_FATAL_FAILURE(installWithEnglish(env));
    QTemporaryDir out;
    // Each entry is the arguments after --window; their join with '-' names the PNG, so the second
    // gives "frmForward---page-AppNotic.png".
    const QStringList runs[] = {
        {u"frmForward"_s},
        {u"frmForward"_s, u"--page"_s, u"AppNotic"_s},
        {u"frmMailDetails"_s},
        {u"frmSmtp"_s},
    };
    // The same installation serves all four runs.
    for (const QStringList& window : runs) {
        const QString name = window.join(u'-');
        const QString png = out.filePath(name + u".png"_s);
        const ProgramRun run
            = runRingvale(env, QStringList{u"--window"_s} + window + QStringList{u"--screenshot"_s, png});
        EXPECT_EQ(run.exitCode, 0) << name.toStdString() << run.errors.toStdString();
        const QImage image(png);
        ASSERT_FALSE(image.isNull()) << name.toStdString();
        EXPECT_GT(image.width(), 250) << name.toStdString();
        image.save(WidgetShots::pathFor(u"ringvale-window-"_s + name + u".png"_s));
    }
}

TEST(DesktopProgramTest, ContactListAloneShowsTheContactFile)
{
    TestEnvironment env;
    ASSERT_NO_FATAL_FAILURE(installWithEnglish(env));
    // The second contact carries EmergencyMark "1", so the list shows one contact with the mark
    // and one without.
    ContactRecord emergency = contactAsEditorWrites(u"Zoë Öberg"_s, u"5550101"_s);
    emergency.EmergencyMark = u"1"_s;
    writeContactFile({contactAsEditorWrites(u"Ann Lee"_s, u"5551234"_s), emergency});
    QTemporaryDir out;
    const QString png = out.filePath(u"list.png"_s);
    const ProgramRun run = runRingvale(env, {u"--window"_s, u"frmContactList"_s, u"--screenshot"_s, png});
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    const QImage image(png);
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(image.width(), 600);
    image.save(WidgetShots::pathFor(u"ringvale-window-frmContactList.png"_s));
}

// The caller pop-up alone is the events window's preview: sample texts.
TEST(DesktopProgramTest, ThePopUpAloneIsThePreview)
{
    TestEnvironment env;
    ASSERT_NO_FATAL_FAILURE(installWithEnglish(env));
    QTemporaryDir out;
    const QString png = out.filePath(u"popup.png"_s);
    const ProgramRun run = runRingvale(env, {u"--window"_s, u"frmMessenger"_s, u"--screenshot"_s, png});
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    const QImage image(png);
    ASSERT_FALSE(image.isNull());
    // The pop-up is expected at exactly 176 by 187.
    EXPECT_EQ(image.size(), QSize(176, 187));
    image.save(WidgetShots::pathFor(u"ringvale-window-frmMessenger.png"_s));
}

TEST(DesktopProgramTest, TheCallWindowsAlone)
{
    TestEnvironment env;
    ASSERT_NO_FATAL_FAILURE(installWithEnglish(env));
    // One stored call and a one-entry last list give the call windows something to show.
    const QString day = u"\\Data\\Log\\2026\\12\\10\\"_s;
    writeDay(day, {storedCall(u"ANN LEE"_s, u"5551234"_s, u"09:12:40"_s)});
    writeLast({u"1:"_s + day});
    QTemporaryDir out;
    // The four windows run one after another against the same data.
    for (const QString& name : {u"frmCallDetails"_s, u"frmDialer"_s, u"frmSearch"_s, u"frmLog"_s}) {
        const QString png = out.filePath(name + u".png"_s);
        const ProgramRun run = runRingvale(env, {u"--window"_s, name, u"--screenshot"_s, png});
        EXPECT_EQ(run.exitCode, 0) << name.toStdString() << run.errors.toStdString();
        const QImage image(png);
        ASSERT_FALSE(image.isNull()) << name.toStdString();
        EXPECT_GT(image.width(), 150) << name.toStdString();
        image.save(WidgetShots::pathFor(u"ringvale-window-"_s + name + u".png"_s));
    }
}

TEST(DesktopProgramTest, ScreenshotThatCannotBeWrittenSaysSoAndFails)
{
    TestEnvironment env;
    env.installShippedDefaults();
    QTemporaryDir out;
    // "no such folder" is never created, so writing the PNG fails; the run must end with 1 and
    // name the full path.
    const QString png = out.filePath(u"no such folder/gallery.png"_s);
    const ProgramRun run = runRingvale(env, {u"--window"_s, u"ControlGallery"_s, u"--screenshot"_s, png});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.contains(u"cannot write the screenshot"_s)) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains(png)) << run.errors.toStdString();
}

TEST(DesktopProgramTest, ScreenshotWithoutAFileNameIsRefused)
{
    TestEnvironment env;
    // --screenshot without a file ends with 2.
    const ProgramRun run = runRingvale(env, {u"--screenshot"_s});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.errors.contains(u"--screenshot needs"_s)) << run.errors.toStdString();
    // --window at the end with no name after it also ends with 2 and names --window.
    const ProgramRun unnamed = runRingvale(env, {u"--screenshot"_s, u"x.png"_s, u"--window"_s});
    EXPECT_EQ(unnamed.exitCode, 2);
    EXPECT_TRUE(unnamed.errors.contains(u"--window needs"_s)) << unnamed.errors.toStdString();
}

TEST(DesktopProgramTest, AMissingTranslationIsSaidAndTheWindowStillComes)
{
    TestEnvironment env; // no settings at all: Language\Select is empty
    QTemporaryDir out;
    const ProgramRun run
        = runRingvale(env, {u"--window"_s, u"ControlGallery"_s, u"--screenshot"_s, out.filePath(u"g.png"_s)});
    // A missing translation is said on standard error but the exit code stays 0.
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.errors.contains(u"no translation is chosen"_s)) << run.errors.toStdString();
}

// The about box is fixed English: a right-to-left translation leaves every
// pixel of it as it is.
TEST(DesktopProgramTest, AboutBoxUnderARightToLeftTranslationIsTheEnglishOne)
{
    TestEnvironment env;
    ASSERT_NO_FATAL_FAILURE(installWithEnglish(env));
    QFile english(env.programFolder() + u"/Trans/English.txt"_s);
    ASSERT_TRUE(english.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = english.readAll().split('\n');
    english.close();
    ASSERT_GT(lines.size(), 10);
    // The tenth line becomes "RTL" followed by the '\r' that splitting on '\n' leaves at the end
    // of each line; the result is written out as Mirrored.txt.
    lines[9] = "RTL\r";
    QFile mirrored(env.programFolder() + u"/Trans/Mirrored.txt"_s);
    ASSERT_TRUE(mirrored.open(QIODevice::WriteOnly));
    mirrored.write(lines.join('\n'));
    mirrored.close();

    QTemporaryDir out;
    QImage shots[2];
    // Language\Select is switched between runs, so the only difference between the two shots is
    // the translation.
    const QString translations[] = {u"English.txt"_s, u"Mirrored.txt"_s};
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(RegistryRoutines::forProduct(u"Language"_s).setString(u"Select"_s, translations[i]));
        const QString png = out.filePath(translations[i] + u".png"_s);
        const ProgramRun run = runRingvale(env, {u"--window"_s, u"frmAbout"_s, u"--screenshot"_s, png});
        EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
        // Both shots are converted to RGB32 before comparing, so a difference in the PNGs' formats
        // does not count.
        shots[i] = QImage(png).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(shots[i].isNull()) << translations[i].toStdString();
        // section(u'.', 0, 0) drops the extension, so Mirrored.txt gives
        // "ringvale-window-frmAbout-Mirrored.png".
        shots[i].save(WidgetShots::pathFor(
            u"ringvale-window-frmAbout-"_s + translations[i].section(u'.', 0, 0) + u".png"_s));
    }
    ASSERT_EQ(shots[0].size(), shots[1].size());
    // Every pixel is compared and the differing ones counted, so the failure shows how many
    // differ.
    qsizetype differing = 0;
    for (int y = 0; y < shots[0].height(); ++y)
        for (int x = 0; x < shots[0].width(); ++x)
            differing += shots[0].pixel(x, y) != shots[1].pixel(x, y);
    EXPECT_EQ(differing, 0);
}

// "--help" says how to call the program and starts nothing, even where
// there is no display to start on.
TEST(DesktopProgramTest, HelpPrintsTheUsageAndStartsNothing)
{
    // The same check for --help given alone, after a switch, and after --window with a name.
    const struct {
        const char* what;
        QStringList arguments;
    } rows[] = {
        {"alone", {u"--help"_s}},
        {"after a switch", {u"-st"_s, u"--help"_s}},
        {"with a window", {u"--window"_s, u"frmAbout"_s, u"--help"_s}},
    };
    for (const auto& row : rows) {
        TestEnvironment env; // nothing installed: a start would write the first run's settings
        QProcessEnvironment environment = env.processEnvironment();
        // The xcb platform with DISPLAY and WAYLAND_DISPLAY removed leaves no display to start a
        // window on.
        environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        environment.remove(u"DISPLAY"_s);
        environment.remove(u"WAYLAND_DISPLAY"_s);
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(TestEnvironment::binary(u"Ringvale"_s), row.arguments);
        // A run that tries a window here could hang or fail; finishing in time with exit code 0 is
        // part of the check.
        ASSERT_TRUE(process.waitForFinished(testTimeout(20000))) << row.what;
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << row.what;
        EXPECT_EQ(process.exitCode(), 0) << row.what;
        // Standard error must be exactly empty; the usage goes to standard output.
        EXPECT_EQ(process.readAllStandardError(), QByteArray()) << row.what;
        const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
        EXPECT_TRUE(out.startsWith(u"usage: Ringvale"_s)) << row.what << out.toStdString();
        // Each switch, option and window name listed here must appear in the usage text.
        for (const QString& word : {u"-st"_s, u"-uia"_s, u"-uis"_s, u"--window NAME"_s, u"--page KEY"_s,
                 u"--screenshot FILE"_s, u"--help"_s, u"frmEvents"_s, u"frmCallerID"_s, u"ControlGallery"_s})
            EXPECT_TRUE(out.contains(word)) << row.what << ": " << word.toStdString();
        // No "First" value shows the program wrote none of the first run's settings.
        EXPECT_FALSE(RegistryRoutines::forProduct(QString()).hasValue(u"First"_s)) << row.what;
    }
}

} // namespace
