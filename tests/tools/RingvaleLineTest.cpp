/*
 * Tests the ringvale-line tool from outside, with this process acting as the program that holds
 * the simulated line. SetUp opens the line through SimulatedTelephony and turns each signal it
 * emits into a named entry in m_events. Each test then runs the tool as a child process that
 * drives the far end, and checks three things: the event list, what the tool prints, and its exit
 * code. The exit codes seen here are 0 for success, 1 for a step the line refuses, 2 for bad
 * arguments or a missing sound file, and 3 when no program has the line open. The tool depends on
 * this process answering it, so run waits with events still being handled.
 */
#include "common/WaveFile.h"
#include "platform/SimulatedTelephony.h"
#include "platform/SinkWave.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitUntil.h"
#include "tests/tools/ToolRun.h"

#include <QDir>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// This process holds the simulated line open, as RingvaleSvc does; the tool
// is a separate program that reaches it through the control socket.
class RingvaleLineTest : public ::testing::Test {
protected:
    // Order matters: the lines object must exist before the telephony that uses it, and the line
    // must be opened before it counts as served. The privileges 6 and media modes 16 given here
    // are what the status command reports later.
    void SetUp() override
    {
        m_lines = std::make_unique<SimulatedLines>(SimulatedLines::Config());
        m_tapi = std::make_unique<SimulatedTelephony>(m_lines.get());
        ASSERT_EQ(m_tapi->Initialize(), 0);
        ASSERT_EQ(m_tapi->LineOpen(6, 16), 0);
        ASSERT_TRUE(m_lines->isServing());
        // Signals that carry no useful arguments all go through this one note, which records only
        // their name.
        const auto note = [this](const QString& event) { m_events << event; };
        connect(u"InComeCall"_s, &TelephonyControl::InComeCall, note);
        connect(u"Dialing"_s, &TelephonyControl::Dialing, note);
        connect(u"Connected"_s, &TelephonyControl::Connected, note);
        connect(u"Disconnected"_s, &TelephonyControl::Disconnected, note);
        connect(u"Idle"_s, &TelephonyControl::Idle, note);
        // Ring and CallerID are connected directly so that their arguments go into the entry. For
        // example, the second ring is recorded as "Ring 2", and an empty name gives "CallerID
        // 0302" with two spaces.
        QObject::connect(
            m_tapi.get(), &TelephonyControl::Ring, [this](qint32 n) { m_events << u"Ring %1"_s.arg(n); });
        QObject::connect(
            m_tapi.get(), &TelephonyControl::CallerID, [this](const QString& name, const QString& number) {
                m_events << u"CallerID "_s + name + u' ' + number;
            });
    }

    // Wraps the signal in a lambda that takes no parameters, so whatever arguments the signal has
    // are dropped. The name is captured by value because it must outlive this call.
    template<typename Signal, typename Note>
    void connect(const QString& name, Signal signal, Note note)
    {
        QObject::connect(m_tapi.get(), signal, [note, name] { note(name); });
    }

    // Runs the tool and keeps this process's event loop (and so the line) going meanwhile.
    ToolRun run(const QStringList& args, const QString& folder = QString())
    {
        // The wait below uses waitUntil instead of waitForFinished. A blocking wait would stop
        // this process from serving the line the tool is talking to. A crash yields -1 rather than
        // a stale exit code.
        QProcess tool;
        tool.setProcessEnvironment(m_env.processEnvironment());
        // An empty folder leaves the tool in the inherited working folder. Giving a folder matters
        // for relative --audio paths.
        if (!folder.isEmpty())
            tool.setWorkingDirectory(folder);
        tool.start(TestEnvironment::binary(u"ringvale-line"_s), args);
        EXPECT_TRUE(tool.waitForStarted(testTimeout(5000)));
        EXPECT_TRUE(waitUntil([&] { return tool.state() == QProcess::NotRunning; }, 20000))
            << args.join(u' ').toStdString();
        return {tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1,
            QString::fromUtf8(tool.readAllStandardOutput()), QString::fromUtf8(tool.readAllStandardError())};
    }

    SimulatedLineDevice& line() { return *m_lines->device(0); }
    std::string events() const { return m_events.join(u", "_s).toStdString(); }

    TestEnvironment m_env;
    std::unique_ptr<SimulatedLines> m_lines;
    std::unique_ptr<SimulatedTelephony> m_tapi;
    QStringList m_events;
};

} // namespace

// Without this drop the call would stop at Disconnected and never reach Idle. With --rings 2 the
// caller ID comes between the first and second ring.
TEST_F(RingvaleLineTest, WholeCallReachesTheProgramAndIsReportedBack)
{
    // The program answers a far-end hang-up with a drop, as the line engine does.
    QObject::connect(m_tapi.get(), &TelephonyControl::Disconnected, [this] { m_tapi->LineDrop(); });
    const ToolRun call = run({u"call"_s, u"--number"_s, u"5551234"_s, u"--name"_s, u"Ann Lee"_s, u"--rings"_s,
        u"2"_s, u"--fast"_s});
    ASSERT_EQ(call.exitCode, 0) << call.err.toStdString();
    EXPECT_EQ(events(), "InComeCall, Ring 1, CallerID Ann Lee 5551234, Ring 2, Disconnected, Idle");
    const QStringList printed = call.out.split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(printed.first(), u"incoming call"_s);
    EXPECT_TRUE(printed.contains(u"caller ID: name \"Ann Lee\", number \"5551234\""_s))
        << call.out.toStdString();
    // This line reports the result of the LineDrop that the Disconnected handler above made.
    EXPECT_TRUE(printed.contains(u"the line was asked: drop -> 0"_s));
    EXPECT_EQ(printed.last(), u"the call has ended"_s);

    // Status, asked after the call, still lists the request history under the line, for example
    // "drop -> 0".
    const ToolRun status = run({u"status"_s});
    ASSERT_EQ(status.exitCode, 0);
    EXPECT_TRUE(status.out.contains(u"line 0: Ringvale Simulated Line\n"_s));
    EXPECT_TRUE(status.out.contains(u"  open: yes, privileges 6, media modes 16\n"_s));
    EXPECT_TRUE(status.out.contains(u"  call: idle\n"_s));
    EXPECT_TRUE(status.out.contains(u"    drop -> 0\n"_s)) << status.out.toStdString();
}

// Each step is its own tool run. Events are only checked at the end, once all six are in.
TEST_F(RingvaleLineTest, SingleStepsDriveTheFarEnd)
{
    // Untrusted network text passes as it is: a name holding CR LF.
    ASSERT_EQ(run({u"offer"_s, u"--number"_s, u"0301"_s, u"--name"_s, u"A\r\nB"_s}).exitCode, 0);
    ASSERT_EQ(run({u"ring"_s}).exitCode, 0);
    ASSERT_EQ(run({u"cid"_s}).exitCode, 0);
    // An empty --name is passed on as empty, not omitted, which gives the double space in the
    // expected events.
    ASSERT_EQ(run({u"cid"_s, u"--number"_s, u"0302"_s, u"--name"_s, u""_s}).exitCode, 0);
    // The answer comes from the program side, not the tool, and yields Connected.
    ASSERT_EQ(m_tapi->LineAnswer(), 0);
    ASSERT_EQ(run({u"hangup"_s}).exitCode, 0);
    // The six events are InComeCall, Ring 1, the two CallerIDs, Connected and Disconnected. Idle
    // follows only after the program's own drop.
    ASSERT_TRUE(waitUntil([&] { return m_events.size() == 6; }));
    ASSERT_EQ(m_tapi->LineDrop(), 0);
    ASSERT_TRUE(waitUntil([&] { return m_events.contains(u"Idle"_s); }));
    EXPECT_EQ(
        events(), "InComeCall, Ring 1, CallerID A\r\nB 0301, CallerID  0302, Connected, Disconnected, Idle");

    // Steps that do not fit the line's state are refused, with the reason.
    const ToolRun ring = run({u"ring"_s});
    EXPECT_EQ(ring.exitCode, 1);
    EXPECT_TRUE(ring.err.contains(u"no call is being offered"_s)) << ring.err.toStdString();
    EXPECT_EQ(run({u"hangup"_s}).exitCode, 1);
    EXPECT_EQ(run({u"answer"_s}).exitCode, 1);
    EXPECT_EQ(run({u"--line"_s, u"3"_s, u"offer"_s}).exitCode, 1);
}

TEST_F(RingvaleLineTest, FarEndOfADialledCallAnswersWithItsSound)
{
    QDir folder(m_env.programFolder());
    PcmSound sound;
    // 1600 samples at 16000 Hz is 0.1 s. At the line's 8000 Hz that becomes 800 frames, the count
    // checked after the recording.
    sound.samplesPerSec = 16000; // converted to the line's 8000 Hz
    sound.channels = 1;
    sound.samples.assign(1600, 1000);
    QString error;
    ASSERT_TRUE(WriteWaveFile(folder.filePath(u"hello.wav"_s), PcmWaveFormat(16000, 1, 16), sound, &error));

    // The program dials first; the tool then answers as the far end and plays the sound.
    ASSERT_EQ(m_tapi->LineDial(u"5550000"_s), 0);
    // A relative path is the tool's own working folder's.
    ASSERT_EQ(run({u"answer"_s, u"--audio"_s, u"hello.wav"_s}, folder.path()).exitCode, 0);
    ASSERT_TRUE(waitUntil([&] { return m_tapi->IsCallConnected(); }));
    SinkWave wave(folder.filePath(u"sink"_s));
    qint32 rate = 0;
    const QString recording = folder.filePath(u"call.wav"_s);
    ASSERT_EQ(wave.StartRecord(m_tapi->GetDeviceID(1), recording, TelephoneWaveFormat(1),
                  TelephoneWaveFormat(1), rate, true),
        0);
    // Hanging up before every far-end sample has played would cut the recording short of 800
    // frames.
    ASSERT_TRUE(waitUntil([&] { return line().farEndSamplesLeft() == 0; }, 10000));
    ASSERT_EQ(run({u"hangup"_s}).exitCode, 0);
    ASSERT_EQ(wave.StopRecord(), 0);
    const std::optional<PcmSound> heard = LoadWaveSound(recording, &error);
    ASSERT_TRUE(heard) << error.toStdString();
    EXPECT_EQ(heard->frames(), 800);
    // No Idle appears because this test does not drop the call after Disconnected.
    EXPECT_EQ(events(), "Dialing, Connected, Disconnected");

    // A sound file that cannot be found counts as bad arguments (exit 2), not as a refused step.
    const ToolRun bad = run({u"answer"_s, u"--audio"_s, u"missing.wav"_s}, folder.path());
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_TRUE(bad.err.contains(u"no sound file missing.wav"_s));
}

// A dial sent on channel 308 can reach the line a moment after a script's
// next command: `answer` waits for it instead of failing at once.
TEST_F(RingvaleLineTest, AnswerWaitsForADialStillOnItsWay)
{
    // The dial arrives 300 ms after the tool starts, so answer only succeeds if it keeps waiting.
    QTimer::singleShot(300, [this] { ASSERT_EQ(m_tapi->LineDial(u"5550000"_s), 0); });
    const ToolRun answered = run({u"answer"_s});
    EXPECT_EQ(answered.exitCode, 0) << answered.err.toStdString();
    EXPECT_TRUE(answered.out.contains(u"connected"_s)) << answered.out.toStdString();
    ASSERT_TRUE(waitUntil([&] { return m_tapi->IsCallConnected(); }));
}

TEST_F(RingvaleLineTest, FailuresAreInjectedAndCleared)
{
    // Failures are named in any order. Status lists them as "answer, drop" below.
    ASSERT_EQ(run({u"fail"_s, u"drop"_s, u"answer"_s}).exitCode, 0);
    ASSERT_EQ(run({u"offer"_s, u"--number"_s, u"1"_s}).exitCode, 0);
    // With a call offered, both the answer and the drop the program makes are refused.
    EXPECT_EQ(m_tapi->LineAnswer(), LineResult::Refused);
    EXPECT_EQ(m_tapi->LineDrop(), LineResult::Refused);
    const ToolRun status = run({u"status"_s});
    EXPECT_TRUE(status.out.contains(u"  failures: answer, drop\n"_s)) << status.out.toStdString();
    // The refused drop appears in the history together with its code.
    EXPECT_TRUE(status.out.contains(u"    drop -> %1\n"_s.arg(LineResult::Refused)));
    // "none" clears every injected failure, so the next drop succeeds.
    ASSERT_EQ(run({u"fail"_s, u"none"_s}).exitCode, 0);
    EXPECT_EQ(m_tapi->LineDrop(), 0);

    // With --times 1 each failure fires once: the first open and the first initialize fail, the
    // second ones succeed.
    ASSERT_EQ(run({u"fail"_s, u"open"_s, u"initialize"_s, u"--times"_s, u"1"_s}).exitCode, 0);
    // The line is still open from SetUp and must be closed before LineOpen can be tried again.
    ASSERT_EQ(m_tapi->LineClose(), 0);
    EXPECT_EQ(m_tapi->LineOpen(6, 16), LineResult::Refused);
    EXPECT_EQ(m_tapi->LineOpen(6, 16), 0);
    EXPECT_EQ(m_tapi->Initialize(), LineResult::InitFailed);
    EXPECT_EQ(m_tapi->Initialize(), 0);
}

TEST_F(RingvaleLineTest, BadArgumentsAndNoLineAreToldApart)
{
    // Every case here is a usage error: missing, unknown, malformed or extra arguments.
    const QList<QStringList> usage = {
        {},
        {u"dance"_s},
        {u"call"_s},
        {u"call"_s, u"--number"_s, u"1"_s, u"--rings"_s, u"many"_s},
        {u"ring"_s, u"--name"_s, u"x"_s},
        {u"fail"_s},
        {u"fail"_s, u"everything"_s},
        {u"status"_s, u"extra"_s},
        {u"offer"_s, u"--number"_s},
    };
    for (const QStringList& args : usage) {
        const ToolRun result = run(args);
        EXPECT_EQ(result.exitCode, 2) << args.join(u' ').toStdString();
        EXPECT_TRUE(result.err.startsWith(u"ringvale-line: "_s));
    }
    // Asking for help is the one call without a command that succeeds.
    EXPECT_EQ(run({u"--help"_s}).exitCode, 0);

    // Once the program has closed the line, nobody drives it.
    ASSERT_EQ(m_tapi->LineShutdown(), 0);
    EXPECT_FALSE(m_lines->isServing());
    const ToolRun none = run({u"status"_s});
    // Exit 3 tells "no line open" apart from bad arguments (2) and refused steps (1).
    EXPECT_EQ(none.exitCode, 3);
    EXPECT_TRUE(none.err.contains(u"no program has the simulated line open"_s));
}
