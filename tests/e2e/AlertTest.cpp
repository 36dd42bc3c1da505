/*
 * End-to-end tests of the incoming-call alerts. The fixture installs Ring.wav in the program's
 * Sound folder and sets the events settings to play it and speak a caller-name text. It also makes
 * the audio sink finish sounds ten times sooner. Tests drive a simulated call through the line
 * tool or send commands on channel 306 through the channel tool, then judge by the files the sink
 * leaves, named in order of play. The last test runs the data installer and compares the shipped
 * files with the installed ones.
 */
#include "common/RegistryRoutines.h"
#include "common/WaveFile.h"
#include "platform/EspeakSpeech.h"
#include "tests/e2e/LiveLine.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QProcess>

using namespace Qt::StringLiterals;

namespace {

class Alert : public LiveLine {
protected:
    void SetUp() override
    {
        LiveLine::SetUp();
        // QFile::copy does not create folders, so Sound must exist before the copy below.
        ASSERT_TRUE(QDir(env.programFolder()).mkpath(u"Sound"_s));
        ASSERT_TRUE(QFile::copy(QStringLiteral(RINGVALE_SOURCE_DIR "/data/Sound/Ring.wav"),
            env.programFolder() + u"/Sound/Ring.wav"_s));
        // Ring.wav lasts 2.4 s; the sink lets it end ten times sooner.
        extra.insert(u"RINGVALE_AUDIO_SINK_SPEED"_s, u"10"_s);
        const QString events = u"Events\\TabInCommingCall"_s;
        set(events, u"chkPlayInCall"_s, u"1"_s);
        set(events, u"CmbPlayWhenCall"_s, u"Ring.wav"_s);
        set(events, u"chkSayInCommingCall"_s, u"1"_s);
        set(events, u"IC_txtTTS"_s, u"Call from <CALLER_NAME>"_s);
        set(events, u"chkWhenCallerID"_s, u"1"_s);
    }

    // Sorted by name, the sink's numbered files come out in the order they were played.
    QStringList played() const { return QDir(sink.path()).entryList(QDir::Files, QDir::Name); }
    QByteArray bytes(const QString& path) const
    {
        QFile file(path);
        // An unreadable file gives empty bytes, so a comparison against it fails instead of
        // stopping the test.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void call()
    {
        // A non-zero exit or a false waitForIdles is a fatal failure here, which is why callers
        // wrap call in ASSERT_NO_FATAL_FAILURE.
        const ToolRun run = line({u"call"_s, u"--number"_s, u"5551234"_s, u"--name"_s, u"Ann Lee"_s,
            u"--rings"_s, u"2"_s, u"--fast"_s});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        ASSERT_TRUE(waitForIdles());
    }
    ToolRun chan(const QStringList& args)
    {
        QProcess tool;
        tool.setProcessEnvironment(env.processEnvironment());
        tool.start(TestEnvironment::binary(u"ringvale-chan"_s), args);
        ToolRun run;
        // On a timeout the exit code and error output are not read from the process.
        if (tool.waitForFinished(testTimeout(10000))) {
            run.exitCode = tool.exitCode();
            run.err = QString::fromUtf8(tool.readAllStandardError());
        }
        return run;
    }
};

TEST_F(Alert, AtTheCallerIdTheSoundPlaysAndThenTheTextIsSpoken)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(call());
    // Waits for both files before comparing names, since the speech follows the sound and arrives
    // later.
    ASSERT_TRUE(waitUntil([&] { return played().size() >= 2; }, 15000)) << played().join(u' ').toStdString();
    EXPECT_EQ(played(), (QStringList{u"000001-Ring.wav"_s, u"000002-Speech.wav"_s}));
    EXPECT_EQ(bytes(sink.filePath(u"000001-Ring.wav"_s)),
        bytes(QStringLiteral(RINGVALE_SOURCE_DIR "/data/Sound/Ring.wav")));

    // What was said is "Call from Ann Lee" in espeak-ng's own voice.
    QString error;
    const auto spoken = LoadWaveSound(sink.filePath(u"000002-Speech.wav"_s), &error);
    ASSERT_TRUE(spoken.has_value()) << error.toStdString();
    EXPECT_EQ(spoken->samplesPerSec, 22050u);
    EXPECT_EQ(spoken->channels, 1);
    // Speaks the expected text with a local espeak-ng engine and requires sample-for-sample
    // equality, which shows the caller's name replaced the placeholder.
    EspeakSpeech here;
    std::optional<PcmSound> expected;
    QObject::connect(
        &here, &SpeechSynthesizer::Synthesized, [&](quint64, const PcmSound& s) { expected = s; });
    here.Synthesize(u"Call from Ann Lee"_s);
    ASSERT_TRUE(waitUntil([&] { return expected.has_value(); }, 15000));
    EXPECT_EQ(spoken->samples, expected->samples);
}

TEST_F(Alert, AlertsForTheDesktopOnlyStaySilentWhileItDoesNotRun)
{
    set(u"Properties\\TabGeneral"_s, u"chkDoEventsWhenGUI"_s, u"1"_s);
    set(QString(), u"bRun"_s, u"0"_s);
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(call());
    // The sound would have started inside the caller-ID handler, before the end.
    EXPECT_TRUE(played().isEmpty()) << played().join(u' ').toStdString();

    set(QString(), u"bRun"_s, u"1"_s);
    ASSERT_NO_FATAL_FAILURE(call());
    ASSERT_TRUE(waitUntil([&] { return played().size() >= 2; }, 15000)) << played().join(u' ').toStdString();
}

TEST_F(Alert, MakeWaveOnTheSpeechChannelLeavesAWaveFileInTheSoundFolder)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // The \\r\\n in the literal reach the tool as backslash sequences in the argument, not as line
    // breaks.
    const ToolRun sent = chan({u"send"_s, u"306"_s, u"MakeWave\\r\\nHello there\\r\\nhello.wav"_s});
    ASSERT_EQ(sent.exitCode, 0) << sent.err.toStdString();
    const QString path = env.programFolder() + u"/Sound/hello.wav"_s;
    // Requiring more than 1000 bytes waits past an empty or half-written file before it is read.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(path) && QFileInfo(path).size() > 1000; }, 15000));
    QString error;
    const auto wave = ReadWaveFile(path, &error);
    ASSERT_TRUE(wave.has_value()) << error.toStdString();
    // The wave file is 8 kHz mono 16-bit, unlike the 22,050 Hz speech the sink receives.
    EXPECT_EQ(wave->format.nSamplesPerSec, 8000u);
    EXPECT_EQ(wave->format.nChannels, 1);
    EXPECT_EQ(wave->format.wBitsPerSample, 16);
    // Making a wave file plays nothing through the sink.
    EXPECT_TRUE(played().isEmpty());

    // "Say" is heard on the sound card: here, in the sink.
    ASSERT_EQ(chan({u"send"_s, u"306"_s, u"Say\\r\\nHello"_s}).exitCode, 0);
    // Nothing was played before, so "Say" gives the sink's first file.
    ASSERT_TRUE(waitUntil([&] { return played() == QStringList{u"000001-Speech.wav"_s}; }, 15000));
}

TEST(Installation, ShipsTheBeepAndTheRingSound)
{
    TestEnvironment env;
    QProcess install;
    install.setProcessEnvironment(env.processEnvironment());
    // Runs the install-data script with the program folder and the registry tool as its arguments.
    install.start(u"bash"_s,
        {QStringLiteral(RINGVALE_SOURCE_DIR "/scripts/install-data"), env.programFolder(),
            TestEnvironment::binary(u"ringvale-reg"_s)});
    ASSERT_TRUE(install.waitForFinished(testTimeout(20000)));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();
    // Each shipped file must arrive byte for byte under the same path relative to the program
    // folder.
    for (const char* file : {"Beep.wav", "Sound/Ring.wav"}) {
        QFile shipped(QStringLiteral(RINGVALE_SOURCE_DIR "/data/") + QLatin1String(file));
        QFile installed(env.programFolder() + u'/' + QLatin1String(file));
        ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
        ASSERT_TRUE(installed.open(QIODevice::ReadOnly)) << file;
        EXPECT_EQ(installed.readAll(), shipped.readAll()) << file;
    }
    // The installation keeps the alerts off until the user turns them on.
    const RegistryRoutines events = RegistryRoutines::forProduct(u"Events\\TabInCommingCall"_s);
    // EXPECT_NE accepts either a missing value or any value other than "1".
    EXPECT_NE(events.getString(u"chkPlayInCall"_s), u"1"_s);
    EXPECT_NE(events.getString(u"chkSayInCommingCall"_s), u"1"_s);
}

} // namespace
