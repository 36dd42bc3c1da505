/*
 * Speech synthesis through espeak-ng, whose engine is one per process: a single Engine state,
 * started on first use and guarded by engineMutex, plus a global Capture through which the sample
 * callback appends into the running request's buffer. Synthesize copies the text, voice and rate
 * into a Request and queues it to a worker object on the speech thread; the worker runs synthesize
 * under the mutex and queues the result back to finish on this object's thread. Each job has a
 * shared cancel flag held in m_pending until it finishes or is cancelled; the flag stops the
 * callback early, and finish drops results of jobs no longer pending.
 */
#include "platform/EspeakSpeech.h"

#include <QLoggingCategory>
#include <QSet>
#include <QXmlStreamReader>

#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cmath>
#include <mutex>

Q_LOGGING_CATEGORY(lcSpeech, "ringvale.speech", QtWarningMsg)

namespace {

constexpr qint32 kNormalWordsPerMinute = espeakRATE_NORMAL;
// The cap on one result in whole seconds; times the engine's sample rate it bounds the number of
// samples.
constexpr qint64 kMaxSeconds = SpeechSynthesizer::MaxSpeechMs / 1000;

// The one engine of the process. Everything below runs under engineMutex.
struct Engine {
    bool started = false;
    QString error;
    int sampleRate = 0;
    QList<SpeechVoice> voices;
    QByteArray appliedVoice; // the identifier in force; empty: none set yet
};

// Where the running synthesis puts its samples.
struct Capture {
    std::vector<qint16>* samples = nullptr;
    const std::atomic_bool* cancelled = nullptr;
    qsizetype limit = 0;
};

std::mutex engineMutex;
// Set only for the span of one espeak_ng_Synthesize call under engineMutex; with synchronous
// output the callback runs inside that call.
Capture* currentCapture = nullptr;

QString statusText(espeak_ng_STATUS status)
{
    char buffer[256] = {};
    espeak_ng_GetStatusCodeMessage(status, buffer, sizeof buffer);
    return QString::fromUtf8(buffer);
}

// Returning 1 asks espeak-ng to stop, 0 to go on. Samples past the limit are dropped: with room
// 100 and count 300, 100 are kept and the synthesis is stopped.
int onSamples(short* wav, int count, espeak_EVENT*)
{
    Capture* capture = currentCapture;
    if (!capture)
        return 1;
    if (capture->cancelled->load())
        return 1;
    if (wav && count > 0) {
        const qsizetype room = capture->limit - qsizetype(capture->samples->size());
        const qsizetype take = std::min<qsizetype>(count, std::max<qsizetype>(room, 0));
        capture->samples->insert(capture->samples->end(), wav, wav + take);
        if (take < count)
            return 1;
    }
    return 0;
}

// The voices espeak-ng lists (it leaves out variants and mbrola voices),
// without any that need a program not here; names made unique, since the
// settings keep voices by name and a repeated name would shift every position.
QList<SpeechVoice> listVoices()
{
    QList<SpeechVoice> voices;
    QSet<QString> names;
    const espeak_VOICE** list = espeak_ListVoices(nullptr);
    for (qsizetype i = 0; list && list[i]; ++i) {
        const QString identifier = QString::fromUtf8(list[i]->identifier);
        // Identifiers under mb/ are mbrola voices, which need an outside program.
        if (identifier.startsWith(u"mb/"))
            continue;
        QString name = QString::fromUtf8(list[i]->name);
        // The settings store compares names without regard to case.
        if (names.contains(name.toLower()))
            name += u" (" + identifier + u')';
        names.insert(name.toLower());
        voices.append({name, identifier});
    }
    return voices;
}

Engine& engine()
{
    static Engine state;
    // Starting is tried once: after a failure the error text stays, started stays false, and every
    // later call returns at once.
    if (!state.started && state.error.isEmpty()) {
        // Synchronous output hands samples to the callback instead of a sound device; DONT_EXIT
        // keeps espeak-ng from ending the process when it cannot start.
        const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
        if (rate <= 0) {
            state.error = QStringLiteral("espeak-ng could not start (its data not found)");
            return state;
        }
        espeak_SetSynthCallback(onSamples);
        state.started = true;
        state.sampleRate = rate;
        state.voices = listVoices();
    }
    return state;
}

struct Request {
    QByteArray text;
    bool markup = false;
    QByteArray voice; // empty: espeak-ng's default
    qint32 wordsPerMinute = kNormalWordsPerMinute;
    std::shared_ptr<std::atomic_bool> cancelled;
};

// On the worker: the whole text into samples, or an error.
PcmSound synthesize(const Request& request, QString* error)
{
    std::lock_guard lock(engineMutex);
    Engine& state = engine();
    PcmSound sound;
    if (!state.started) {
        *error = state.error;
        return sound;
    }
    const QByteArray voice = request.voice.isEmpty() ? QByteArrayLiteral("en") : request.voice;
    // The engine keeps its voice between calls, so it is set only when the request asks for
    // another.
    if (voice != state.appliedVoice) {
        const espeak_ng_STATUS status = espeak_ng_SetVoiceByName(voice.constData());
        if (status != ENS_OK) {
            *error = QStringLiteral("voice %1: %2").arg(QString::fromUtf8(voice), statusText(status));
            // After a failed set the engine's voice is unknown, so the next request sets its voice
            // again.
            state.appliedVoice.clear();
            return sound;
        }
        state.appliedVoice = voice;
    }
    espeak_ng_SetParameter(espeakRATE, request.wordsPerMinute, 0);

    sound.samplesPerSec = quint32(state.sampleRate);
    sound.channels = 1;
    // The limit in samples: at 22050 samples a second and a 60 s cap, 1323000.
    Capture capture{&sound.samples, request.cancelled.get(), qsizetype(state.sampleRate * kMaxSeconds)};
    currentCapture = &capture;
    const unsigned flags = espeakCHARS_UTF8 | (request.markup ? espeakSSML : 0);
    // The length includes the terminating zero byte; SSML parsing is on only when the text parsed
    // as markup.
    const espeak_ng_STATUS status = espeak_ng_Synthesize(request.text.constData(),
        size_t(request.text.size()) + 1, 0, POS_CHARACTER, 0, flags, nullptr, nullptr);
    currentCapture = nullptr;
    // A stop from the callback, for a cancel or the length cap, is no error: the sound made so far
    // is returned.
    if (status != ENS_OK && status != ENS_SPEECH_STOPPED && !request.cancelled->load())
        *error = statusText(status);
    return sound;
}

} // namespace

qint32 EspeakWordsPerMinute(qint32 rate)
{
    // Every 10 steps of rate triple the speed: rate 0 gives espeakRATE_NORMAL, 10 three times it,
    // -10 a third, then clamped to espeak-ng's range.
    const double wordsPerMinute = kNormalWordsPerMinute * std::pow(3.0, rate / 10.0);
    return std::clamp(
        qint32(std::lround(wordsPerMinute)), qint32(espeakRATE_MINIMUM), qint32(espeakRATE_MAXIMUM));
}

bool IsWellFormedSpeechMarkup(const QString& text)
{
    // Wrapped in a speak element, plain text without tags parses too and is sent with SSML on;
    // text such as "a < b" fails and goes as plain text.
    QXmlStreamReader reader(u"<speak>" + text + u"</speak>");
    while (!reader.atEnd())
        reader.readNext();
    return !reader.hasError();
}

EspeakSpeech::EspeakSpeech(QObject* parent)
    : SpeechSynthesizer(parent)
{
    {
        // The engine starts here, under the lock, if it has not yet; its voices and error are
        // copied.
        std::lock_guard lock(engineMutex);
        const Engine& state = engine();
        m_voices = state.voices;
        m_startError = state.error;
    }
    if (!m_startError.isEmpty())
        qCWarning(lcSpeech) << m_startError;
    m_thread.setObjectName(QStringLiteral("speech"));
    // Made without a parent so it can move to the thread; it is deleted only after the thread has
    // stopped.
    m_worker = new QObject;
    m_worker->moveToThread(&m_thread);
    m_thread.start();
}

EspeakSpeech::~EspeakSpeech()
{
    // Flags every pending job, so a running synthesis stops at its next callback before wait joins
    // the thread.
    for (const auto& cancelled : std::as_const(m_pending))
        cancelled->store(true);
    m_pending.clear();
    m_thread.quit();
    m_thread.wait();
    delete m_worker;
}

bool EspeakSpeech::SetVoice(qsizetype index)
{
    if (index < 0 || index >= m_voices.size())
        return false;
    m_voice = index;
    return true;
}

bool EspeakSpeech::SetRate(qint32 rate)
{
    // Kept within -10..10, the range EspeakWordsPerMinute maps.
    if (rate < -10 || rate > 10)
        return false;
    m_rate = rate;
    return true;
}

quint64 EspeakSpeech::Synthesize(const QString& text)
{
    const quint64 job = m_nextJob++;
    auto cancelled = std::make_shared<std::atomic_bool>(false);
    m_pending.insert(job, cancelled);
    Request request;
    request.text = text.toUtf8();
    request.markup = IsWellFormedSpeechMarkup(text);
    // A negative m_voice leaves voice empty, which synthesize turns into "en".
    if (m_voice >= 0)
        request.voice = m_voices[m_voice].identifier.toUtf8();
    request.wordsPerMinute = EspeakWordsPerMinute(m_rate);
    request.cancelled = cancelled;
    QMetaObject::invokeMethod(
        m_worker,
        [this, job, request] {
            // A job cancelled while queued never reaches the engine.
            if (request.cancelled->load())
                return;
            QString error;
            PcmSound sound = synthesize(request, &error);
            // Queued back to this object's thread, the only one that touches m_pending.
            QMetaObject::invokeMethod(
                this, [this, job, sound = std::move(sound), error] { finish(job, sound, error); },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    return job;
}

void EspeakSpeech::Cancel(quint64 job)
{
    const auto it = m_pending.constFind(job);
    if (it == m_pending.cend())
        return;
    it.value()->store(true);
    m_pending.erase(it);
}

void EspeakSpeech::finish(quint64 job, const PcmSound& sound, const QString& error)
{
    // A job no longer pending was cancelled, so its late result is dropped without a signal.
    if (!m_pending.remove(job))
        return;
    if (error.isEmpty())
        emit Synthesized(job, sound);
    else
        emit SynthesisFailed(job, error);
}

// Its own moc code: a program that links the platform library without this
// back-end then does not load its outside library.
#include "moc_EspeakSpeech.cpp"
