/*
 * A fixture that runs the line engine frmLine against simulated lines, with fakes or test-given
 * parts standing in for its controls. SetUp prepares settings and translation and subscribes three
 * listeners that gather the event, caller-ID and idle channel messages into lists. load builds the
 * engine, opens its line and waits for its first event. Helpers play an incoming call, wait until
 * the engine has handled everything queued so far, and read back journals, call records and the
 * last list.
 */
#include "tests/service/line/CallFixture.h"

#include "common/CallStore.h"
#include "common/ChannelMessages.h"
#include "common/DataPaths.h"
#include "common/FixedRecord.h"
#include "common/LastList.h"
#include "common/RecordFile.h"
#include "common/RegistryRoutines.h"
#include "platform/SimulatedTelephony.h"
#include "platform/SinkWave.h"
#include "service/core/Journal.h"
#include "service/core/ServiceTranslation.h"
#include "tests/support/JournalFiles.h"
#include "tests/support/WaitUntil.h"

#include <QDir>
#include <QTest>

#include <memory>

// Day folder that record and recordCount read from.
const QString CallFixture::kDay = QStringLiteral("\\Data\\Log\\2026\\12\\10\\");

QString idleOf(const char* callType)
{
    // Idle message for line index 0 with the given call type.
    return ChannelMessages::tapiIdle(0, QString::fromLatin1(callType));
}

void CallFixture::SetUp()
{
    env.installDefaults();
    ASSERT_TRUE(QDir(env.programFolder()).mkpath(QStringLiteral("Journal")));
    ASSERT_EQ(LoadServiceTranslation(QStringLiteral(RINGVALE_SOURCE_DIR "/data/Trans/English.txt")), 0);
    // The state flag and the stored setting are both set, so the engine and anything reading the
    // store agree.
    state.bCallerIdFromTapi = true;
    set(QStringLiteral("Properties\\TabDevices\\CallerID"), QStringLiteral("Tapi"), QStringLiteral("1"));
    // Binds an endpoint to a channel and appends each message to a list; the lists are fixture
    // members, so they outlive the connections.
    const auto listen = [](MessageControl& endpoint, qint32 number, QStringList& into) {
        endpoint.Channel(number);
        QObject::connect(
            &endpoint, &MessageControl::MessageArrived, [&into](const QString& text) { into.append(text); });
    };
    listen(m_eventListener, ChannelNumber::EventChannel, events);
    // Idle messages on the event channel are counted apart, so waitForIdles can wait for them on
    // both channels.
    QObject::connect(&m_eventListener, &MessageControl::MessageArrived, [this](const QString& text) {
        if (text.startsWith(u"Tapi_Idle\r\n"))
            ++m_idlesOnEventChannel;
    });
    listen(m_callerIdListener, ChannelNumber::CallerIdChannel, callerIds);
    listen(m_idleListener, ChannelNumber::IdleChannel, idles);
}

void CallFixture::TearDown()
{
    // The engine goes first, then the controls it uses, then the simulated lines the telephony
    // fake was built on.
    line.reset();
    controls.reset();
    lines.reset();
}

void CallFixture::set(const QString& section, const QString& name, const QString& value)
{
    ASSERT_TRUE(RegistryRoutines::forProduct(section).setString(name, value)) << name.toStdString();
}

void CallFixture::load(const SimulatedLines::Config& config)
{
    events.clear();
    lines = std::make_unique<SimulatedLines>(config);
    frmLine::Controls given;
    // tapi is kept as a raw pointer; the controls object owns it once adoptControls has run.
    given.Tapi1 = tapi = new SimulatedTelephony(lines.get());
    given.Wave1 = new SinkWave(sink.path());
    // Each optional part is the test's own if one was set, else a fake that notes its calls; a
    // default modem is also kept in modem.
    given.WavePlayer = player ? player : new SinkWave(sink.path(), 1000);
    if (makeModem)
        given.MSComm1 = makeModem(*tapi);
    else
        given.MSComm1 = modem = new ModemPort;
    given.Alert = alert ? alert : new NotedAlert(parts);
    given.Recorder = makeRecorder ? makeRecorder(*tapi, *given.Wave1) : new NotedRecorder(parts);
    given.Forwarding = forwarding ? forwarding : new NotedForwarding(parts);
    given.tts = &tts;
    // SameProcessToo lets the listeners in this process receive the engine's messages.
    given.channels = MessageControl::Delivery::SameProcessToo;
    controls = std::make_unique<QObject>();
    adoptControls(given, *controls);
    line = std::make_unique<frmLine>(given, state, journal);
    line->Form_Load();
    line->OpenLine();
    // Waits up to 3 s for the first event after opening, then clears it so that tests see only
    // their own events.
    ASSERT_TRUE(waitUntil([&] { return !events.isEmpty(); }, 3000));
    events.clear();
}

void CallFixture::settle() const
{
    // Line events reach the engine as events posted to its thread, handled in
    // the order they were posted: once this one has run, so has every line
    // event raised before it.
    const auto handled = std::make_shared<bool>(false);
    // Queued to tapi's thread behind every line event posted before it.
    QMetaObject::invokeMethod(
        tapi, [handled] { *handled = true; }, Qt::QueuedConnection);
    EXPECT_TRUE(waitUntil([&] { return *handled; }, 3000)) << "the line engine did not come round";
    // A handler's wait keeps the events after it back until it has passed.
    EXPECT_TRUE(waitUntil([&] { return !line || !line->isWaiting(); }, 3000)) << "a line wait did not end";
}

void CallFixture::incomingCall(const QString& name, const QString& number, int rings, int nthCall)
{
    ASSERT_EQ(device()->farOffer(number, name), QString());
    for (int ring = 1; ring <= rings; ++ring) {
        ASSERT_EQ(device()->farRing(), QString());
        if (ring == 1) {
            // Caller ID is sent once, after the first ring only.
            ASSERT_EQ(device()->farCallerId(name, number), QString());
        }
    }
    ASSERT_EQ(device()->farHangup(1000), QString());
    // nthCall is cumulative: the second call waits for two idles on each channel.
    ASSERT_TRUE(waitForIdles(nthCall));
    settle();
}

bool CallFixture::waitForIdles(int n)
{
    return waitUntil([&] { return idles.size() >= n && m_idlesOnEventChannel >= n; }, 3000);
}

QStringList CallFixture::sysJournal() const
{
    QStringList out;
    for (const QString& entry : journalEntries(testDaySysJournal(env.programFolder())))
        out << entry.mid(11);
    return out;
}

QStringList CallFixture::callsJournal() const
{
    QStringList out;
    for (const QString& entry :
        journalEntries(env.programFolder() + QStringLiteral("/Journal/12-10-2026_Calls.txt")))
        out << entry.mid(11);
    return out;
}

std::optional<CallRecord> CallFixture::record(qint32 number) const
{
    CallRecord read;
    // nullopt when the record cannot be read, for example past the end of the day file.
    if (!ReadCallRecord(read, kDay, number))
        return std::nullopt;
    return read;
}

qint32 CallFixture::recordCount() const
{
    // Counts the fixed-size records in the day file.
    return RecordFile(DataPaths::native(DataPaths::dayFile(kDay)), CallRecord::Size).count();
}

QStringList CallFixture::last() const
{
    // An unreadable last list reads as empty.
    return LastList::readLines(DataPaths::native(DataPaths::lastList())).value_or(QStringList());
}
