/*
 * Implements TelephonyControl over SimulatedLines: each call acts on the device at CurrentLine()
 * and returns a LineResult code, and Initialize must succeed before any line can be used.
 * m_privileges holds the lines this control has open and with what privileges. m_closes counts
 * each line's closes so that events queued before a close are dropped. Each line operation checks
 * its state, consumes any injected failure, records the request with its result on the device, and
 * changes the device only on success. Device events reach the signals through post and raise,
 * queued on the event loop.
 */
#include "platform/SimulatedTelephony.h"

namespace {

QString result(qint32 code)
{
    return QStringLiteral(" -> ") + QString::number(code);
}

} // namespace

// Lines may be null; Initialize then fails, so no line can be opened.
SimulatedTelephony::SimulatedTelephony(SimulatedLines* lines, QObject* parent)
    : TelephonyControl(parent)
    , m_lines(lines)
{
    for (int i = 0; lines && i < lines->count(); ++i) {
        SimulatedLineDevice* device = lines->device(i);
        connect(device, &SimulatedLineDevice::lineEvent, this,
            [this, device](const SimulatedLineEvent& event) { post(device, event); });
    }
}

// A line still open when this control goes is detached, so it no longer counts as open.
SimulatedTelephony::~SimulatedTelephony()
{
    for (auto it = m_privileges.cbegin(); it != m_privileges.cend(); ++it)
        if (SimulatedLineDevice* device = m_lines ? m_lines->device(it.key()) : nullptr)
            device->detach(this);
}

// Every attempt is counted when there are lines. An injected initialize failure, or no lines at
// all, fails it and leaves the control uninitialized, so DeviceCount is 0 even after an earlier
// success.
qint32 SimulatedTelephony::Initialize()
{
    if (m_lines)
        m_lines->noteInitialize();
    if (!m_lines || m_lines->failures().consume(QStringLiteral("initialize"))) {
        m_initialized = false;
        return LineResult::InitFailed;
    }
    m_initialized = true;
    return LineResult::Ok;
}

// Codes without their own text come back as an unknown telephony error with the number.
QString SimulatedTelephony::ErrorText(qint32 code) const
{
    switch (code) {
    case LineResult::Ok:
        return QStringLiteral("Success");
    case LineResult::NotInitialized:
        return QStringLiteral("Telephony has not been initialized");
    case LineResult::BadDevice:
        return QStringLiteral("No line device has this index");
    case LineResult::NotOpen:
        return QStringLiteral("The line is not open");
    case LineResult::BadPrivileges:
        return QStringLiteral("The privileges or media modes are not valid");
    case LineResult::NotOwner:
        return QStringLiteral("The line is not open as its owner");
    case LineResult::NoCall:
        return QStringLiteral("There is no call on the line");
    case LineResult::CallInProgress:
        return QStringLiteral("A call is already in progress on the line");
    case LineResult::NotOffered:
        return QStringLiteral("No call is being offered on the line");
    case LineResult::BadNumber:
        return QStringLiteral("The number cannot be dialled");
    case LineResult::Refused:
        return QStringLiteral("The line refused the request");
    case LineResult::InitFailed:
        return QStringLiteral("Telephony could not be initialized");
    default:
        return QStringLiteral("Unknown telephony error %1").arg(code);
    }
}

qint32 SimulatedTelephony::DeviceCount() const
{
    return (m_initialized && m_lines) ? m_lines->count() : 0;
}

SimulatedLineDevice* SimulatedTelephony::current() const
{
    if (!m_initialized || !m_lines)
        return nullptr;
    return m_lines->device(CurrentLine());
}

// caps is reset first, so it is empty on every failure.
qint32 SimulatedTelephony::GetDeviceCaps(DeviceCaps& caps) const
{
    caps = DeviceCaps();
    if (!m_initialized)
        return LineResult::NotInitialized;
    const SimulatedLineDevice* device = current();
    if (!device)
        return LineResult::BadDevice;
    caps = device->caps();
    return LineResult::Ok;
}

bool SimulatedTelephony::IsLineOpen() const
{
    return current() && m_privileges.contains(CurrentLine());
}

// Accepts privileges None, Monitor, Owner, or Monitor with Owner, and any positive media modes.
// Bad arguments are judged before an injected failure is consumed, so a bad call does not use one
// up; every attempt is recorded with its code.
qint32 SimulatedTelephony::LineOpen(qint32 privileges, qint32 mediaModes)
{
    if (!m_initialized)
        return LineResult::NotInitialized;
    SimulatedLineDevice* device = current();
    if (!device)
        return LineResult::BadDevice;
    qint32 code = LineResult::Ok;
    const bool validPrivileges = privileges == LinePrivilege::None || privileges == LinePrivilege::Monitor
        || privileges == LinePrivilege::Owner
        || privileges == (LinePrivilege::Monitor | LinePrivilege::Owner);
    if (!validPrivileges || mediaModes <= 0)
        code = LineResult::BadPrivileges;
    else if (device->failures().consume(QStringLiteral("open")))
        code = LineResult::Refused;
    device->noteAction(QStringLiteral("open %1 %2").arg(privileges).arg(mediaModes) + result(code));
    if (code != LineResult::Ok)
        return code;
    // Opening a line this control already has open replaces its privileges.
    m_privileges.insert(device->index(), privileges);
    device->attach(this, privileges, mediaModes);
    // A call already ringing when the line is opened (the modem handing the
    // line over) is reported as offered now.
    if (device->callState() == SimulatedLineDevice::CallState::Offering)
        post(device, {SimulatedLineEvent::InComeCall, 0, {}, {}});
    return LineResult::Ok;
}

// An injected close failure leaves the line open. Counting the close makes any event queued for
// this line before now stale, even if the line is reopened before it runs.
qint32 SimulatedTelephony::closeLine(SimulatedLineDevice* device)
{
    if (device->failures().consume(QStringLiteral("close")))
        return LineResult::Refused;
    m_privileges.remove(device->index());
    ++m_closes[device->index()];
    device->detach(this);
    return LineResult::Ok;
}

qint32 SimulatedTelephony::LineClose()
{
    SimulatedLineDevice* device = current();
    if (!device)
        return m_initialized ? LineResult::BadDevice : LineResult::NotInitialized;
    const qint32 code = m_privileges.contains(device->index()) ? closeLine(device) : LineResult::NotOpen;
    device->noteAction(QStringLiteral("close") + result(code));
    return code;
}

// Closes every line this control has open, recording each, and returns the code of the last close
// that failed, or Ok. Initialization is not checked.
qint32 SimulatedTelephony::LineShutdown()
{
    qint32 code = LineResult::Ok;
    const QList<int> open = m_privileges.keys();
    for (int index : open) {
        SimulatedLineDevice* device = m_lines ? m_lines->device(index) : nullptr;
        if (!device)
            continue;
        const qint32 closed = closeLine(device);
        device->noteAction(QStringLiteral("shutdown") + result(closed));
        if (closed != LineResult::Ok)
            code = closed;
    }
    return code;
}

// Only the serial port and wave-in classes give an ID; any other class, or no current device,
// gives an empty string.
QString SimulatedTelephony::GetDeviceID(qint32 deviceClass) const
{
    const SimulatedLineDevice* device = current();
    if (!device)
        return {};
    if (deviceClass == LineDeviceClass::SerialPort)
        return device->serialPort();
    if (deviceClass == LineDeviceClass::WaveIn)
        return device->waveInDevice();
    return {};
}

// Fills device whenever there is a current one, even when the answer is NotOpen or NotOwner, so
// the caller can record the refused request on the line; device stays null only without a current
// device.
qint32 SimulatedTelephony::openLine(SimulatedLineDevice** device, bool asOwner) const
{
    *device = current();
    if (!*device)
        return m_initialized ? LineResult::BadDevice : LineResult::NotInitialized;
    const auto it = m_privileges.constFind((*device)->index());
    if (it == m_privileges.constEnd())
        return LineResult::NotOpen;
    if (asOwner && !(it.value() & LinePrivilege::Owner))
        return LineResult::NotOwner;
    return LineResult::Ok;
}

qint32 SimulatedTelephony::LineDial(const QString& number)
{
    // The caller owns the call it makes, whatever it watches the line for.
    SimulatedLineDevice* device = nullptr;
    qint32 code = openLine(&device, false);
    if (!device)
        return code;
    // Checks run in order and the first failing one decides, so an injected dial failure is
    // consumed only by a request that would otherwise succeed.
    if (code == LineResult::Ok && !IsDialable(number))
        code = LineResult::BadNumber;
    else if (code == LineResult::Ok && device->hasCall())
        code = LineResult::CallInProgress;
    else if (code == LineResult::Ok && device->failures().consume(QStringLiteral("dial")))
        code = LineResult::Refused;
    device->noteAction(QStringLiteral("dial ") + SimulatedLineQuoted(number) + result(code));
    if (code == LineResult::Ok)
        device->dial(number);
    return code;
}

qint32 SimulatedTelephony::LineAnswer()
{
    SimulatedLineDevice* device = nullptr;
    // Answering needs Owner privilege, as does dropping.
    qint32 code = openLine(&device, true);
    if (!device)
        return code;
    if (code == LineResult::Ok && device->callState() != SimulatedLineDevice::CallState::Offering)
        code = LineResult::NotOffered;
    else if (code == LineResult::Ok && device->failures().consume(QStringLiteral("answer")))
        code = LineResult::Refused;
    device->noteAction(QStringLiteral("answer") + result(code));
    if (code == LineResult::Ok)
        device->answer();
    return code;
}

qint32 SimulatedTelephony::LineDrop()
{
    SimulatedLineDevice* device = nullptr;
    qint32 code = openLine(&device, true);
    if (!device)
        return code;
    if (code == LineResult::Ok && !device->hasCall())
        code = LineResult::NoCall;
    else if (code == LineResult::Ok && device->failures().consume(QStringLiteral("drop")))
        code = LineResult::Refused;
    device->noteAction(QStringLiteral("drop") + result(code));
    if (code == LineResult::Ok)
        device->drop();
    return code;
}

// Reports connected only for a line this control has open.
bool SimulatedTelephony::IsCallConnected() const
{
    const SimulatedLineDevice* device = current();
    return device && m_privileges.contains(device->index())
        && device->callState() == SimulatedLineDevice::CallState::Connected;
}

// Only lines this control has open with Monitor or Owner privilege hear events; a line opened with
// None hears none.
void SimulatedTelephony::post(SimulatedLineDevice* device, const SimulatedLineEvent& event)
{
    const auto it = m_privileges.constFind(device->index());
    if (it == m_privileges.constEnd() || !(it.value() & (LinePrivilege::Monitor | LinePrivilege::Owner)))
        return;
    // Never inside the member call that caused it: the handler runs from the
    // event loop, and not at all once this control has closed the line.
    const int index = device->index();
    // The close count captured now is compared when the queued call runs, so an event raised
    // before the line was closed, and perhaps opened again, never reaches the signals.
    const quint64 closes = m_closes.value(index);
    QMetaObject::invokeMethod(
        this,
        [this, index, closes, event] {
            if (m_privileges.contains(index) && m_closes.value(index) == closes)
                raise(event);
        },
        Qt::QueuedConnection);
}

// Each event kind maps to the signal of the same name.
void SimulatedTelephony::raise(const SimulatedLineEvent& event)
{
    switch (event.kind) {
    case SimulatedLineEvent::Dialing:
        emit Dialing();
        break;
    case SimulatedLineEvent::InComeCall:
        emit InComeCall();
        break;
    case SimulatedLineEvent::Ring:
        emit Ring(event.count);
        break;
    case SimulatedLineEvent::CallerID:
        emit CallerID(event.name, event.number);
        break;
    case SimulatedLineEvent::Connected:
        emit Connected();
        break;
    case SimulatedLineEvent::Disconnected:
        emit Disconnected();
        break;
    case SimulatedLineEvent::Idle:
        emit Idle();
        break;
    }
}

#include "moc_SimulatedTelephony.cpp"
