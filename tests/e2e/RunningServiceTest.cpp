/*
 * Runs the service process directly with "-gc" and steers it through message channels. The fixture
 * binds the event channel before each start so the start-up status report has a listener, and it
 * sends commands on the process channel. Helpers write and read the product settings, read the
 * journal files in date order with the times removed, run ringvale-line status, and unload while
 * expecting a final status event, exit 0 and an empty stderr. The tests cover the opening journal
 * lines, stored line states and the daily window, failing telephony, web open and close, terminal
 * output, links planted in the speech folder, an unwritable journal and the systemd notification
 * order.
 */
#include "common/AppPaths.h"
#include "common/ChannelMessages.h"
#include "common/RegistryRoutines.h"
#include "platform/MessageControl.h"
#include "tests/support/JournalFiles.h"
#include "tests/support/LineEventTexts.h"
#include "tests/support/NotifySocket.h"
#include "tests/support/ServiceProcess.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitUntil.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTime>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <optional>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// As the tests pair them, the third field is 0 for open and 1 for closed, and "True" marks auto
// mode.
const QString kOpenAuto = u"LineStatus\r\n0\r\n0\r\nTrue"_s;
const QString kClosedAuto = u"LineStatus\r\n0\r\n1\r\nTrue"_s;

// The installation's defaults open the simulated line at start; the test
// listens on 307 as the desktop program would and steers 305.
class RunningService : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.installDefaults();
        ASSERT_TRUE(QDir(env.programFolder()).mkpath(u"Journal"_s));
        ASSERT_TRUE(QDir(env.programFolder()).mkpath(u"Sound"_s));
        // Sounds the service plays appear as files in this folder; the speech-link test counts
        // them.
        extra.insert(u"RINGVALE_AUDIO_SINK"_s, sink.path());
        // Bound before the service starts, so its start-up report has a peer.
        events.Channel(ChannelNumber::EventChannel);
        // Each arrival is appended, and nextEvent takes from the front, so events are checked once
        // each, in order.
        QObject::connect(
            &events, &MessageControl::MessageArrived, [this](const QString& text) { received.append(text); });
    }

    void set(const QString& section, const QString& name, const QString& value)
    {
        // A failed ASSERT returns only from this helper. The calling test is marked failed but
        // keeps running.
        ASSERT_TRUE(RegistryRoutines::forProduct(section).setString(name, value)) << name.toStdString();
    }
    QString get(const QString& section, const QString& name)
    {
        return RegistryRoutines::forProduct(section).getString(name);
    }
    void remove(const QString& section, const QString& name)
    {
        // Missing already counts as removed.
        static_cast<void>(RegistryRoutines::forProduct(section).DeleteValue(name));
    }

    std::unique_ptr<Svc> start(const std::optional<QString>& notifySocket = std::nullopt)
    {
        return std::make_unique<Svc>(env, QStringList{u"-gc"_s}, notifySocket, false, QString(), extra);
    }
    // The service has bound 305: it is loaded.
    bool waitForProcessChannel()
    {
        return waitUntil([&] { return proc.Channel(ChannelNumber::ProcChannel); });
    }
    // The live service's speech folder; empty unless there is exactly one.
    static QString speechFolder()
    {
        const QDir runtime(AppPaths::runtimeFolder());
        const QStringList speech = runtime.entryList({u"tts-*"_s}, QDir::Dirs);
        // No tts-* folder or several of them give an empty path, which the callers assert against.
        return speech.size() == 1 ? runtime.filePath(speech.first()) : QString();
    }
    bool send(const QString& text)
    {
        // False when nothing is bound on the process channel. Otherwise the result is whether the
        // text was flushed within 3000 ms.
        if (!proc.Channel(ChannelNumber::ProcChannel))
            return false;
        proc.Send(text);
        return proc.Flush(3000);
    }
    // The next text on 307 within the time, taken off the list.
    std::optional<QString> nextEvent(int timeoutMs = 5000)
    {
        // nullopt after the timeout. Otherwise the event is removed, so the next call sees the one
        // after it.
        if (!waitUntil([&] { return !received.isEmpty(); }, timeoutMs))
            return std::nullopt;
        return received.takeFirst();
    }
    // Journal lines with their times cut off.
    QStringList journal() const
    {
        QStringList lines;
        QDir folder(env.programFolder() + u"/Journal"_s);
        // In date order, also when the run crossed the end of a year.
        QStringList names = folder.entryList({u"*_Sys.txt"_s}, QDir::Files);
        // File names start with MM-dd-yyyy. A plain name sort would put January of a new year
        // before December of the old one, so the names are compared as dates.
        std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
            return QDate::fromString(a.left(10), u"MM-dd-yyyy"_s)
                < QDate::fromString(b.left(10), u"MM-dd-yyyy"_s);
        });
        for (const QString& name : names) {
            for (const QString& line : journalEntries(folder.filePath(name))) {
                static const QRegularExpression time(u"^\\d\\d:\\d\\d:\\d\\d : "_s);
                EXPECT_TRUE(time.match(line).hasMatch()) << line.toStdString();
                // The prefix "HH:MM:SS : " is 11 characters long.
                lines << line.mid(11);
            }
        }
        return lines;
    }
    // ringvale-line status: the exit status and what it printed.
    std::pair<int, QString> lineStatus()
    {
        QProcess tool;
        tool.setProcessEnvironment(env.processEnvironment());
        tool.start(TestEnvironment::binary(u"ringvale-line"_s), {u"status"_s});
        // Gives -1 with empty text when the tool has not finished within the timeout.
        if (!tool.waitForFinished(testTimeout(5000)))
            return {-1, QString()};
        return {tool.exitCode(), QString::fromUtf8(tool.readAllStandardOutput())};
    }
    void unloadAndExpectTheEnd(const QString& lastStatus)
    {
        // Sends UNLOAD, expects lastStatus as the next event, exit code 0 and nothing on stderr.
        ASSERT_TRUE(send(u"UNLOAD"_s));
        EXPECT_EQ(nextEvent(), lastStatus);
        EXPECT_EQ(svc->waitForExit(), 0);
        EXPECT_EQ(svc->userStderr(), QByteArray()) << svc->userStderr().constData();
    }

    TestEnvironment env;
    QTemporaryDir sink;
    QProcessEnvironment extra;
    MessageControl events;
    MessageControl proc;
    QStringList received;
    // Tests that start the service more than once reset this before the next start.
    std::unique_ptr<Svc> svc;
};

TEST_F(RunningService, StartsWithTheOpeningJournalLinesAndTheLineOpenUntilUnload)
{
    svc = start();
    ASSERT_EQ(nextEvent(), kOpen);
    ASSERT_TRUE(waitForProcessChannel());
    // The device details fields are separated by runs of 27 spaces.
    const QString gap(27, u' ');
    EXPECT_EQ(journal(),
        (QStringList{
            u"->Opening Ringvale 1.1 Process(0)"_s,
            u"->Init Tapi->Success(0)"_s,
            u"->Device Details -"_s + gap + u"Line Index: 0"_s + gap
                + u"Device Name: Ringvale Simulated Line"_s + gap + u"Tapi Capability: Yes"_s + gap
                + u"Voice Capability: Yes"_s + gap + u"Monitor Digits: No(0)"_s,
            u"OpenLine:Tapi1.LineOpen(0)->Success(0)"_s,
        }));
    const auto [code, status] = lineStatus();
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(status.contains(u"open: yes, privileges 6, media modes 16"_s)) << status.toStdString();
    EXPECT_EQ(get(u"Properties\\TabDevices"_s, u"cmbModemDev"_s), u"Ringvale Simulated Line"_s);
    EXPECT_EQ(get(u"Properties\\TabDevices"_s, u"cmbSoundDev"_s), u"Ringvale Audio Sink"_s);

    // "UNLOAD" followed by CR LF is not "UNLOAD".
    ASSERT_TRUE(send(u"UNLOAD\r\n"_s));
    // No event within 300 ms and a running service show that the command with CR LF was ignored.
    EXPECT_FALSE(nextEvent(300).has_value());
    EXPECT_TRUE(svc->isRunning());

    unloadAndExpectTheEnd(kClosed);
    EXPECT_EQ(journal().last(), u"CloseLine->Success(0)"_s);
    EXPECT_EQ(lineStatus().first, 3) << "no program has the line open any more";
}

// One stored line-state case. insideWindow chooses whether the current time falls inside the
// txtTimeOn–txtTimeOff window, atStart lists the status events expected right after start, and
// atUnload is the status event expected at unload.
struct LineStateRow {
    const char* name;
    std::optional<QString> stored; // cmbLineStat; nullopt: missing
    bool insideWindow;
    QStringList atStart; // reports in the first moments
    bool openAfterStart;
    QString atUnload;
};

class StoredLineState : public RunningService {
protected:
    void run(const LineStateRow& row)
    {
        SCOPED_TRACE(row.name);
        received.clear();
        const QTime now = QTime::currentTime();
        const auto text = [](const QTime& time) { return time.toString(u"HH:mm:ss"_s); };
        set(u"Properties\\TabLineStat"_s, u"txtTimeOn"_s,
            text(row.insideWindow ? now.addSecs(-7200) : now.addSecs(3600)));
        set(u"Properties\\TabLineStat"_s, u"txtTimeOff"_s, text(now.addSecs(7200)));
        if (row.stored)
            set(u"Properties\\TabLineStat"_s, u"cmbLineStat"_s, *row.stored);
        else
            remove(u"Properties\\TabLineStat"_s, u"cmbLineStat"_s);

        svc = start();
        ASSERT_TRUE(waitForProcessChannel());
        for (const QString& expected : row.atStart)
            EXPECT_EQ(nextEvent(3000), expected);
        // Auto mode ticks every second: a line inside its window stays open.
        EXPECT_EQ(nextEvent(row.openAfterStart && row.stored == u"2" ? 1200 : 300), std::nullopt);
        // 3: no program has the simulated line open.
        EXPECT_EQ(lineStatus().first, row.openAfterStart ? 0 : 3);
        unloadAndExpectTheEnd(row.atUnload);
        // Releases this row's service before the next row writes its settings.
        svc.reset();
    }
};

TEST_F(StoredLineState, OnOffOrNothingOpensOrLeavesTheLineClosed)
{
    // Only "0" opens the line and reports it. "1", a missing value and unknown text like "on" all
    // start closed with no event.
    const LineStateRow rows[] = {
        {"0: open", u"0"_s, false, {kOpen}, true, kClosed},
        {"1: closed, nothing reported", u"1"_s, false, {}, false, kClosed},
        {"missing: closed", std::nullopt, false, {}, false, kClosed},
        {"other text: closed", u"on"_s, false, {}, false, kClosed},
    };
    for (const LineStateRow& row : rows)
        run(row);
}

TEST_F(StoredLineState, AutoModeOpensTheLineAndThenFollowsTheWindow)
{
    // Outside the window, auto mode opens first and then closes on its first tick, so two events
    // are expected.
    const LineStateRow rows[] = {
        {"inside the window: stays open", u"2"_s, true, {kOpenAuto}, true, kClosedAuto},
        {"outside the window: closed within a second", u"2"_s, false, {kOpenAuto, kClosedAuto}, false,
            kClosedAuto},
    };
    for (const LineStateRow& row : rows)
        run(row);
}

TEST_F(RunningService, WithoutTelephonyThereIsNoLineEngineButUnloadStillEnds)
{
    // Makes the simulated telephony fail its initialisation, so only two journal lines appear.
    extra.insert(u"RINGVALE_SIM_FAIL"_s, u"initialize"_s);
    svc = start();
    ASSERT_TRUE(waitForProcessChannel());
    // 305 is bound first thing; the journal lines follow.
    ASSERT_TRUE(waitUntil([&] { return journal().size() >= 2; }));
    EXPECT_EQ(journal(),
        (QStringList{u"->Opening Ringvale 1.1 Process(0)"_s,
            u"->Can't Init Tapi->Telephony could not be initialized(0)"_s}));
    EXPECT_FALSE(nextEvent(300).has_value());
    MessageControl commands;
    // An unbound command channel shows the line engine never started.
    EXPECT_FALSE(commands.Channel(ChannelNumber::CommandChannel)) << "the line engine's channels are bound";
    // Speech still listens.
    MessageControl speech;
    EXPECT_TRUE(speech.Channel(ChannelNumber::TtsChannel));

    ASSERT_TRUE(send(u"UNLOAD"_s));
    EXPECT_EQ(svc->waitForExit(), 0);
    // At unload no status event comes and no journal line is added.
    EXPECT_FALSE(nextEvent(100).has_value());
    EXPECT_EQ(journal().size(), 2);
}

TEST_F(RunningService, OpenAndCloseWebWriteTheirSetting)
{
    const QString section = u"RemoteAccess\\TabInternetAccess"_s;
    const QString name = u"chkAllowWWWRemoteAccess"_s;
    // As the installation leaves it: protection on, a password stored.
    set(section, u"txtWWWUserName"_s, u"ada"_s);
    set(section, u"txtWWWPass"_s, u"Vq3-secret-8Lm"_s);
    svc = start();
    ASSERT_TRUE(waitForProcessChannel());
    ASSERT_EQ(get(section, name), u"0"_s);
    ASSERT_TRUE(send(u"OPEN_WEB"_s));
    EXPECT_TRUE(waitUntil([&] { return get(section, name) == u"1"; }));
    const quint16 port = env.waitForWebPort();
    EXPECT_NE(port, 0);
    ASSERT_TRUE(send(u"CLOSE_WEB"_s));
    EXPECT_TRUE(waitUntil([&] { return get(section, name) == u"0"; }));
    // The open event from start is still queued, because nothing read it before this.
    EXPECT_EQ(nextEvent(), kOpen);
    unloadAndExpectTheEnd(kClosed);
    // The address a person opens, said when the page came up.
    const QByteArray address = "RingvaleSvc: web page at http://localhost:" + QByteArray::number(port);
    // The progress output names the address with the port the web server used.
    EXPECT_TRUE(svc->progress().contains(address)) << svc->progress().constData();
}

// What a person running it in a terminal reads: started, the line, stopped.
TEST_F(RunningService, SaysWhatItDoesOneLineEach)
{
    svc = start();
    EXPECT_EQ(nextEvent(), kOpen);
    unloadAndExpectTheEnd(kClosed);
    EXPECT_EQ(svc->progress(),
        "RingvaleSvc: started as a process; program folder " + env.programFolder().toUtf8()
            + ", settings store " + env.registryFolder().toUtf8()
            + "/HKEY_LOCAL_MACHINE.ini\n"
              "RingvaleSvc: line opened: \"Ringvale Simulated Line\" (line device 0)\n"
              "RingvaleSvc: stopped.\n");
}

TEST_F(RunningService, LineThatCannotOpenOrIsOffSaysWhy)
{
    // One failure case: the stored cmbLineStat, the simulated failures to set and the text
    // expected in the output.
    const struct {
        const char* name;
        const char* lineStat;
        const char* failures; // RINGVALE_SIM_FAIL
        QByteArray says;
    } rows[] = {
        {"the device refuses", "0", "open",
            "RingvaleSvc: line not opened: \"Ringvale Simulated Line\" (line device 0): "},
        {"switched off", "1", "", "RingvaleSvc: line not opened: cmbLineStat is \"1\", the line is off; "},
        {"by the window", "2", "", "RingvaleSvc: the line follows the daily window 16:00:00 to 08:00:00"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        set(u"Properties\\TabLineStat"_s, u"cmbLineStat"_s, QString::fromLatin1(row.lineStat));
        // extra is kept across rows, so each row sets the variable, to an empty value when it
        // wants no failure.
        extra.insert(u"RINGVALE_SIM_FAIL"_s, QString::fromLatin1(row.failures));
        svc = start();
        ASSERT_TRUE(waitForProcessChannel());
        ASSERT_TRUE(send(u"UNLOAD"_s));
        EXPECT_EQ(svc->waitForExit(), 0);
        // The expected text may go to either output, so both are searched.
        const QByteArray all = svc->progress() + svc->userStderr();
        EXPECT_TRUE(all.contains(row.says)) << all.constData();
        // This row's status events are never read, so they are dropped before the next start.
        received.clear();
        svc.reset();
    }
}

// A link put at the running service's speech folder's name is never
// followed: no speech is written or removed where it leads, and the stop
// removes the link, not what the folder it leads to holds.
TEST_F(RunningService, ALinkAtTheSpeechFoldersNameIsNeverFollowed)
{
    svc = start();
    EXPECT_EQ(nextEvent(), kOpen);
    ASSERT_TRUE(waitForProcessChannel());
    const QString name = speechFolder();
    ASSERT_FALSE(name.isEmpty());
    const QDir runtime(AppPaths::runtimeFolder());
    QTemporaryDir elsewhere;
    const QList<std::pair<QString, QByteArray>> files{
        {u"Speech.wav"_s, "the user's own"}, {u"notes.txt"_s, "kept"}};
    for (const auto& [file, bytes] : files) {
        QFile made(elsewhere.filePath(file));
        ASSERT_TRUE(made.open(QIODevice::WriteOnly) && made.write(bytes) == bytes.size());
    }
    // Moves the real speech folder aside so the link can take its name.
    ASSERT_TRUE(QDir().rename(name, runtime.filePath(u"moved"_s)));
    ASSERT_TRUE(QFile::link(elsewhere.path(), name));

    MessageControl tts;
    ASSERT_TRUE(tts.Channel(ChannelNumber::TtsChannel));
    tts.Send(u"Say\r\nHello"_s);
    ASSERT_TRUE(tts.Flush(3000));
    EXPECT_TRUE(waitUntil(
        [&] { return journal().filter(u"was replaced; the text is not played"_s).size() == 1; }, 10000))
        << journal().join(u'\n').toStdString();
    unloadAndExpectTheEnd(kClosed);

    EXPECT_FALSE(QFileInfo(name).isSymLink() || QFileInfo::exists(name));
    // Hidden files are counted too, so any file the service left there would change the count.
    EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden).size(), files.size());
    for (const auto& [file, bytes] : files) {
        QFile kept(elsewhere.filePath(file));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << file.toStdString();
        EXPECT_EQ(kept.readAll(), bytes);
    }
}

// A link put at the speech file's name in the live speech folder is never
// written through: the next text spoken replaces it with a file of the
// service's own, and what it led to stays as it was, whether a symbolic
// or a hard link.
TEST_F(RunningService, ALinkAtTheSpeechFilesNameIsReplacedNeverWrittenThrough)
{
    svc = start();
    EXPECT_EQ(nextEvent(), kOpen);
    ASSERT_TRUE(waitForProcessChannel());
    const QString folder = speechFolder();
    ASSERT_FALSE(folder.isEmpty());
    const QString speechFile = folder + u"/Speech.wav"_s;
    // Beside the runtime folder, so that a hard link can be made.
    QTemporaryDir elsewhere(env.runtimeBase() + u"/elsewhere-XXXXXX"_s);
    ASSERT_TRUE(elsewhere.isValid());
    MessageControl tts;
    ASSERT_TRUE(tts.Channel(ChannelNumber::TtsChannel));
    const QDir played(sink.path());

    const struct {
        const char* name;
        // Both plants are captureless lambdas, which convert to this function pointer.
        bool (*plant)(const QString& target, const QString& at);
    } rows[] = {
        {"a symbolic link", [](const QString& target, const QString& at) { return QFile::link(target, at); }},
        {"a hard link",
            [](const QString& target, const QString& at) {
                // A hard link shares the target's data, so writing through it would change the
                // target's bytes.
                return ::link(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()) == 0;
            }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString target = elsewhere.filePath(QString::fromLatin1(row.name));
        const QByteArray bytes = "the user's own " + QByteArray(row.name);
        {
            QFile made(target);
            ASSERT_TRUE(made.open(QIODevice::WriteOnly) && made.write(bytes) == bytes.size());
        }
        ASSERT_TRUE(row.plant(target, speechFile));
        const qsizetype before = played.entryList(QDir::Files).size();

        tts.Send(u"Say\r\nHello"_s);
        ASSERT_TRUE(tts.Flush(3000));
        ASSERT_TRUE(waitUntil([&] { return played.entryList(QDir::Files).size() == before + 1; }, 10000))
            << journal().join(u'\n').toStdString();
        // Spoken from the service's own file, which is gone after the play.
        const QString sound = played.filePath(played.entryList(QDir::Files, QDir::Name).constLast());
        EXPECT_TRUE(sound.endsWith(u"-Speech.wav"_s)) << sound.toStdString();
        // More than 1000 bytes shows real speech rather than the planted text, which is only a few
        // bytes.
        EXPECT_GT(QFileInfo(sound).size(), 1000);
        // The speech file is removed after the play, so neither a link nor a file may stay at its
        // name.
        EXPECT_TRUE(
            waitUntil([&] { return !QFileInfo(speechFile).isSymLink() && !QFileInfo::exists(speechFile); }));

        QFile kept(target);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), bytes);
    }
    // Neither planted link may make speaking fail.
    EXPECT_TRUE(journal().filter(u"ErrSpeakIt"_s).isEmpty()) << journal().join(u'\n').toStdString();
    unloadAndExpectTheEnd(kClosed);
}

// Entries that cannot be written are said once per file, not once per entry.
TEST_F(RunningService, UnwritableJournalIsSaidOnce)
{
    const QString folder = env.programFolder() + u"/Journal"_s;
    ASSERT_TRUE(QDir(folder).removeRecursively());
    QFile blocker(folder);
    // Journal creation fails because a plain file takes the folder's path.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder belongs
    blocker.close();
    svc = start();
    EXPECT_EQ(nextEvent(), kOpen);
    ASSERT_TRUE(send(u"UNLOAD"_s));
    EXPECT_EQ(nextEvent(), kClosed);
    EXPECT_EQ(svc->waitForExit(), 0);
    // Start, line scan, line open and close each wanted a system entry.
    const QByteArray err = svc->userStderr();
    // Four entries fail, but the message appears once.
    EXPECT_EQ(err.count("cannot write the journal"), 1) << err.constData();
    EXPECT_TRUE(err.contains(QByteArray("_Sys.txt: " + QFile::encodeName(folder) + " is not a folder")))
        << err.constData();
}

TEST_F(RunningService, UnloadOrStopControlUnderSystemdStopsInOrder)
{
    // READY=1 once running, then either stop: stop-pending, the line closed
    // (the forms unloaded), stopped, exit 0.
    set(u"Properties\\TabGeneral"_s, u"ChkRunAsProc"_s, u"1"_s);
    for (const bool bySignal : {false, true}) {
        SCOPED_TRACE(bySignal ? "SIGTERM" : "UNLOAD");
        received.clear();
        // A fresh socket per round, so notifications from one round cannot reach the next.
        NotifySocket notify;
        ASSERT_TRUE(notify.isValid());
        svc = start(notify.path());
        EXPECT_EQ(notify.receive(), QByteArray("STATUS=Starting"));
        EXPECT_EQ(notify.receive(), QByteArray("READY=1\nSTATUS=Running"));
        EXPECT_EQ(nextEvent(), kOpen);
        ASSERT_TRUE(waitForProcessChannel());
        if (bySignal)
            svc->signal(SIGTERM);
        else
            ASSERT_TRUE(send(u"UNLOAD"_s));
        // Stopping is announced before the closed status event, and stopped only after it.
        EXPECT_EQ(notify.receive(), QByteArray("STOPPING=1\nSTATUS=Stopping"));
        EXPECT_EQ(nextEvent(), kClosed);
        EXPECT_EQ(notify.receive(), QByteArray("STATUS=Stopped"));
        EXPECT_EQ(svc->waitForExit(), 0);
        // receive(0) checks without waiting that nothing came after "Stopped".
        EXPECT_FALSE(notify.receive(0).has_value());
        EXPECT_EQ(svc->userStderr(), QByteArray());
        EXPECT_TRUE(svc->progress().endsWith("RingvaleSvc: stopped.\n")) << svc->progress().constData();
        svc.reset();
    }
}

} // namespace
