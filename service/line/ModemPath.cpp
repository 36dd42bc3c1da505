/*
 * Drives the modem side of a line: it opens the serial port, plays the AT scenario one command per
 * answer, and turns what the modem reports into ring and caller-ID signals. Received bytes and
 * idle ticks are deferred through the line engine's wait while it holds them, so they run after
 * that wait in arrival order. Hand-overs go two ways: takeLineFromModem closes the port and opens
 * the line device as owner, retrying through Clock wake-ups, and CommCloseTapi closes the line
 * device and reconnects the port. Steps that can throw run under RunGuarded, journaled under the
 * source names given.
 */
#include "service/line/ModemPath.h"

#include "common/ATScenario.h"
#include "common/ChannelMessages.h"
#include "common/Clock.h"
#include "platform/SerialPort.h"
#include "platform/TelephonyControl.h"
#include "service/core/HandlerGuard.h"
#include "service/core/Journal.h"
#include "service/line/LineActions.h"
#include "service/line/LineState.h"

#include <QCoreApplication>

namespace {

// How long the port, or the line device, may take to report itself closed.
constexpr qint32 kCloseBoundTenths = 30;

} // namespace

ModemPath::ModemPath(SerialPort& port, TelephonyControl& tapi, const Journal& journal, QObject* parent)
    : ModemSerialPath(parent)
    , MSComm1(port)
    , Tapi1(tapi)
    , m_journal(journal)
{
    // One tick per second: with IdleBoundTicks 13, a call ends 13 seconds after the last ring
    // report or StartIdleTimer.
    tmrIDLE.setInterval(1000);
    // While the line engine waits, neither the idle tick nor what the modem
    // says is handled: both come after the wait, in order.
    connect(&tmrIDLE, &QTimer::timeout, this, [this] {
        // hold returns false when nothing waits, and the tick is then handled at once.
        if (!lineWait().hold([this] { tmrIDLE_Timer(); }))
            tmrIDLE_Timer();
    });
    connect(&MSComm1, &SerialPort::Received, this, [this](const QByteArray& bytes) {
        if (!lineWait().hold([this, bytes] { MSComm1_OnComm(bytes); }))
            MSComm1_OnComm(bytes);
    });
    connect(&MSComm1, &SerialPort::Failed, this, [this](const SerialPortStatus& status) {
        m_journal.WriteSysJournal(status.text + m_port, status.code, QStringLiteral("MSComm1_OnComm"));
    });
}

void ModemPath::InitVals()
{
    m_caller.reset();
    bCallerIdReported = false;
    bIncomingReported = false;
    lIdleTicks = 0;
    lNumOfRing = 0;
}

bool ModemPath::PortOpen() const
{
    return MSComm1.isOpen();
}

void ModemPath::FillATCommands()
{
    // The queue is emptied first, so a scenario that cannot be read leaves it empty and
    // startScenario then journals that nothing is sent.
    colATCommands.clear();
    QString why;
    const std::optional<QStringList> lines = ATScenario::read(why);
    if (!lines) {
        m_journal.WriteSysJournal(why, 0, QStringLiteral("FillATCommands"));
        return;
    }
    colATCommands = ATScenario::commands(*lines);
}

void ModemPath::CommConnect(const QString& port, const QString&)
{
    // A retry still pending from an earlier hand-over would otherwise close the port this call
    // opens.
    cancelHandOverRetry();
    FillATCommands();
    m_port = port;
    // An already open port is not reopened; the scenario just starts again from its first command.
    if (MSComm1.isOpen())
        startScenario();
    else
        tryOpen(0);
}

// Worked case for a busy port: tries 0 to 4 each open once, one second apart, so five opens; after
// the fifth fails, 4 >= ConnectRetries ends it with one journal line.
void ModemPath::tryOpen(qint32 lConnectTries)
{
    const QString source = QStringLiteral("CommConnect");
    const SerialPortStatus opened = MSComm1.open(m_port);
    if (opened.ok()) {
        startScenario();
        return;
    }
    // Only a busy port is retried; an already open port or any other error ends the attempt after
    // one journal line.
    if (opened.code == SerialPortResult::AlreadyOpen) {
        m_journal.WriteSysJournal(
            QStringLiteral("Unable to connect to modem, port already open") + m_port, opened.code, source);
        return;
    }
    if (opened.code != SerialPortResult::Busy) {
        m_journal.WriteSysJournal(opened.text + m_port, opened.code, source);
        return;
    }
    // Each attempt to open the port has the whole budget of retries.
    m_journal.WriteSysJournal(
        QStringLiteral("Try opening the port ") + m_port + u' ' + QString::number(lConnectTries), 0, source);
    lineWait().waitThen(1000, [this, lConnectTries, opened, source] {
        if (lConnectTries >= ConnectRetries) {
            m_journal.WriteSysJournal(QStringLiteral("The device already open ") + u' ' + opened.text
                    + QStringLiteral("(Try for 4 seconds)"),
                opened.code, source);
            return;
        }
        RunGuarded(m_journal, QStringLiteral("ErrCommConnect"), [&] { tryOpen(lConnectTries + 1); });
    });
}

// Only the first command is written here; each later one goes out when the modem answers the one
// before (ProcessEvent), and the queue's head stays the unanswered command.
void ModemPath::startScenario()
{
    const QString source = QStringLiteral("CommConnect");
    if (colATCommands.isEmpty()) {
        m_journal.WriteSysJournal(
            QStringLiteral("The AT command scenario is empty; nothing is sent to ") + m_port, 0, source);
        return;
    }
    m_journal.WriteSysJournal(QStringLiteral("AT COMMAND:") + colATCommands.first(), 0, source);
    const SerialPortStatus sent = MSComm1.write(colATCommands.first().toUtf8() + '\r');
    if (!sent.ok()) {
        m_journal.WriteSysJournal(sent.text + m_port, sent.code, source);
        return;
    }
    m_journal.WriteSysJournal(QStringLiteral("Success open comm port") + m_port, 0, source);
}

void ModemPath::CommDisconnect()
{
    if (MSComm1.isOpen())
        MSComm1.close();
}

void ModemPath::MSComm1_OnComm(const QByteArray& bytes)
{
    RunGuarded(m_journal, QStringLiteral("ErrMSComm1_OnComm"), [&] {
        for (const ModemEvent& event : m_reader.read(bytes)) {
            // The line was handed over in the middle of what arrived: the
            // rest is the line device's to report.
            if (!MSComm1.isOpen())
                return;
            ProcessEvent(event);
        }
    });
}

void ModemPath::ProcessEvent(const ModemEvent& event)
{
    switch (event.kind) {
    case ModemEvent::Ok:
    case ModemEvent::Error:
        // An OK or ERROR with no command waiting is ignored.
        if (colATCommands.isEmpty())
            return;
        // ERROR advances the queue like OK, so a refused command does not stop the rest of the
        // scenario.
        colATCommands.removeFirst();
        if (colATCommands.isEmpty())
            return;
        m_journal.WriteSysJournal(QStringLiteral("AT COMMAND:") + colATCommands.first()
                + (event.kind == ModemEvent::Ok ? QStringLiteral(":OK") : QStringLiteral(":ERROR")),
            0, QStringLiteral("ProcessEvent"));
        MSComm1.write(colATCommands.first().toUtf8() + '\r');
        return;
    case ModemEvent::Ring:
        // On a call's first ring, caller lines older than the caller's bound are forgotten so an
        // earlier call's name and number are not reported.
        if (lNumOfRing == 0)
            m_caller.forgetStale(Clock::instance().elapsedMs());
        m_caller.apply(event);
        ++lNumOfRing;
        emit Ring(lNumOfRing);
        // Each RING line gets the ring rules, so two RINGs read together
        // still report the call and its caller ID.
        applyRingRules();
        return;
    case ModemEvent::Name:
    case ModemEvent::Number:
    case ModemEvent::Mesg:
        // Caller lines are stamped with the time they arrive so forgetStale can judge their age at
        // the next call's first ring.
        m_caller.apply(event, Clock::instance().elapsedMs());
        return;
    }
}

// Worked case: ring 1 starts the idle timer and emits InComeCall, ring 2 emits CallerID, ring 3
// does nothing, and ring 4 hands the line to the line device.
void ModemPath::applyRingRules()
{
    if (lNumOfRing == 1 && !bIncomingReported) {
        lIdleTicks = 0;
        tmrIDLE.start();
        emit InComeCall();
        bIncomingReported = true;
    } else if (lNumOfRing == 2 && !bCallerIdReported) {
        lIdleTicks = 0;
        bCallerIdReported = true;
        emit CallerID(m_caller.sCallerName, m_caller.sCallerNumber);
    } else if (lNumOfRing > 3) {
        takeLineFromModem();
    }
}

void ModemPath::StartIdleTimer()
{
    lIdleTicks = 0;
    tmrIDLE.start();
}

// Counted ticks rather than one long timer let rings 1 and 2 restart the bound by zeroing
// lIdleTicks.
void ModemPath::tmrIDLE_Timer()
{
    ++lIdleTicks;
    if (lIdleTicks < IdleBoundTicks)
        return;
    tmrIDLE.stop();
    emit IdleBound();
}

// Polls every 100 ms up to 30 times (3 seconds); then runs whether or not done() held, journaling
// a timeout.
void ModemPath::waitBounded(
    const std::function<bool()>& done, const QString& what, const QString& source, std::function<void()> then)
{
    lineWait().pollThen(
        100, kCloseBoundTenths, done, [this, what, source, then = std::move(then)](bool closed) {
            if (!closed)
                m_journal.WriteSysJournal(
                    what + QStringLiteral(" did not report closed within 3 seconds"), 0, source);
            then();
        });
}

void ModemPath::GetTapiFromComm(LineActions&)
{
    takeLineFromModem();
}

// Order: close the port, wait up to 3 seconds for it to report closed, pause 500 ms, then open the
// line device as owner; lTapiTries restarts at zero for each hand-over.
void ModemPath::takeLineFromModem()
{
    cancelHandOverRetry();
    lTapiTries = 0;
    const QString source = QStringLiteral("ErretTapiFromComm");
    RunGuarded(m_journal, source, [this] { CommDisconnect(); });
    // A dialled call goes on after the first open (afterWaits): it stays in
    // line.
    waitBounded([this] { return !MSComm1.isOpen(); }, QStringLiteral("The port"), source,
        [this, source] {
            lineWait().waitThen(HandOverPauseMs,
                [this, source] { RunGuarded(m_journal, source, [this] { openLineAsOwner(); }); });
        });
}

// Worked budget: opens with lTapiTries 0 to 9 that fail each schedule a retry, so up to 11 opens;
// the eleventh failure schedules nothing more.
void ModemPath::openLineAsOwner()
{
    const QString opened = QStringLiteral("GetTapiFromComm:Tapi1.LineOpen");
    const qint32 result = Tapi1.LineOpen(LinePrivilege::Owner, 8);
    if (result != LineResult::Ok && lTapiTries < TapiRetries) {
        m_journal.WriteSysJournal(Tapi1.ErrorText(result), result, opened);
        ++lTapiTries;
        scheduleHandOverRetry();
        return;
    }
    if (result != LineResult::Ok)
        m_journal.WriteSysJournal(Tapi1.ErrorText(result), result, opened);
    m_journal.WriteSysJournal(Tapi1.ErrorText(result), result, opened);
}

void ModemPath::scheduleHandOverRetry()
{
    // Each retry, like the first try, closes the port and lets half a second
    // pass; meanwhile the line's events run.
    auto* waiter = new QObject(this);
    // The pointer marks the one current retry; a wake-up arriving for any other waiter is ignored.
    m_handOverRetry = waiter;
    Clock& clock = Clock::instance();
    const qint64 deadline = clock.elapsedMs() + HandOverPauseMs;
    connect(&clock, &Clock::wakeUp, waiter, [this, waiter, deadline] {
        Clock& now = Clock::instance();
        // Clock may wake early or for another request, so the deadline is checked again.
        if (m_handOverRetry != waiter || now.elapsedMs() < deadline)
            return;
        // Cleared before the retry runs, so openLineAsOwner can schedule a fresh one.
        cancelHandOverRetry();
        RunGuarded(m_journal, QStringLiteral("ErretTapiFromComm"), [this] {
            // The port is closed again before each retry, as takeLineFromModem does before the
            // first.
            if (MSComm1.isOpen())
                MSComm1.close();
            openLineAsOwner();
        });
    });
    clock.requestWakeUp(deadline, waiter);
}

void ModemPath::cancelHandOverRetry()
{
    if (QObject* waiter = m_handOverRetry.data()) {
        m_handOverRetry.clear();
        Clock::instance().cancelWakeUps(waiter);
        // deleteLater, not delete, because this also runs from inside the waiter's own connected
        // slot.
        waiter->deleteLater();
    }
}

void ModemPath::CommCloseTapi(LineActions& line)
{
    const QString source = QStringLiteral("ErrCommCloseTapi");
    // The line goes back to the modem: a hand-over still retrying ends.
    cancelHandOverRetry();
    // Events already queued are delivered before the line device is closed.
    QCoreApplication::processEvents();
    Tapi1.LineClose();
    Tapi1.LineShutdown();
    waitBounded([this] { return !Tapi1.IsLineOpen(); }, QStringLiteral("The line device"), source,
        [this, &line, source] {
            // The line reference is kept across the waits, so the line must outlive them; after
            // 1500 ms the call state is reset and the port reconnected with the line's saved port.
            lineWait().waitThen(PortTakeOverMs, [this, &line, source] {
                RunGuarded(m_journal, source, [this, &line] {
                    InitVals();
                    CommConnect(line.state().lCommPort, line.state().sATCommands);
                });
            });
        });
}

#include "moc_ModemPath.cpp"
