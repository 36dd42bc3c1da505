/*
 * Runs EspeakSpeech against the installed espeak-ng: the rate-to-words-per-minute table, the
 * markup check, the voice list compared with `espeak-ng --voices`, and jobs done apart from the
 * caller. A job is started with Synthesize, which returns an id; its end comes as a Synthesized or
 * SynthesisFailed signal carrying that id. The speak helper connects to both signals, starts one
 * job and runs the event loop until that id reports. The cancel test relies on jobs being taken in
 * order by one worker.
 */
#include "platform/EspeakSpeech.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/WaitUntil.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The finished sound of one job, waiting on the event loop.
struct Outcome {
    // Set by either signal once this job is over; then either sound or error holds its result.
    bool done = false;
    PcmSound sound;
    QString error;
};

Outcome speak(EspeakSpeech& speech, const QString& text)
{
    Outcome outcome;
    // The handlers read job by reference, so they match the id that Synthesize returns below.
    // Signals for any other id leave outcome untouched.
    quint64 job = 0;
    const auto ok
        = QObject::connect(&speech, &SpeechSynthesizer::Synthesized, [&](quint64 id, const PcmSound& s) {
              if (id == job) {
                  outcome.sound = s;
                  outcome.done = true;
              }
          });
    const auto failed
        = QObject::connect(&speech, &SpeechSynthesizer::SynthesisFailed, [&](quint64 id, const QString& e) {
              if (id == job) {
                  outcome.error = e;
                  outcome.done = true;
              }
          });
    // Started only after both handlers are connected, so the job cannot report before anything is
    // listening.
    job = speech.Synthesize(text);
    EXPECT_TRUE(waitUntil([&] { return outcome.done; }, 60000)) << text.toStdString();
    // Both lambdas capture this function's locals by reference, so they must be disconnected
    // before those locals go away.
    QObject::disconnect(ok);
    QObject::disconnect(failed);
    return outcome;
}

// The largest absolute sample, used to tell speech from silence.
int peak(const PcmSound& sound)
{
    int peak = 0;
    for (const qint16 s : sound.samples)
        peak = std::max(peak, std::abs(int(s)));
    return peak;
}

TEST(EspeakSpeech, RateMapsToWordsPerMinuteThreeTimesEitherWayWithinEspeakLimits)
{
    struct Case {
        qint32 rate;
        qint32 wordsPerMinute;
    };
    // The rows fit 175 × 3^(rate/10), rounded and held within 80 to 450. Rate 5 gives 175 × 1.732
    // ≈ 303, rate -1 gives 175 / 1.116 ≈ 157, and rate -10 would give about 58, so it is raised to
    // 80.
    const Case cases[] = {
        {-10, 80}, // 58 would be below espeak-ng's slowest
        {-7, 81},
        {-5, 101},
        {-1, 157},
        {0, 175},
        {1, 195},
        {5, 303},
        {8, 421},
        {9, 450}, // 470 would be above its fastest
        {10, 450},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EspeakWordsPerMinute(c.rate), c.wordsPerMinute) << c.rate;
}

TEST(EspeakSpeech, MarkupIsReadOnlyWhenWellFormed)
{
    struct Case {
        const char16_t* text;
        bool wellFormed;
    };
    // Markup is accepted only as a well-formed fragment. A bare "&" or "<", a tag left open or
    // closed without its start, an entity outside the plain set, or an XML declaration each make
    // the text count as plain words.
    const Case cases[] = {
        {u"Hello there", true},
        {u"", true},
        {u"Call from <emphasis>Ann</emphasis> <break time=\"1s\"/>", true},
        {u"Tom &amp; Jerry &lt;3", true},
        {u"<speak>Hello</speak>", true},
        {u"Tom & Jerry", false},
        {u"Ann <Lee", false},
        {u"1 < 2", false},
        {u"<emphasis>open", false},
        {u"closed</emphasis>", false},
        {u"&nbsp;", false}, // not an entity of plain markup
        {u"<?xml version=\"1.0\"?><speak>Hi</speak>", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsWellFormedSpeechMarkup(QString::fromUtf16(c.text)), c.wellFormed)
            << QString::fromUtf16(c.text).toStdString();
}

TEST(EspeakSpeech, ListsEspeakNgVoicesInItsOwnOrder)
{
    EspeakSpeech speech;
    ASSERT_TRUE(speech.StartError().isEmpty()) << speech.StartError().toStdString();
    const QList<SpeechVoice> voices = speech.Voices();
    ASSERT_GT(voices.size(), 10);

    // espeak-ng's own listing, one voice a line, names with "_" for blanks.
    QProcess listing;
    listing.start(QStringLiteral("espeak-ng"), {QStringLiteral("--voices")});
    // The listing must finish within testTimeout(7500) ms.
    ASSERT_TRUE(listing.waitForFinished(testTimeout(7500)));
    QStringList expected;
    const QStringList lines
        = QString::fromUtf8(listing.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // Starts at 1 to skip the header line; the name is the fourth column, index 3.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList columns = lines[i].split(u' ', Qt::SkipEmptyParts);
        ASSERT_GE(columns.size(), 5) << lines[i].toStdString();
        expected.append(columns[3]);
    }
    QStringList names;
    for (const SpeechVoice& voice : voices) {
        // No voice with an identifier under "mb/" may be offered.
        EXPECT_FALSE(voice.identifier.startsWith(u"mb/")) << voice.identifier.toStdString();
        // Blanks are turned into "_" so the names compare with the listing, which writes names
        // that way.
        names.append(QString(voice.name).replace(u' ', u'_'));
    }
    EXPECT_EQ(names, expected);
}

TEST(EspeakSpeech, SpeaksTextAsSoundAtEspeakRateAndFasterAtAHigherRate)
{
    EspeakSpeech speech;
    const QString text = QStringLiteral("Call from Ann Lee, five five five, one two three four.");
    // -10 is the slowest rate, 80 words a minute by the table above.
    ASSERT_TRUE(speech.SetRate(-10));
    const Outcome slow = speak(speech, text);
    ASSERT_TRUE(slow.error.isEmpty()) << slow.error.toStdString();
    // 22050 samples a second, in one channel.
    EXPECT_EQ(slow.sound.samplesPerSec, 22050u);
    EXPECT_EQ(slow.sound.channels, 1);
    // A peak above 3000 shows there is real sound, not near-silence.
    EXPECT_GT(peak(slow.sound), 3000);

    ASSERT_TRUE(speech.SetRate(10));
    const Outcome fast = speak(speech, text);
    ASSERT_TRUE(fast.error.isEmpty());
    // 80 against 450 words a minute; pauses do not shrink, so not fully 5.6 times.
    EXPECT_GT(slow.sound.durationMs(), 3 * fast.sound.durationMs());

    // Refused values keep what was set.
    EXPECT_FALSE(speech.SetRate(11));
    EXPECT_FALSE(speech.SetRate(-11));
    // Voices().size() is one past the last index, so it is refused like -1.
    EXPECT_FALSE(speech.SetVoice(speech.Voices().size()));
    EXPECT_FALSE(speech.SetVoice(-1));
    const Outcome still = speak(speech, text);
    // Within 50 ms of the fast run, so rate 10 is still in force after the refused calls.
    EXPECT_NEAR(double(still.sound.durationMs()), double(fast.sound.durationMs()), 50.0);
}

TEST(EspeakSpeech, ObeysWellFormedMarkupAndReadsBrokenMarkupAsText)
{
    EspeakSpeech speech;
    // A 5-second break in well-formed markup must make the sound longer than 5 s, while the same
    // words alone stay under 2 s.
    const Outcome pause = speak(speech, QStringLiteral("Hello <break time=\"5s\"/> there"));
    EXPECT_GT(pause.sound.durationMs(), 5000);
    EXPECT_LT(speak(speech, QStringLiteral("Hello there")).sound.durationMs(), 2000);
    // As markup, espeak-ng would drop everything after "<Lee".
    const Outcome broken = speak(speech, QStringLiteral("Ann <Lee and many more words after it"));
    // Read as plain text, the whole sentence is spoken, so it lasts more than three times as long
    // as "Ann" alone.
    EXPECT_GT(broken.sound.durationMs(), 3 * speak(speech, QStringLiteral("Ann")).sound.durationMs());
}

TEST(EspeakSpeech, AChosenVoiceIsUsed)
{
    EspeakSpeech speech;
    const QList<SpeechVoice> voices = speech.Voices();
    const auto find = [&](const char16_t* identifier) {
        for (qsizetype i = 0; i < voices.size(); ++i) {
            if (voices[i].identifier == QStringView(identifier))
                return i;
        }
        return qsizetype(-1);
    };
    // Looked up by identifier, since the index of a voice depends on the installed list.
    const qsizetype english = find(u"gmw/en");
    const qsizetype finnish = find(u"urj/fi");
    ASSERT_GE(english, 0);
    ASSERT_GE(finnish, 0);
    const QString text = QStringLiteral("seitsemänkymmentäseitsemän");
    ASSERT_TRUE(speech.SetVoice(english));
    const Outcome inEnglish = speak(speech, text);
    ASSERT_TRUE(speech.SetVoice(finnish));
    const Outcome inFinnish = speak(speech, text);
    // The same text must give different samples once the voice changes.
    EXPECT_NE(inEnglish.sound.samples, inFinnish.sound.samples);
}

TEST(EspeakSpeech, CancelledJobsNeverReportAndTheNextOneDoes)
{
    EspeakSpeech speech;
    QSignalSpy done(&speech, &SpeechSynthesizer::Synthesized);
    QString longText;
    for (int i = 0; i < 200; ++i)
        longText += QStringLiteral("This sentence is spoken again and again. ");
    // Long texts keep the single worker busy, so the second job is still waiting in its queue when
    // both are cancelled.
    const quint64 running = speech.Synthesize(longText);
    const quint64 queued = speech.Synthesize(longText);
    speech.Cancel(running);
    speech.Cancel(queued);
    speech.Cancel(9999); // unknown: ignored
    const quint64 next = speech.Synthesize(QStringLiteral("Hello"));
    // One worker takes jobs in order: a result of the first two would come first.
    ASSERT_TRUE(waitUntil([&] { return done.count() >= 1; }, 60000));
    // Exactly one result: neither cancelled job ever signals, and the only one that does is the
    // short job started after them.
    ASSERT_EQ(done.count(), 1);
    EXPECT_EQ(done[0][0].value<quint64>(), next);
}

TEST(EspeakSpeech, SynthesisDoesNotHoldUpTheEventLoop)
{
    EspeakSpeech speech;
    QString longText;
    for (int i = 0; i < 200; ++i)
        longText += QStringLiteral("A long text keeps the worker busy for a while. ");
    QElapsedTimer timer;
    timer.start();
    // Synthesize returns at once; the speaking happens away from the calling thread.
    const quint64 job = speech.Synthesize(longText);
    // Seconds of speech; handing it over takes no time worth the name.
    EXPECT_LT(timer.elapsed(), testTimeout(1000));
    // Cancelled, so its result is never reported.
    speech.Cancel(job);
}

} // namespace
